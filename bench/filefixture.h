#pragma once

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

// Folders of empty files named by sampleNames(), one folder per size, made once for the whole
// run under a path of the length and script a music folder has, and an empty folder next to
// them.
class FileFixture
{
public:
    explicit FileFixture(const QList<int> &sizes);

    bool isValid() const { return m_valid; }
    QString folder(int count) const { return m_folders.value(count); }
    QString emptyFolder() const { return m_music + QStringLiteral("/empty"); }
    // A scratch file inside the fixture, on the same file system as the folders.
    QString scratchFile(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_music;
    QMap<int, QString> m_folders;
    bool m_valid = false;
};
