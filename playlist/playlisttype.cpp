#include "playlisttype.h"

#include "playlistexport.h"

namespace PlaylistTypes {

QLatin1StringView suffix(PlaylistType type)
{
    return type == PlaylistType::M3u8 ? QLatin1StringView(".m3u8") : QLatin1StringView(".m3u");
}

PlaylistType typeOf(const QString &target)
{
    return target.endsWith(suffix(PlaylistType::M3u8), Qt::CaseInsensitive) ? PlaylistType::M3u8
                                                                            : PlaylistType::M3u;
}

QString targetName(const QString &chosenName, PlaylistType chosenType)
{
    for (const PlaylistType type : {PlaylistType::M3u, PlaylistType::M3u8}) {
        if (chosenName.endsWith(suffix(type), Qt::CaseInsensitive))
            return chosenName;
    }
    return chosenName + suffix(chosenType);
}

} // namespace PlaylistTypes

EncodedPlaylist::EncodedPlaylist(const Selection &selection, const QByteArray &encoding)
    : m_selection(selection), m_encoding(encoding)
{}

const Outcome &EncodedPlaylist::encode(PlaylistType type)
{
    Encoded &encoded = m_types[index(type)];
    if (!encoded.done) {
        encoded.outcome = PlaylistExport::encode(m_selection, &encoded.bytes, type, m_encoding);
        encoded.done = true;
    }
    return encoded.outcome;
}
