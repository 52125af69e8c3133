#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

// The entries of one folder, one by one, in the order the system gives them, without the folder
// itself and its parent ("." and ".."). A reading that fails part of the way is told from the
// folder's end: next() is false for both, and error() then says which. Each step may wait on
// the disk: for worker threads only.
//
// The system's own calls read the folder (readdir; FindFirstFileExW and FindNextFileW on
// Windows), not QDirIterator: the iterator takes a failure of the next step for the folder's
// end, so that a share that drops in the middle of a folder would show part of it as the whole.
// On Windows each entry counts as Qt's iterator counts it with QDir's default filters: hidden is
// the hidden attribute, a link or junction is what its own attributes say, a shortcut (a name
// ending in ".lnk") is what it leads to and is left out where it leads nowhere; the system
// attribute alone leaves nothing out. A server's path (\\server) lists its shares.
class FolderReader
{
public:
    enum class Kind {
        Other, // neither a file nor a folder: a device, a socket, a link that leads nowhere
        File,
        Folder,
    };

    explicit FolderReader(const QString &folder);
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // Whether the folder could be opened; error() says why not.
    bool isOpen() const;
    // Steps to the next entry: false at the folder's end, and when the reading broke off.
    bool next();
    // The system's error number (errno; GetLastError() on Windows) of the opening or the reading
    // that failed, 0 while none has.
    int error() const;

    // What a system's error number of a reading says happened, on either platform.
    enum class Failure {
        Other,
        Disk,         // the device could not read the data
        Denied,       // no permission to read
        Gone,         // the folder is no longer there
        Disconnected, // the share, its server or the device is no longer reached
    };
    static Failure failureOf(int error);

    // The entry stepped to. Its name is the bytes on disk on Unix.
#ifdef Q_OS_WIN
    QString name() const;
#else
    QByteArrayView name() const;
#endif
    // Left out of the lists: on Unix a name that begins with ".".
    bool isHidden() const;
    // A link counts as what it leads to. The entry is looked at only where the system did not
    // give its type with its name (a link, a file system that gives no types, a shortcut).
    Kind kind() const;

private:
    struct Reading;
    std::unique_ptr<Reading> m_reading;
};
