#pragma once

#include "outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// The suffixes of the types, in the order of the types.
QStringList suffixes();

// The file the playlist goes to for a name chosen in the save dialog with one of the types: a
// name that already ends in ".m3u" or ".m3u8", in any letter case, is that very file (whichever
// type was chosen); any other name gets the chosen type's suffix appended. This is SaveName's
// rule, which every save dialog's answer goes through.
QString targetName(const QString &chosenName, PlaylistType chosenType);

} // namespace PlaylistTypes

// The playlist of a selection encoded for each type, both at once, so that either stands for the
// selection as it was when the export began, whatever type is chosen afterwards.
class EncodedPlaylist
{
public:
    // `encoding` is the system's 8-bit encoding (empty for its own), as for PlaylistExport.
    EncodedPlaylist(const Selection &selection, const QByteArray &encoding);

    // How encoding for `type` went: refused, naming the lines that cannot be written in that
    // type, or done, with the bytes in bytes(type).
    const Outcome &outcome(PlaylistType type) const { return m_types[index(type)].outcome; }
    const QByteArray &bytes(PlaylistType type) const { return m_types[index(type)].bytes; }

private:
    static size_t index(PlaylistType type) { return size_t(type); }

    struct Encoded
    {
        Outcome outcome;
        QByteArray bytes;
    };

    Encoded m_types[2];
};
