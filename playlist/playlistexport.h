#pragma once

#include "outcome.h"
#include "selection.h"

#include <QByteArray>
#include <QStringList>

// Writing the playlist file: the lines in the order of adding, joined by carriage return and
// line feed, nothing before the first or after the last, in the system's 8-bit encoding.
namespace PlaylistExport {

// The suffix of playlist files.
inline constexpr QLatin1StringView suffix(".m3u");

// The file the playlist goes to for a name chosen in the save dialog: a name that already ends
// in ".m3u", in any letter case, is that very file; any other name gets ".m3u" appended.
QString targetName(const QString &chosenName);

// Encodes the lines of the selection, in the order of adding, in `encoding` (a name such as
// "windows-1256" or "UTF-8"; empty for the system's own: the ANSI code page on Windows, the
// locale's encoding elsewhere). A line with a character that the encoding lacks is never written
// with a stand-in: encoding is refused, naming those lines. Each line is encoded from the parts
// the selection keeps of it (no line is made as a text of its own first).
Outcome encode(const Selection &selection, QByteArray *bytes, const QByteArray &encoding = {});

// Writes the bytes as the whole content of `target`, replacing a file of that name only once
// the new content is complete on disk: a failure leaves any earlier file as it was.
Outcome write(const QByteArray &bytes, const QString &target);

} // namespace PlaylistExport
