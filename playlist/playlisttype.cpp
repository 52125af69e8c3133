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
{
    for (const PlaylistType type : {PlaylistType::M3u, PlaylistType::M3u8}) {
        Encoded &encoded = m_types[index(type)];
        encoded.outcome = PlaylistExport::encode(selection, &encoded.bytes, type, encoding);
    }
    // Where both types are the same bytes (UTF-8 names on Linux), they are kept once.
    QByteArray &utf8 = m_types[index(PlaylistType::M3u8)].bytes;
    const QByteArray &codePage = m_types[index(PlaylistType::M3u)].bytes;
    if (utf8 == codePage)
        utf8 = codePage;
}
