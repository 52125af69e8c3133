#pragma once

#include <QString>
#include <QStringList>

// The types of playlist file: the same lines, separated the same way, in the system's 8-bit
// encoding (".m3u", the type every player has always read) or in UTF-8 without a byte-order
// mark (".m3u8", for names that the system's encoding cannot write); and the same two again as
// portable playlists, whose full-path lines become paths from the playlist's folder where they
// can (PortablePath). Their order is that of the save dialog's list of types.
enum class PlaylistType {
    M3u,
    M3u8,
    PortableM3u,
    PortableM3u8,
};

namespace PlaylistTypes {

// Every type, in the order of the save dialog's list.
inline constexpr PlaylistType all[] = {PlaylistType::M3u, PlaylistType::M3u8,
                                       PlaylistType::PortableM3u, PlaylistType::PortableM3u8};

// The type's encoding, as one of the first two types.
PlaylistType encodingOf(PlaylistType type);
bool isPortable(PlaylistType type);
// The type with `chosen`'s portability and the encoding of the type whose suffix is `suffix`:
// a name typed with ".m3u8" while a portable ".m3u" type is chosen is a portable ".m3u8".
PlaylistType withSuffix(PlaylistType chosen, QStringView suffix);

// ".m3u" or ".m3u8".
QLatin1StringView suffix(PlaylistType type);

// The type's name in the save dialog's list of types, before its pattern.
QString description(PlaylistType type);
// The type as a message names it: as the save dialog lists it, its Latin parts set apart.
QString shownName(PlaylistType type);

// The type of the file `target`: ".m3u8" when its name ends so, in any letter case; ".m3u"
// otherwise.
PlaylistType typeOf(const QString &target);

// The suffixes of the encodings, ".m3u" and ".m3u8".
QStringList suffixes();

// The file the playlist goes to for a name chosen in the save dialog with one of the types: a
// name that already ends in ".m3u" or ".m3u8", in any letter case, is that very file (whichever
// type was chosen); any other name gets the chosen type's suffix appended. This is SaveName's
// rule, which every save dialog's answer goes through.
QString targetName(const QString &chosenName, PlaylistType chosenType);

} // namespace PlaylistTypes
