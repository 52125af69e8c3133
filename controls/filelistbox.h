#pragma once

#include "diskpool.h"
#include "filepattern.h"
#include "listbox.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QStringListModel;
class QTimer;
struct FolderListing;

// The file list: the regular, not hidden files of one folder that match a pattern, sorted
// case-insensitively. It lists its folder again whenever the folder or the pattern is set and
// when Refresh() is called.
//
// Every listing is read on a worker thread, so that a slow or vanished folder never stops the
// window. Only the listing last asked for is taken in; one asked for before it stops reading and
// is dropped. A listing that takes more than a moment shows so in a band over the list (a
// caption and a busy pointer), which screen readers are told; a reading of another folder
// then empties the list, so that no one takes the rows of the folder before for the new one's.
// The band also holds what went wrong (a folder whose reading failed, an action dropped) until
// the next listing is asked for.
class FileListBox : public ListBox
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);
    ~FileListBox() override;

    // The folder shown, in the platform's native form (as the folder tree gives it).
    QString Path() const { return m_path; }
    // Asks for the files of that folder. When the text is not a folder that can be read, the
    // list and Path stay as they were (Listed(false)); an empty text is not read at all.
    void setPath(const QString &path);
    // The folder to show is not known yet (the start folder, while it is looked for): the
    // listing under way is dropped, and the list reads, as far as the window can tell, until
    // setPath() names the folder. A pattern set meanwhile applies to that folder.
    void awaitPath();

    QString Pattern() const { return m_pattern.text(); }
    // Asks for the files that match the new pattern, in the folder being read if there is one,
    // else in the folder shown; when that folder can no longer be read, the pattern is kept and
    // the rows stay as they were.
    void setPattern(const QString &pattern);

    // The name of the current file, or an empty text when there is none.
    QString FileName() const;
    // Every name shown, in the list's order; List(i) is names()[i].
    QStringList names() const;

    // Reads the folder again (the one being read, if any), keeping the current file current
    // when it is still there; when the folder cannot be read, what is shown stays.
    void Refresh();

    // Whether a listing asked for is not in yet.
    bool isReading() const;
    // Whether the list shows that it is reading (after a moment: a quick listing shows nothing).
    bool showsReading() const { return m_showsReading; }
    // The folder of the listing asked for last: the one being read, else the one shown.
    QString folderAsked() const { return isReading() ? m_readingPath : m_path; }

    // Why an action that waited for a folder's listing was dropped.
    enum class Drop { FolderLeft, FolderUnreadable };
    // Runs `action` once the folder being read is listed (at once when none is being read), so
    // that it acts on the rows of the folder the user asked for. Actions wait in the order they
    // were asked for, each for the folder being read then: when another folder is asked for, or
    // that folder cannot be read, `dropped` (if any) is called instead, from the event loop.
    // Nothing is called once `context` is gone.
    void whenListed(QObject *context, std::function<void()> action,
                    std::function<void(Drop)> dropped = {});

    // Shows a line in the band over the list, and tells screen readers, until the next listing
    // is asked for.
    void showNotice(const QString &text);
    // The band's lines, as shown.
    QStringList bandLines() const;
    // Why the last listing taken in failed part-way, as the band says it; empty when it did not.
    QString readError() const { return m_readError; }

    // What a look at names shown found: the folder gone, or those of the names that are no
    // longer files of it.
    struct Absence
    {
        bool folderGone = false;
        QStringList names;
    };
    // Looks off the UI thread whether the names, shown by the list, are still files of its
    // folder (a name whose bytes were not text in the system's encoding, shown with stand-in
    // characters, names no file), and then calls `then` from the event loop; nothing once
    // `context` is gone.
    void checkPresent(QObject *context, const QStringList &names,
                      std::function<void(const Absence &)> then) const;

    // True when the folder holds more matching files than the list can show; it then shows
    // the first maxCount of them in sorted order.
    bool isTruncated() const { return matchingCount() > maxCount; }
    // The folder's files that match the pattern, shown or not.
    qsizetype matchingCount() const { return m_matching; }
    // Matching files whose names are not text in the system's encoding: they cannot be shown
    // and are not counted in matchingCount().
    qsizetype unreadableCount() const { return m_unreadable; }

    // How long a listing may take before the list shows that it is reading.
    static constexpr int readingShownAfterMs = 200;

signals:
    // The listing last asked for is in: shown, or not (the folder could not be read, and the
    // list shows what it showed before).
    void Listed(bool shown);
    // Raised when a listing leaves files out that it has not left out before since the list
    // came to its folder: `cut` when the list is truncated, `unreadable` when some names cannot
    // be shown. Each is raised at most once for a folder, however often it is listed again
    // (Refresh, a new pattern) until the list moves to another folder.
    void FilesLeftOut(bool cut, bool unreadable);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // Starts reading `path` with the current pattern; the reading replaces any before it.
    void list(const QString &path, bool keepCurrent);
    void startReading();
    // Takes in the listing asked for last, once it is read.
    void takeListing(const FolderListing &listing, const QString &path, bool keepCurrent);
    // Shows a listing of the folder `path`.
    void showListing(const QString &path, const FolderListing &listing, bool keepCurrent);
    void showReading(bool reading);
    // Takes the rows of the folder shown out of the list while another folder is read, and puts
    // them back.
    void emptyForReading();
    void restoreRows();
    void updateBand();
    // Calls the actions waiting for another folder than `path` with their reason to drop.
    void dropWaiting(const QString &path, Drop why);

    QStringListModel *m_model;
    QString m_path;
    FilePattern m_pattern;
    qsizetype m_matching = 0;
    qsizetype m_unreadable = 0;
    bool m_toldCut = false;
    bool m_toldUnreadable = false;
    // When the folder shown last changed before it was read, and when it was read (ns).
    qint64 m_changed = -1;
    qint64 m_readAt = 0;
    // The listing asked for last, while it is read.
    NewestOnDisk m_reading{this};
    // What that listing is of.
    QString m_readingPath;
    bool m_readingKeepsCurrent = false;
    // Shows the reading once it has taken a moment.
    QTimer *m_readingTimer;
    // Starts the reading asked for, from the event loop.
    QTimer *m_startTimer;
    bool m_showsReading = false;
    bool m_awaitingPath = false;
    // The rows of the folder shown, and its current row, while the list is emptied for the
    // reading of another.
    std::optional<QStringList> m_putAside;
    int m_putAsideIndex = -1;
    // The band over the list, and the lines it holds besides the reading caption.
    QLabel *m_band;
    QStringList m_notices;
    QString m_readError;
    struct Waiting
    {
        QPointer<QObject> context;
        QString folder;
        std::function<void()> action;
        std::function<void(Drop)> dropped;
    };
    std::vector<Waiting> m_waiting;
};
