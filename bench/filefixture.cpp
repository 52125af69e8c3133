#include "filefixture.h"

#include "samplenames.h"

#include <QDir>
#include <QFile>

FileFixture::FileFixture(const QList<int> &sizes)
{
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("empty")))
        return;
    for (int count : sizes) {
        const QString folder = m_dir.filePath(QString::number(count));
        if (!QDir(m_dir.path()).mkdir(QString::number(count)))
            return;
        for (const QString &name : sampleNames(count)) {
            QFile file(folder + QLatin1Char('/') + name);
            if (!file.open(QIODevice::WriteOnly))
                return;
        }
        m_folders.insert(count, folder);
    }
    m_valid = true;
}
