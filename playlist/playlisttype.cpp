#include "playlisttype.h"

#include "biditext.h"
#include "playlistexport.h"

namespace PlaylistTypes {

QLatin1StringView suffix(PlaylistType type)
{
    return type == PlaylistType::M3u8 ? QLatin1StringView(".m3u8") : QLatin1StringView(".m3u");
}

QString description(PlaylistType type)
{
    return type == PlaylistType::M3u8 ? QStringLiteral("قوائم التشغيل بترميز UTF-8")
                                      : QStringLiteral("قوائم التشغيل");
}

QString shownName(PlaylistType type)
{
    // Each Latin part on its own, so that the name reads as the dialog shows it.
    QString name = description(type);
    name.replace(QStringLiteral("UTF-8"), BidiText::isolate(QStringLiteral("UTF-8")));
    return QStringLiteral("%1 (%2)").arg(name, BidiText::isolate(u'*' + suffix(type)));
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
