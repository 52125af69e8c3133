#include "savename.h"

#include <QDir>

namespace {

bool isDriveLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The root a path in Qt's form begins with ("/", "C:/", "//server/share/"), or an empty text for
// a relative path.
QString rootOf(const QString &path, PathStyle style)
{
    if (style == PathStyle::Unix)
        return path.startsWith(u'/') ? QStringLiteral("/") : QString();
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':')
        return path.left(2).toUpper() + u'/';
    if (path.startsWith(QLatin1String("//"))) {
        // "\\server\share": both parts belong to the root.
        const qsizetype server = path.indexOf(u'/', 2);
        if (server < 0)
            return path + u'/';
        const qsizetype share = path.indexOf(u'/', server + 1);
        return share < 0 ? path + u'/' : path.left(share + 1);
    }
    return path.startsWith(u'/') ? QStringLiteral("/") : QString();
}

// `path` made absolute against `folder` and freed of "." and ".." steps, from the text alone.
// Each ".." takes away one step and never the root.
QString absolutePath(const QString &path, const QString &folder, PathStyle style)
{
    QString root = rootOf(path, style);
    QString rest = path.mid(root.size());
    if (root.isEmpty()) {
        root = rootOf(folder, style);
        rest = folder.mid(root.size()) + u'/' + path;
    } else if (root == QLatin1String("/") && style == PathStyle::Windows) {
        // "\Music": the root of the folder's own drive or share.
        root = rootOf(folder, style);
        if (root.isEmpty())
            root = QStringLiteral("/");
    }
    QStringList steps;
    for (const QString &step : rest.split(u'/', Qt::SkipEmptyParts)) {
        if (step == QLatin1String("..")) {
            if (!steps.isEmpty())
                steps.removeLast();
        } else if (step != QLatin1String(".")) {
            steps.append(step);
        }
    }
    return root + steps.join(u'/');
}

} // namespace

QString SaveName::withSuffix(const QString &name, const QStringList &suffixes,
                             const QString &chosenSuffix, QString *suffix)
{
    // The longest suffix the name ends in, so that ".m3u8" is never taken for ".m3u".
    QString found;
    for (const QString &candidate : suffixes) {
        if (candidate.size() > found.size() && name.endsWith(candidate, Qt::CaseInsensitive))
            found = candidate;
    }
    if (suffix)
        *suffix = found.isEmpty() ? chosenSuffix : found;
    return found.isEmpty() ? name + chosenSuffix : name;
}

QString SaveName::withoutAppendedSuffix(const QString &answer, const QStringList &suffixes,
                                        const QString &chosenSuffix)
{
    if (!answer.endsWith(chosenSuffix, Qt::CaseInsensitive))
        return answer;
    QString typed = answer.chopped(chosenSuffix.size());
    for (const QString &other : suffixes) {
        // "list.m3u.m3u" is never the dialog's doing: it leaves a name with the chosen suffix be.
        if (other.compare(chosenSuffix, Qt::CaseInsensitive) != 0 &&
            typed.endsWith(other, Qt::CaseInsensitive))
            return typed;
    }
    return answer;
}

SaveName SaveName::read(const QString &typed, const QString &folder, const QStringList &suffixes,
                        const QString &chosenSuffix)
{
    return read(typed, folder, suffixes, chosenSuffix, QDir::homePath());
}

SaveName SaveName::read(const QString &typed, const QString &folder, const QStringList &suffixes,
                        const QString &chosenSuffix, const QString &home, PathStyle style)
{
    SaveName name;
    if (typed.trimmed().isEmpty())
        return name;

    QString text = typed;
    QString base = folder;
    if (style == PathStyle::Windows) {
        text.replace(u'\\', u'/');
        base.replace(u'\\', u'/');
    } else {
        // A "\" at the end marks a folder on Unix too; inside a name it is one of its letters.
        qsizetype end = text.size();
        while (end > 0 && (text[end - 1] == u'\\' || text[end - 1] == u'/'))
            --end;
        if (end < text.size())
            text = text.left(end) + u'/';
        if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
            text = home + u'/' + text.mid(1);
    }
    if (style == PathStyle::Windows && text.size() >= 2 && isDriveLetter(text[0]) &&
        text[1] == u':' && (text.size() == 2 || text[2] != u'/')) {
        // "D:" is that drive; "D:name" is read from its root.
        text.insert(2, u'/');
    }

    const qsizetype cut = text.lastIndexOf(u'/') + 1;
    const QString head = text.left(cut);
    QString last = text.mid(cut);

    if (last.contains(u'*') || last.contains(u'?')) {
        name.kind = Kind::Filter;
        name.path = absolutePath(head, base, style);
        name.pattern = last;
        return name;
    }
    if (last != QLatin1String(".") && last != QLatin1String("..")) {
        // Windows drops them from a file's name; what is left of "..." is no name at all.
        while (!last.isEmpty() && (last.endsWith(u' ') || last.endsWith(u'.')))
            last.chop(1);
    }
    const QString path = absolutePath(head + last, base, style);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")) {
        name.kind = Kind::Folder;
        name.path = path;
        return name;
    }
    name.kind = Kind::File;
    name.path = path;
    name.target = withSuffix(path, suffixes, chosenSuffix, &name.suffix);
    return name;
}
