/*
 * Builds the whole folder tree in the constructor, inside a temporary directory, and sets m_valid
 * last, so an early return leaves isValid() false and callers must ask it before using a folder.
 */
#include "filefixture.h"

#include "samplenames.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

FileFixture::FileFixture(const QList<int> &sizes)
    : m_music(m_dir.filePath(QStringLiteral("Music/الطرب العربي")))
{
    if (!m_dir.isValid() || !QDir().mkpath(emptyFolder()))
        return;
    for (int count : sizes) {
        // A size asked for twice keeps its first folder: creating the same names again would fail
        // at O_EXCL.
        if (m_folders.contains(count))
            continue;
        const QString folder = m_music + QStringLiteral("/Collection %1").arg(count);
        if (!QDir().mkpath(folder))
            return;
        for (const QString &name : sampleNames(count)) {
            const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                return;
            ::close(fd);
        }
        m_folders.insert(count, folder);
    }
    m_valid = true;
}
