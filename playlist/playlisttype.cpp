#include "playlisttype.h"

#include "biditext.h"
#include "playlistencoder.h"
#include "playlistexport.h"
#include "savename.h"

namespace PlaylistTypes {

PlaylistType encodingOf(PlaylistType type)
{
    return type == PlaylistType::M3u8 || type == PlaylistType::PortableM3u8 ? PlaylistType::M3u8
                                                                            : PlaylistType::M3u;
}

bool isPortable(PlaylistType type)
{
    return type == PlaylistType::PortableM3u || type == PlaylistType::PortableM3u8;
}

PlaylistType withSuffix(PlaylistType chosen, QStringView suffix)
{
    const bool utf8 =
        suffix.compare(PlaylistTypes::suffix(PlaylistType::M3u8), Qt::CaseInsensitive) == 0;
    if (isPortable(chosen))
        return utf8 ? PlaylistType::PortableM3u8 : PlaylistType::PortableM3u;
    return utf8 ? PlaylistType::M3u8 : PlaylistType::M3u;
}

QLatin1StringView suffix(PlaylistType type)
{
    return encodingOf(type) == PlaylistType::M3u8 ? QLatin1StringView(".m3u8")
                                                  : QLatin1StringView(".m3u");
}

QString description(PlaylistType type)
{
    switch (type) {
    case PlaylistType::M3u:
        break;
    case PlaylistType::M3u8:
        return QStringLiteral("قوائم التشغيل بترميز UTF-8");
    case PlaylistType::PortableM3u:
        return QStringLiteral("قوائم تشغيل قابلة للنقل");
    case PlaylistType::PortableM3u8:
        return QStringLiteral("قوائم تشغيل قابلة للنقل بترميز UTF-8");
    }
    return QStringLiteral("قوائم التشغيل");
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
    : m_encoding(encoding)
{
    m_prefixes.reserve(selection.count());
    m_names.reserve(selection.count());
    QStringView lastPrefix;
    for (int i = 0; i < selection.count(); ++i) {
        const auto [prefix, name] = selection.lineParts(i);
        // The lines of a folder share one prefix.
        if (i == 0 || prefix.data() != lastPrefix.data() || prefix.size() != lastPrefix.size())
            m_prefixes.append(prefix.toString());
        else
            m_prefixes.append(m_prefixes.constLast());
        lastPrefix = prefix;
        m_names.append(name.toString());
    }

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

Outcome EncodedPlaylist::portable(PlaylistType type, const QString &folder,
                                  const QStringList &mounts, QByteArray *bytes, int *keptFull) const
{
    return PlaylistExport::encodePortable(m_prefixes, m_names, folder, mounts, bytes,
                                          PlaylistTypes::encodingOf(type), m_encoding, keptFull);
}
