#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_UNIX
#include <fcntl.h>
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
