#pragma once

#include "outcome.h"
#include "playlisttype.h"
#include "selection.h"

#include <QByteArray>
#include <QStringList>

// Writing the playlist file: the lines in the order of adding, joined by carriage return and
// line feed, nothing before the first or after the last, in the system's 8-bit encoding or, for
// an ".m3u8", in UTF-8.
namespace PlaylistExport {

// Encodes the lines of the selection, in the order of adding, in `encoding` (a name such as
// "windows-1256" or "UTF-8"; empty for the system's own: the ANSI code page on Windows, the
// locale's encoding elsewhere). A line with a character that the encoding lacks is never written
// with a stand-in: encoding is refused, naming those lines. Each line is encoded from the parts
// the selection keeps of it (no line is made as a text of its own first).
Outcome encode(const Selection &selection, QByteArray *bytes, const QByteArray &encoding = {});
// The same for a playlist file of `type`. An ".m3u" is encoded as above. An ".m3u8" is UTF-8:
// on Windows, where a file name is UTF-16 text, each line is encoded in UTF-8. Elsewhere a file
// name is bytes and a line names its file only with the name's own bytes, which are the line in
// the system's encoding, in either type: an ".m3u8" line must then also be UTF-8, and lines that
// are not are refused, naming them, saying why and that an ".m3u" holds them. In a UTF-8 locale
// both types have the same bytes.
Outcome encode(const Selection &selection, QByteArray *bytes, PlaylistType type,
               const QByteArray &encoding = {});

// The same for a portable playlist saved in `folder`: each line given in two parts (what goes
// before the name, and the name), full-path lines made relative to the folder where
// PortablePath allows it, with "./" before those that need it, and names-only lines as they
// are. `*keptFull` is set to how many full-path lines keep their full paths. `type` gives the
// encoding (".m3u" or ".m3u8").
Outcome encodePortable(const QStringList &prefixes, const QStringList &names, const QString &folder,
                       const QStringList &mounts, QByteArray *bytes, PlaylistType type,
                       const QByteArray &encoding = {}, int *keptFull = nullptr);

// Writes the bytes as the whole content of `target`, replacing a file of that name only once
// the new content is complete on disk: a failure leaves any earlier file as it was.
Outcome write(const QByteArray &bytes, const QString &target);

} // namespace PlaylistExport
