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

bool needsGuard(const QString &name, QChar separator)
{
    if (name.isEmpty())
        return false;
    // A comment; blanks that are trimmed; a byte-order mark that, on the first line, is read as
    // the file's own and dropped.
    if (name.front() == u'#' || name.front().isSpace() || name.front() == QChar::ByteOrderMark)
        return true;
    // VLC reads a line with ";" or "*" in it as something else than a file's name, and fails
    // to open it; with "./" before it, it is a path.
    if (name.contains(u';') || name.contains(u'*'))
        return true;
    return looksLikeAddress(name, separator);
}

QChar nativeSeparator()
{
    return QDir::separator();
}

QString prefix(bool fullPath, const QString &folder, const QString &name, QChar separator)
{
    if (!fullPath) {
        if (needsGuard(name, separator))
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
