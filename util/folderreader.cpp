/*
 * Reads the entries of one folder one at a time, through FindFirstFileExW on Windows and
 * opendir()/readdir() elsewhere. The constructor opens the folder and keeps the outcome for
 * isOpen() and error(). Each call of next() then steps to an entry other than "." and "..", and
 * name(), isHidden() and kind() describe that entry, so they need a next() that has just returned
 * true. next() returns false both at the end and on a failure, so error() has to be read
 * afterwards to know whether the listing is whole. failureOf() sorts the system's error numbers
 * into kinds of failure.
 */
#include "folderreader.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <optional>
#include <utility>

#include <qt_windows.h>
#else
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

#ifdef Q_OS_WIN

namespace {

// The pattern FindFirstFileExW is given for the folder's entries: its whole path, with the
// prefix that lets it pass MAX_PATH, as Qt gives it.
QString searchPattern(const QString &folder)
{
    QString path = QDir::toNativeSeparators(folder);
    // Paths that already carry a prefix are kept as they are. The others are made absolute and
    // cleaned first, because Windows does not resolve "..", relative parts or forward slashes
    // behind "\\?\".
    if (!path.startsWith(R"(\\?\)"_L1) && !path.startsWith(R"(\\.\)"_L1)) {
        path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
        // "C:\Music" becomes "\\?\C:\Music", while "\\server\share" loses its two leading
        // backslashes and becomes "\\?\UNC\server\share".
        path = path.startsWith(R"(\\)"_L1) ? R"(\\?\UNC\)"_L1 + path.mid(2) : R"(\\?\)"_L1 + path;
    }
    if (!path.endsWith(u'\\'))
        path += u'\\';
    return path + u'*';
}

// Whether the path names a server alone (\\server), whose entries are its shares.
bool isServer(const QString &folder)
{
    const QString path = QDir::toNativeSeparators(folder);
    // Counts the names after the leading backslashes: "\\server" and "\\server\" give one,
    // "\\server\share" gives two and is an ordinary folder.
    return path.startsWith(R"(\\)"_L1) && !path.startsWith(R"(\\?\)"_L1) &&
           !path.startsWith(R"(\\.\)"_L1) &&
           QStringView(path).mid(2).split(u'\\', Qt::SkipEmptyParts).size() == 1;
}

} // namespace

// Entries come either from `find` or, for a server, from `shares`; at most one of them is in use.
struct FolderReader::Reading
{
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool opened = false;
    bool pending = false; // `data` holds the first entry, not stepped to yet
    int error = 0;
    QString folder; // ending in '/'
    QString name;
    // The entry when it is a shortcut, which counts as what it leads to.
    std::optional<QFileInfo> shortcut;
    // A server's shares, once FindFirstFileExW has found no folder there.
    std::optional<QStringList> shares;
    // Stepped before it is read, so the first next() lands on share 0.
    qsizetype share = -1;
};

FolderReader::FolderReader(const QString &folder) : m_reading(std::make_unique<Reading>())
{
    Reading &reading = *m_reading;
    QString path = QDir::fromNativeSeparators(folder);
    // A shortcut to a folder is read as that folder.
    if (path.endsWith(".lnk"_L1)) {
        const DWORD attributes = GetFileAttributesW(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
        // A real folder whose name ends in ".lnk" keeps its own path; anything else is asked for
        // its target, and without one the path stays as given.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const QString target = QFileInfo(path).symLinkTarget();
            if (!target.isEmpty())
                path = target;
        }
    }
    reading.folder = path.endsWith(u'/') ? path : path + u'/';

    const QString pattern = searchPattern(path);
    reading.find =
        FindFirstFileExW(reinterpret_cast<const wchar_t *>(pattern.utf16()), FindExInfoBasic,
                         &reading.data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (reading.find != INVALID_HANDLE_VALUE) {
        // Opening the search has already fetched the first entry; `pending` makes the first next()
        // use it instead of stepping past it.
        reading.opened = reading.pending = true;
        return;
    }
    // Taken at once, since the calls below may overwrite the thread's last error.
    const DWORD error = GetLastError();
    // A folder without entries; only a drive's root has not even "." and "..".
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) {
        // `find` stays invalid, so the first next() returns false with error() still 0: an empty
        // folder, not a failure.
        reading.opened = true;
        return;
    }
    // The shares are the network's list, not a folder's: Qt asks for them.
    if (isServer(path)) {
        QStringList shares;
        QDirIterator it(path, QDir::AllDirs | QDir::NoDotAndDotDot);
        while (it.hasNext())
            shares.append(it.nextFileInfo().fileName());
        // An empty list does not count as opened; the error from the search above is then
        // reported.
        if (!shares.isEmpty()) {
            reading.shares = std::move(shares);
            reading.opened = true;
            return;
        }
    }
    reading.error = int(error);
}

FolderReader::~FolderReader()
{
    if (m_reading->find != INVALID_HANDLE_VALUE)
        FindClose(m_reading->find);
}

