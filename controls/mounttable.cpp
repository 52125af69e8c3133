#include "mounttable.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace MountTable {

namespace {

// A field with its octal escapes (\040 for a blank, \011, \012, \134) undone.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            bytes.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                              (field[i + 3] - '0')));
            i += 3;
        } else {
            bytes.append(field[i]);
        }
    }
    return bytes;
}

} // namespace

QList<Volume> parse(const QByteArray &table)
{
    // "36 35 98:0 /root /mount/point rw,noatime shared:1 - ext4 /dev/sda1 rw": the optional
    // fields after the options end with "-", then come the type and the source.
    QList<Volume> volumes;
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (fields.size() < 6 || dash < 0 || dash + 2 >= fields.size())
            continue;
        const QByteArray place = unescaped(fields[4]);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString path = decoder.decode(place);
        if (decoder.hasError() || !path.startsWith(u'/'))
            continue;
        volumes.append({std::move(path), unescaped(fields[dash + 2]), unescaped(fields[dash + 1])});
    }
    return volumes;
}

bool isShown(const Volume &volume)
{
    // Pseudo file systems name no device file; the images are mounted from loop devices.
    static const QByteArrayView images[] = {"squashfs", "erofs", "cramfs"};
    if (!volume.source.startsWith("/dev/"))
        return false;
    for (const QByteArrayView image : images) {
        if (volume.type == image)
            return false;
    }
    return true;
}

#ifdef Q_OS_LINUX
QByteArray read()
{
    // A file of the kernel's that says its size as 0: read to its end.
    QFile table(QString::fromLatin1(path));
    return table.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? table.readAll() : QByteArray();
}

QStringList shownPaths()
{
    QStringList paths;
    for (const Volume &volume : parse(read())) {
        const QString path = QDir::cleanPath(volume.path);
        if (isShown(volume) && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}
#endif

} // namespace MountTable
