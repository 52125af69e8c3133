#include "playlisttype.h"

#include "biditext.h"
#include "playlistencoder.h"
#include "playlistexport.h"
#include "savename.h"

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

QStringList suffixes()
{
    return {suffix(PlaylistType::M3u), suffix(PlaylistType::M3u8)};
}

QString targetName(const QString &chosenName, PlaylistType chosenType)
{
    return SaveName::withSuffix(chosenName, suffixes(), suffix(chosenType));
}

} // namespace PlaylistTypes

EncodedPlaylist::EncodedPlaylist(const Selection &selection, const QByteArray &encoding)
{
    Encoded &codePage = m_types[index(PlaylistType::M3u)];
    codePage.outcome =
        PlaylistExport::encode(selection, &codePage.bytes, PlaylistType::M3u, encoding);
    Encoded &utf8 = m_types[index(PlaylistType::M3u8)];
    // Where the system's encoding is UTF-8 (always for Qt on Linux, and on Windows set to it),
    // a playlist written is the same for both types, so it is encoded once.
    if (codePage.outcome.ok() && qstrcmp(PlaylistEncoder(encoding).name(), "UTF-8") == 0) {
        utf8 = codePage;
        return;
    }
    utf8.outcome = PlaylistExport::encode(selection, &utf8.bytes, PlaylistType::M3u8, encoding);
    // Where both types are the same bytes, they are kept once.
    if (utf8.bytes == codePage.bytes)
        utf8.bytes = codePage.bytes;
}