bool FolderReader::next()
{
    Reading &reading = *m_reading;
    // Otherwise kind() and isHidden() would answer for the shortcut of an earlier entry.
    reading.shortcut.reset();
    if (reading.shares) {
        if (++reading.share >= reading.shares->size())
            return false;
        reading.name = reading.shares->at(reading.share);
        return true;
    }
    for (;;) {
        if (reading.find == INVALID_HANDLE_VALUE)
            return false;
        // Clears `pending` while testing it, so FindNextFileW is skipped only for the entry the
        // constructor fetched.
        if (!std::exchange(reading.pending, false) && !FindNextFileW(reading.find, &reading.data)) {
            // The end of the folder, or a failure: the caller tells them apart.
            const DWORD error = GetLastError();
            if (error != ERROR_NO_MORE_FILES)
                reading.error = int(error);
            FindClose(reading.find);
            // Keeps the destructor from closing the handle again and makes further calls return
            // false.
            reading.find = INVALID_HANDLE_VALUE;
            return false;
        }
        reading.name = QString::fromWCharArray(reading.data.cFileName);
        if (reading.name == "."_L1 || reading.name == ".."_L1)
            continue;
        // Qt's iterator takes no attributes for these from the folder, and looks at the target.
        if (reading.name.endsWith(".lnk"_L1))
            reading.shortcut.emplace(reading.folder + reading.name);
        return true;
    }
}

QString FolderReader::name() const
{
    return m_reading->name;
}

bool FolderReader::isHidden() const
{
    const Reading &reading = *m_reading;
    if (reading.shares)
        return false;
    if (reading.shortcut)
        return reading.shortcut->isHidden();
    return (reading.data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

FolderReader::Kind FolderReader::kind() const
{
    const Reading &reading = *m_reading;
    if (reading.shares)
        return Kind::Folder;
    if (reading.shortcut) {
        const QFileInfo &target = *reading.shortcut;
        // A shortcut whose target is gone is neither a file nor a folder.
        if (!target.exists())
            return Kind::Other;
        return target.isDir() ? Kind::Folder : target.isFile() ? Kind::File : Kind::Other;
    }
    return (reading.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder
                                                                           : Kind::File;
}

#else

struct FolderReader::Reading
{
    DIR *dir = nullptr;
    // Points into storage owned by `dir`: the next readdir() may overwrite it, and closedir() ends
    // it.
    const dirent *entry = nullptr;
    bool opened = false;
    int error = 0;
};

FolderReader::FolderReader(const QString &folder) : m_reading(std::make_unique<Reading>())
{
    Reading &reading = *m_reading;
    reading.dir = ::opendir(QFile::encodeName(folder).constData());
    reading.opened = reading.dir != nullptr;
    if (!reading.opened)
        reading.error = errno;
}

FolderReader::~FolderReader()
{
    if (m_reading->dir)
        ::closedir(m_reading->dir);
}

bool FolderReader::next()
{
    Reading &reading = *m_reading;
    while (reading.dir) {
        // readdir() returns null at the end as well as on failure and sets errno only for the
        // latter, so a leftover value would look like an error.
        errno = 0;
        reading.entry = ::readdir(reading.dir);
        if (!reading.entry) {
            // The end of the folder, or a failure: the caller tells them apart.
            reading.error = errno;
            ::closedir(reading.dir);
            // Further calls then return false, and the destructor does not close the stream twice.
            reading.dir = nullptr;
            return false;
        }
        const char *name = reading.entry->d_name;
        // Skips exactly "." and "..": ".a" passes on its second character and "..a" on its third.
        if (name[0] != '.' || (name[1] != '\0' && (name[1] != '.' || name[2] != '\0')))
            return true;
    }
    return false;
}

// The view does not own its bytes, so a caller that keeps the name past the following next() must
// copy it.
QByteArrayView FolderReader::name() const
{
    return QByteArrayView(m_reading->entry->d_name);
}

bool FolderReader::isHidden() const
{
    return m_reading->entry->d_name[0] == '.';
}

FolderReader::Kind FolderReader::kind() const
{
    const Reading &reading = *m_reading;
    switch (reading.entry->d_type) {
    case DT_DIR:
        return Kind::Folder;
    case DT_REG:
        return Kind::File;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat status
        {};
        // The entry's type is a link or was not given by the file system. With flags 0 the link is
        // followed, so a link to a folder counts as a folder and a broken one as Other. The name
        // is looked up relative to the open directory, which needs no full path.
        if (::fstatat(::dirfd(reading.dir), reading.entry->d_name, &status, 0) != 0)
            return Kind::Other;
        return S_ISDIR(status.st_mode)   ? Kind::Folder
               : S_ISREG(status.st_mode) ? Kind::File
                                         : Kind::Other;
    }
    default:
        return Kind::Other;
    }
}

#endif

bool FolderReader::isOpen() const
{
    // Stays true after the last entry, and also when reading fails midway.
    return m_reading->opened;
}

int FolderReader::error() const
{
    return m_reading->error;
}

// Takes the number error() gives, which is a GetLastError() code on Windows and an errno value
// elsewhere. Unlisted numbers, 0 among them, come out as Other.
FolderReader::Failure FolderReader::failureOf(int error)
{
#ifdef Q_OS_WIN
    switch (DWORD(error)) {
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
        return Failure::Disk;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
        return Failure::Denied;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Failure::Gone;
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_SEM_TIMEOUT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY:
        return Failure::Disconnected;
    default:
        return Failure::Other;
    }
#else
    switch (error) {
    case EIO:
        return Failure::Disk;
    case EACCES:
    case EPERM:
        return Failure::Denied;
    case ENOENT:
        return Failure::Gone;
#ifdef ENOTCONN
    case ENOTCONN:
#endif
#ifdef ESTALE
    case ESTALE:
#endif
#ifdef EHOSTDOWN
    case EHOSTDOWN:
#endif
    case ETIMEDOUT:
        return Failure::Disconnected;
    default:
        return Failure::Other;
    }
#endif
}
