#pragma once

#include <QString>

// The playlist line of a file: in full-path mode its folder, the separator and its name; in
// names-only mode its bare name.
namespace PlaylistLine {

// "\" on Windows, "/" elsewhere.
QChar nativeSeparator();

// What the line of the file `name` in `folder` puts before the name; the line is that prefix
// followed by the name. In full-path mode it is the folder and the separator; a folder that
// already ends in the separator (a drive root such as C:\ or the root /) gets no second one.
// It depends on the folder only, so the lines of one folder can share one copy of it. In
// names-only mode it is empty, except that a name that players would read as a comment
// ("#..."), trim (leading blanks, a leading byte-order mark), take for an address with a scheme
// (a ":" before any separator, "Intro:Part1.mp3") or fail to open as a name (VLC: a ";" or a
// "*" anywhere) gets "./" (".\" on Windows), which names the same file. Plain M3U has no escape
// for the rest: VLC still reads a "#" or "?" inside a name as the start of an address's
// fragment or query, in either mode.
QString prefix(bool fullPath, const QString &folder, const QString &name,
               QChar separator = nativeSeparator());

// Whether a line that is not a full path (a bare name, or a path relative to the playlist) needs
// "./" (".\" on Windows) before it: players would read it as a comment, trim it, take it for an
// address or fail to open it (see prefix()).
bool needsGuard(const QString &line, QChar separator = nativeSeparator());

// Why a name cannot be one line of a plain M3U playlist, which has no escapes.
enum class Fault {
    None,
    LineBreak,     // the line would end inside the name
    TrailingBlank, // players trim the end of a line, so the line would name another file
};
Fault fault(const QString &name);

} // namespace PlaylistLine
