#include "playlistline.h"

#include <QDir>

namespace PlaylistLine {

QChar nativeSeparator()
{
    return QDir::separator();
}

QString form(bool fullPath, const QString &folder, const QString &name, QChar separator)
{
    return prefix(fullPath, folder, name, separator) + name;
}

QString prefix(bool fullPath, const QString &folder, const QString &name, QChar separator)
{
    if (!fullPath) {
        if (!name.isEmpty() && (name.front() == u'#' || name.front().isSpace()))
            return QLatin1Char('.') + separator;
        return QString();
    }
    if (folder.endsWith(separator))
        return folder;
    return folder + separator;
}

bool canBeLine(const QString &name)
{
    return !name.contains(u'\r') && !name.contains(u'\n');
}

} // namespace PlaylistLine
