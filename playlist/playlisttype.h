#pragma once

#include "outcome.h"

#include <QByteArray>
#include <QString>

class Selection;

// The two types of playlist file: the same lines, separated the same way, in the system's 8-bit
// encoding (".m3u", the type every player has always read) or in UTF-8 without a byte-order
// mark (".m3u8", for names that the system's encoding cannot write). Their order is that of the
// save dialog's list of types.
enum class PlaylistType {
    M3u,
    M3u8,
};

namespace PlaylistTypes {

// ".m3u" or ".m3u8".
QLatin1StringView suffix(PlaylistType type);

// The type's name in the save dialog's list of types, before its pattern.
QString description(PlaylistType type);
// The type as a message names it: as the save dialog lists it, its Latin parts set apart.
QString shownName(PlaylistType type);

// The type of the file `target`: ".m3u8" when its name ends so, in any letter case; ".m3u"
// otherwise.
PlaylistType typeOf(const QString &target);

// The file the playlist goes to for a name chosen in the save dialog with one of the types: a
// name that already ends in ".m3u" or ".m3u8", in any letter case, is that very file (whichever
// type was chosen); any other name gets the chosen type's suffix appended.
QString targetName(const QString &chosenName, PlaylistType chosenType);

} // namespace PlaylistTypes

// The playlist of a selection encoded for each type, each at most once, so that a type asked
// for again (after a question, after the save dialog) costs nothing more. The selection must not
// change while the bytes are in use.
class EncodedPlaylist
{
public:
    // `encoding` is the system's 8-bit encoding (empty for its own), as for PlaylistExport.
    EncodedPlaylist(const Selection &selection, const QByteArray &encoding);

    // Encodes the playlist for `type` unless that was done already, and tells how it went:
    // refused, naming the lines that cannot be written in that type, or done, with the bytes in
    // bytes(type).
    const Outcome &encode(PlaylistType type);
    const QByteArray &bytes(PlaylistType type) const { return m_types[index(type)].bytes; }

private:
    static size_t index(PlaylistType type) { return size_t(type); }

    struct Encoded
    {
        bool done = false;
        Outcome outcome;
        QByteArray bytes;
    };

    const Selection &m_selection;
    QByteArray m_encoding;
    Encoded m_types[2];
};
