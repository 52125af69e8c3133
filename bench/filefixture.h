#pragma once

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

// Folders of empty files named by sampleNames(), one folder per size, made once for the whole
// run, and an empty folder to switch to between runs.
class FileFixture
{
public:
    explicit FileFixture(const QList<int> &sizes);

    bool isValid() const { return m_valid; }
    QString folder(int count) const { return m_folders.value(count); }
    QString emptyFolder() const { return m_dir.filePath(QStringLiteral("empty")); }
    // A scratch file name inside the fixture, for the export runs.
    QString scratchFile(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QMap<int, QString> m_folders;
    bool m_valid = false;
};
