#pragma once

#include "filepattern.h"
#include "listbox.h"

class QStringListModel;
template <typename T> class QFutureWatcher;
struct FolderListing;

// The file list: the regular, not hidden files of one folder that match a pattern, sorted
// case-insensitively. It lists its folder again whenever the folder or the pattern is set and
// when Refresh() is called.
//
// Its first folder, the current one, is read on a worker thread while the window is built, so
// that the window's first paint does not wait for it: the list is painted empty until the
// listing is in. Everything that asks the list (ListCount, List, ListIndex, FileName, the
// counts, setPath, setPattern, Refresh, a click or a key) waits for that listing first, so it
// answers as if the folder had been read at once.
class FileListBox : public ListBox
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);

    // The folder, in the platform's native form (as the folder tree gives it).
    QString Path() const { return m_path; }
    // Shows the files of that folder. Fails, leaving the list and Path as they were, when the
    // text is not a folder that can be read.
    bool setPath(const QString &path);

    QString Pattern() const { return m_pattern.text(); }
    // Shows the files of the folder that match the new pattern; when the folder can no longer
    // be read, the pattern is kept and the rows stay as they were.
    void setPattern(const QString &pattern);

    // The name of the current file, or an empty text when there is none.
    QString FileName() const;
    // Every name shown, in the list's order; List(i) is names()[i].
    QStringList names() const;

    // Reads the folder again, keeping the current file current when it is still there.
    // Returns false, keeping what is shown, when the folder cannot be read.
    bool Refresh();

    // True when the folder holds more matching files than the list can show; it then shows
    // the first maxCount of them in sorted order.
    bool isTruncated() const { return matchingCount() > maxCount; }
    // The folder's files that match the pattern, shown or not.
    qsizetype matchingCount() const
    {
        settle();
        return m_matching;
    }
    // Matching files whose names are not text in the system's encoding: they cannot be shown
    // and are not counted in matchingCount().
    qsizetype unreadableCount() const
    {
        settle();
        return m_unreadable;
    }

signals:
    // Raised when a listing leaves files out that it has not left out before since the list
    // came to its folder: `cut` when the list is truncated, `unreadable` when some names cannot
    // be shown. Each is raised at most once for a folder, however often it is listed again
    // (Refresh, a new pattern) until the list moves to another folder. The listing of the
    // list's first folder raises it when it is taken in: from the event loop once it is read,
    // or inside the first call that asks the list, whichever comes first.
    void FilesLeftOut(bool cut, bool unreadable);

protected:
    void settle() const override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    bool list(const QString &path, bool keepCurrent);
    // Shows a listing of the folder `path`.
    void showListing(const QString &path, const FolderListing &listing, bool keepCurrent);
    // Starts reading the first folder, unless it has been started.
    void startReading();
    // Shows the first folder's listing, waiting for it if it is still being read.
    void takeStartListing();

    QStringListModel *m_model;
    QString m_path;
    FilePattern m_pattern;
    qsizetype m_matching = 0;
    qsizetype m_unreadable = 0;
    bool m_toldCut = false;
    bool m_toldUnreadable = false;
    // The first folder's listing while it is read or not yet taken in; null afterwards.
    QFutureWatcher<FolderListing> *m_startListing = nullptr;
    bool m_readingStarted = false;
};
