#include "portablepath.h"

#include "playlistline.h"

namespace PortablePath {

namespace {

QChar separatorOf(PathStyle style)
{
    return style == PathStyle::Windows ? u'\\' : u'/';
}

Qt::CaseSensitivity caseOf(PathStyle style)
{
    return style == PathStyle::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// A path split into its volume's root and its folders: on Windows "C:" or "\\server\share"
// (the drive's letter and the share's names in any case), on Unix the mount that holds it.
struct Split
{
    QString root;
    QStringList steps;
};

Split split(const QString &path, const QStringList &mounts, PathStyle style)
{
    Split split;
    if (style == PathStyle::Windows) {
        QString text = path;
        text.replace(u'/', u'\\');
        QStringList parts = text.split(u'\\', Qt::SkipEmptyParts);
        if (text.startsWith(QLatin1String("\\\\"))) {
            // "\\server\share" is the root.
            split.root = QStringLiteral("\\\\") + parts.mid(0, 2).join(u'\\');
            parts = parts.mid(2);
        } else if (!parts.isEmpty()) {
            split.root = parts.takeFirst();
        }
        split.steps = parts;
        return split;
    }
    // The longest mount that holds the path; "/" holds every path.
    QString mount = QStringLiteral("/");
    for (QString candidate : mounts) {
        while (candidate.size() > 1 && candidate.endsWith(u'/'))
            candidate.chop(1);
        const bool holds = path == candidate || candidate == QLatin1String("/") ||
                           (path.startsWith(candidate) && path.at(candidate.size()) == u'/');
        if (holds && candidate.size() > mount.size())
            mount = candidate;
    }
    split.root = mount;
    split.steps = path.split(u'/', Qt::SkipEmptyParts);
    return split;
}

} // namespace

std::optional<QString> relativeFolder(const QString &playlistFolder, const QString &fileFolder,
                                      const QStringList &mounts, PathStyle style)
{
    const Qt::CaseSensitivity cs = caseOf(style);
    const Split playlist = split(playlistFolder, mounts, style);
    const Split file = split(fileFolder, mounts, style);
    qsizetype common = 0;
    while (common < playlist.steps.size() && common < file.steps.size() &&
           playlist.steps[common].compare(file.steps[common], cs) == 0)
        ++common;
    const QChar separator = separatorOf(style);
    const bool sameRoot = playlist.root.compare(file.root, cs) == 0;
    // Inside the playlist's folder, at any depth (on Unix whatever is mounted on the way: the
    // folder copied whole takes it along).
    if ((sameRoot || style == PathStyle::Unix) && common == playlist.steps.size())
        return file.steps.mid(common).join(separator);
    // Elsewhere on the volume, with more than its root in common. On Unix the root's own steps
    // ("/media/stick") are part of every path on it.
    const qsizetype rootSteps =
        style == PathStyle::Unix ? playlist.root.split(u'/', Qt::SkipEmptyParts).size() : 0;
    if (!sameRoot || common <= rootSteps)
        return std::nullopt;
    QStringList steps(playlist.steps.size() - common, QStringLiteral(".."));
    steps += file.steps.mid(common);
    return steps.join(separator);
}

QString line(const QString &playlistFolder, const QString &filePath, const QStringList &mounts,
             PathStyle style)
{
    const QChar separator = separatorOf(style);
    QString path = filePath;
    if (style == PathStyle::Windows)
        path.replace(u'/', u'\\');
    const qsizetype cut = path.lastIndexOf(separator);
    const QString folder = cut <= 0 ? path.left(cut + 1) : path.left(cut);
    const QString name = path.mid(cut + 1);
    const std::optional<QString> relative = relativeFolder(playlistFolder, folder, mounts, style);
    if (!relative)
        return filePath;
    const QString line = relative->isEmpty() ? name : *relative + separator + name;
    return PlaylistLine::needsGuard(line, separator) ? QStringLiteral(".") + separator + line
                                                     : line;
}

} // namespace PortablePath
