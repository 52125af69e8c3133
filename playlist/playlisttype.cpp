/*
 * Maps between the playlist types, their suffixes and their names in the save dialog. A type joins
 * two independent choices, encoding and portability: encodingOf() and isPortable() take them
 * apart, and withSuffix() puts them together again. The suffix follows from the encoding alone, so
 * typeOf() can tell M3u8 from M3u by a file's name but reports a portable playlist as the plain
 * type of the same encoding.
 */
#include "playlisttype.h"

#include "biditext.h"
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
    // Any other suffix, an empty one included, counts as the system's encoding: with PortableM3u8
    // chosen, ".M3U" gives PortableM3u. The function's name is qualified because the parameter
    // hides it.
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
        // Leaves the switch for the return at the end, which also gives a value outside the listed
        // cases.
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
