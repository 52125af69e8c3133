#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

// Small file helpers for the tests' fixtures.
namespace TestFiles {

// The whole content of a file, or "<missing>" when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates or replaces a file with the given content.
inline bool writeFile(const QString &path, const QByteArray &bytes = {})
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

#ifdef Q_OS_UNIX
// Creates an empty file under a name given as bytes, which need not be text.
inline bool createRaw(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && ::close(fd) == 0;
}
#endif

// Hides a file or folder as the platform does: on Windows with the hidden attribute, elsewhere
// with a full stop before its name. Returns its path afterwards, empty on failure.
inline QString hide(const QString &path)
{
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    const auto name = reinterpret_cast<const wchar_t *>(native.utf16());
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !SetFileAttributesW(name, attributes | FILE_ATTRIBUTE_HIDDEN))
        return {};
    return path;
#else
    const QFileInfo info(path);
    const QString hidden = info.dir().filePath(u'.' + info.fileName());
    return QDir().rename(path, hidden) ? hidden : QString();
#endif
}

// Makes in `folder` an entry of every kind that a listing tells apart, each named for what it
// is ("... .m3u" where a file of it could be a playlist): files and folders, hidden ones, and
// links to a file, to a folder and to nothing. On Windows the links are shortcuts (links need
// rights a test may not have), beside a folder named like one, and there are system and
// read-only files and folders; on Unix a pipe. Returns false when one could not be made.
inline bool makeEntriesOfEveryKind(const QString &folder)
{
    const QDir dir(folder);
    for (const char *name : {"file.m3u", "hidden file.m3u", "no extension"}) {
        if (!writeFile(dir.filePath(QString::fromUtf8(name))))
            return false;
    }
    for (const char *name : {"folder", "hidden folder", "folder.m3u"}) {
        if (!dir.mkdir(QString::fromUtf8(name)))
            return false;
    }
    if (hide(dir.filePath("hidden file.m3u")).isEmpty() ||
        hide(dir.filePath("hidden folder")).isEmpty())
        return false;
#ifdef Q_OS_WIN
    const auto withAttributes = [&dir](const char *name, DWORD more) {
        const QString path = QDir::toNativeSeparators(dir.filePath(QString::fromUtf8(name)));
        const auto native = reinterpret_cast<const wchar_t *>(path.utf16());
        const DWORD attributes = GetFileAttributesW(native);
        return attributes != INVALID_FILE_ATTRIBUTES &&
               SetFileAttributesW(native, attributes | more);
    };
    return writeFile(dir.filePath("system file.m3u")) &&
           writeFile(dir.filePath("hidden system file.m3u")) &&
           writeFile(dir.filePath("read-only file.m3u")) && dir.mkdir("system folder") &&
           dir.mkdir("folder named.lnk") &&
           withAttributes("system file.m3u", FILE_ATTRIBUTE_SYSTEM) &&
           withAttributes("hidden system file.m3u",
                          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) &&
           withAttributes("read-only file.m3u", FILE_ATTRIBUTE_READONLY) &&
           withAttributes("system folder", FILE_ATTRIBUTE_SYSTEM) &&
           QFile::link(dir.filePath("file.m3u"), dir.filePath("shortcut to a file.lnk")) &&
           QFile::link(dir.filePath("folder"), dir.filePath("shortcut to a folder.lnk")) &&
           QFile::link(dir.filePath("gone"), dir.filePath("shortcut to nothing.lnk"));
#else
    return QFile::link(dir.filePath("file.m3u"), dir.filePath("link to a file.m3u")) &&
           QFile::link(dir.filePath("folder"), dir.filePath("link to a folder")) &&
           QFile::link(dir.filePath("gone"), dir.filePath("link to nothing.m3u")) &&
           ::mkfifo(QFile::encodeName(dir.filePath("pipe.m3u")).constData(), 0600) == 0;
#endif
}

// The names of the folder's entries that Qt's own iterator gives with these filters, sorted
// by code point: what the lists held when they read folders through it.
inline QStringList namesQtLists(const QString &folder, QDir::Filters filters)
{
    QStringList names;
    QDirIterator it(folder, filters | QDir::NoDotAndDotDot);
    while (it.hasNext())
        names.append(it.nextFileInfo().fileName());
    std::sort(names.begin(), names.end());
    return names;
}

// True when the tests run as Windows programs under Wine.
inline bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

} // namespace TestFiles
