#include "playlistline.h"

#include <QDir>

namespace PlaylistLine {

namespace {

// A ":" before any separator reads as "scheme:" of an address ("Intro:Part1.mp3").
bool looksLikeAddress(const QString &name, QChar separator)
{
    for (const QChar c : name) {
        if (c == u':')
            return true;
        if (c == separator || c == u'/')
            return false;
    }
    return false;
}

} // namespace

QChar nativeSeparator()
{
    return QDir::separator();
}

QString prefix(bool fullPath, const QString &folder, const QString &name, QChar separator)
{
    if (!fullPath) {
        if (!name.isEmpty() &&
            (name.front() == u'#' || name.front().isSpace() || looksLikeAddress(name, separator)))
            return QLatin1Char('.') + separator;
        return QString();
    }
    if (folder.endsWith(separator))
        return folder;
    return folder + separator;
}

Fault fault(const QString &name)
{
    if (name.contains(u'\r') || name.contains(u'\n'))
        return Fault::LineBreak;
    if (!name.isEmpty() && name.back().isSpace())
        return Fault::TrailingBlank;
    return Fault::None;
}

} // namespace PlaylistLine
