#pragma once

#include <QString>
#include <QStringList>

// What the save dialog shows of a folder: its subfolders and its playlists, read as the
// system's directory gives them: an entry's type is the directory's (readdir's d_type), and
// only an entry that carries none, or a link, is looked at. Runs off the UI thread: each call may
// wait on the disk.
namespace PlaylistFolder {

struct Listing
{
    enum class Outcome {
        Read,
        Denied, // the folder may not be read (no read permission)
        Failed, // it could not be opened, or its reading broke off: `error` says why
    };

    QString folder;
    Outcome outcome = Outcome::Failed;
    int error = 0; // the system's error number, where it gave one
    QStringList folders;
    QStringList playlists; // files ending in one of the extensions, in any letter case

    bool read() const { return outcome == Outcome::Read; }
};

// The folder's subfolders and its files of the extensions, each sorted as the lists sort names.
// Hidden entries (names beginning with ".") are left out, and so are names whose bytes are not
// text, which could not be opened again by the name shown. A reading that breaks off part-way
// is a failure, never a part of the folder.
Listing read(const QString &folder, const QStringList &extensions);

// The system's words for an error number.
QString errorText(int error);

} // namespace PlaylistFolder
