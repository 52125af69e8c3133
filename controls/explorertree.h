#pragma once

#include <QIcon>
#include <QPersistentModelIndex>
#include <QTreeWidget>

struct Subfolders;

// The folder tree: the computer's folders (no files, no hidden folders), each level sorted by
// name as a file manager sorts. The top level holds the user's home folder, the root and the
// other mounted volumes (the drives on Windows), which follow the volumes as they are mounted
// and unmounted. There is always a current entry for the keys to act on, as in the system's own
// trees; at first the first entry. A folder's subfolders are read in the background each time
// it is expanded (with those shown open inside it), so a big or slow folder never freezes the
// window; a new reading is merged into the entries shown, so those that remain keep their state.
// Once they are shown, it is found out, in the background too, which of them hold folders: only
// those keep their expand arrow.
//
// It is not a view of QFileSystemModel, which would need more than it saves: that model has one
// root, so the top level of home, root and volumes would take a proxy model over it; it reads
// every folder on one thread of its own, so a folder that does not answer (a network share gone
// away) holds up the reading of all the others, where here each reading is a task of its own;
// by default it keeps a watch on every folder it has read, where here a folder is read again
// when it is opened; and it sorts with a comparison of its own, not the program's name order
// (nameOrder(): the user's language, names that differ only in letter case in a fixed order).
class ExplorerTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ExplorerTree(QWidget *parent = nullptr);
    ~ExplorerTree() override;

    // The whole path of the entry whose name was last clicked, in native form.
    QString Path() const { return m_path; }

    // The item's folder path, empty for an entry that stands for no folder.
    static QString pathOf(const QTreeWidgetItem *item);
    // The rectangle of the item's name in viewport coordinates: the part of the row that a
    // click must hit to change the folder. Empty when the item is not laid out (a collapsed
    // parent's child).
    QRect nameRect(const QTreeWidgetItem *item) const;
    // Adds a top-level entry for a folder (the constructor adds the standard ones).
    QTreeWidgetItem *addTopLevelFolder(const QString &path, const QString &label);
    // Highlights the entry of that folder as the one shown elsewhere: the current entry when
    // it is that folder's, else the entry highlighted for it last time, else the first one in
    // view, else one inside a collapsed branch, which is then opened. With no entry of that
    // path, nothing is selected and the current entry stays where it is.
    void selectPath(const QString &path);
    // Opens the tree down to that folder, each level read in the background, and makes its
    // entry the current one, as the folder shown at start. A key or a click in the tree, or a
    // folder highlighted meanwhile, ends it where it stands: what the user does comes first.
    void revealPath(const QString &path);
    // Whether a revealPath() is still opening the tree.
    bool isRevealing() const { return !m_revealing.isEmpty(); }

signals:
    // A left-button click on an entry's name, also when it is already selected, or Enter on
    // the current entry. Nothing else raises it: not a click on the icon, the expand arrow or
    // beside the name, not the keys that move or expand.
    void OnDirChanged();
    // Subfolders of an expanded entry have been read and shown (for tests and the benchmark).
    void folderLoaded(const QString &path);
    // It is known which of those subfolders hold folders, and only they show an expand arrow
    // (for tests).
    void subfoldersLookedInto(const QString &path);
    // A volume (a drive) shown at the top level is no longer mounted, and its entry has gone:
    // `path` is the folder it was mounted on, in native form.
    void volumeRemoved(const QString &path);

public slots:
    // Looks at the volumes mounted in the background, and shows those that came and takes
    // those that went away; the tree does so by itself whenever the system says that they
    // changed.
    void lookAtVolumes();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    void addStandardFolders();
    // Makes the volumes at the top level those of `paths` (clean paths, as mounted).
    void showVolumes(const QStringList &paths);
    // Goes on opening the tree towards the folder being revealed from `item`, an entry on the
    // way whose subfolders are shown.
    void revealFrom(QTreeWidgetItem *item);
    // Makes `item` the folder shown, current and in sight, and keeps it in sight until the user
    // moves the tree.
    void showAndKeepInSight(QTreeWidgetItem *item);
    QTreeWidgetItem *makeFolderItem(const QString &path, const QString &label) const;
    QTreeWidgetItem *makeUnnamedItem(const QString &label) const;
    void raiseDirChanged(const QTreeWidgetItem *item);
    void loadChildren(QTreeWidgetItem *item);
    void startReading(QTreeWidgetItem *item);
    // Shows the subfolders read; a reading that failed leaves the entries shown as they were,
    // with a row that says why.
    void showChildren(QTreeWidgetItem *item, const Subfolders &read);
    // Finds out in the background which of the subfolders shown hold folders, and takes the
    // expand arrow from the others.
    void lookInto(QTreeWidgetItem *item, const QStringList &names);
    void keepChild(QTreeWidgetItem *child) const;
    void showArrow(QTreeWidgetItem *child, bool holdsFolders) const;

    QString m_path;
    QPersistentModelIndex m_pressedName;
    QPersistentModelIndex m_shown;
    // The folder revealPath() is opening the tree towards (comparable form), and the entry on
    // the way whose reading it waits for.
    QString m_revealing;
    QPersistentModelIndex m_revealAt;
    bool m_takingFocus = false;
    bool m_keepInSight = false;
    bool m_lookingAtVolumes = false;
    bool m_lookAgain = false;
    int m_mountTable = -1; // the table of mounts, watched for changes (Linux)
    QIcon m_folderIcon;
    QIcon m_driveIcon;
};
