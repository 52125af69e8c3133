#pragma once

#include "pathstyle.h"

#include <QString>
#include <QStringList>

#include <optional>

// The lines of a portable playlist: the path of each file from the playlist's folder, so that
// the playlist still plays when the folder it lies in is copied elsewhere whole (a USB stick, a
// card, another computer). Read from the paths alone, compared as the platform compares them
// (letter case ignored on Windows); the disk is never asked, and symbolic links are not
// resolved: the path the user browsed is the path written.
//
// - A file inside the playlist's folder, at any depth: its path from there ("Album\01.mp3").
// - A file elsewhere on the same volume (Windows: the same drive letter or "\\server\share";
//   Unix: the same mount) whose nearest common folder with the playlist's is not that volume's
//   root: the path with ".." steps ("..\Albums\01.mp3").
// - Any other file: its full path, as in any playlist.
namespace PortablePath {

// The folder `fileFolder` as seen from the playlist's folder `playlistFolder`, both absolute in
// the style's own form: empty for the same folder, "Album", "..\Albums"; nothing when the file's
// line keeps its full path. On Unix `mounts` are the places where volumes are mounted (the root
// is always one); a folder lies on the volume of the longest that holds it.
std::optional<QString> relativeFolder(const QString &playlistFolder, const QString &fileFolder,
                                      const QStringList &mounts = {},
                                      PathStyle style = nativePathStyle);

// The line of the file `filePath` in a portable playlist in `playlistFolder`: relative by the
// rule above, with "./" (".\" on Windows) before it where a player would read it otherwise
// than as a path (see PlaylistLine::needsGuard()), or the full path.
QString line(const QString &playlistFolder, const QString &filePath, const QStringList &mounts = {},
             PathStyle style = nativePathStyle);

} // namespace PortablePath
