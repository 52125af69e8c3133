#pragma once

#include "outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class Selection;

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

// The playlist of a selection encoded for each type, both at once, so that either stands for the
// selection as it was when the export began, whatever type is chosen afterwards.
class EncodedPlaylist
{
public:
    // `encoding` is the system's 8-bit encoding (empty for its own), as for PlaylistExport.
    EncodedPlaylist(const Selection &selection, const QByteArray &encoding);

    // How encoding for `type` went: refused, naming the lines that cannot be written in that
    // type, or done, with the bytes in bytes(type). A portable type answers as its encoding:
    // its lines are parts of the full paths, with only "./" and ".." steps added.
    const Outcome &outcome(PlaylistType type) const { return m_types[index(type)].outcome; }
    const QByteArray &bytes(PlaylistType type) const { return m_types[index(type)].bytes; }

    // The playlist as a portable one of `type` saved in `folder` (see PortablePath; `mounts`
    // for Unix), from the lines as they were when it was made. `*keptFull` is set to how many
    // full-path lines keep their full paths.
    Outcome portable(PlaylistType type, const QString &folder, const QStringList &mounts,
                     QByteArray *bytes, int *keptFull) const;

private:
    static size_t index(PlaylistType type) { return size_t(PlaylistTypes::encodingOf(type)); }

    struct Encoded
    {
        Outcome outcome;
        QByteArray bytes;
    };

    Encoded m_types[2];
    QByteArray m_encoding;
    // Each line in its two parts, shared with the selection's own.
    QStringList m_prefixes;
    QStringList m_names;
};
