#include "filewriter.h"

#include "diskpool.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Qt's QSaveFile would do most of this, but its commit() goes on to replace the earlier file
// when the sync to the device or the close fails (it ignores both): on a failing stick or a
// network share whose write-back is lost, the earlier playlist was replaced by a file the device
// never kept, and the save was reported as done. So every step is taken here and checked.
namespace FileWriter {

namespace {

// The start of the temporary files' names: hidden on Linux, and recognisable as this program's.
constexpr QStringView temporaryPrefix = u".korvela-save-";
constexpr int temporaryLetters = 8;
// A temporary file older than this is left over from a write that never ended (the program was
// ended, or its disk stopped answering): no write that is still going takes so long to start.
constexpr qint64 staleAfterSeconds = qint64(5) * 60;

QString temporaryName()
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = temporaryPrefix.toString();
    for (int i = 0; i < temporaryLetters; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// The writes under way, for the end of the program to wait for. Never destroyed: a write stuck
// on a disk that does not answer still holds them when the process ends.
struct Writes
{
    QMutex mutex;
    QWaitCondition ended;
    int underWay = 0;
};

Writes &writes()
{
    static Writes *const all = new Writes;
    return *all;
}

class UnderWay
{
public:
    UnderWay()
    {
        const QMutexLocker locker(&writes().mutex);
        ++writes().underWay;
    }
    ~UnderWay()
    {
        const QMutexLocker locker(&writes().mutex);
        --writes().underWay;
        writes().ended.wakeAll();
    }
    UnderWay(const UnderWay &) = delete;
    UnderWay &operator=(const UnderWay &) = delete;
};

#ifdef Q_OS_WIN
// Removes this program's temporary files in `folder` that are old enough to be left over, and
// nothing else: not a link, not a file of another name.
void removeStaleTemporaries(const QString &folder)
{
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-staleAfterSeconds);
    QDirIterator it(folder, {temporaryPrefix.toString() + u'*'},
                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (isTemporaryName(info.fileName()) && info.lastModified().toUTC() < staleBefore)
            QFile::remove(info.filePath());
    }
}
#else
// Removes this program's temporary files in `folder` that are old enough to be left over, and
// nothing else: not a link, not a folder, not a file of another name. Only a name that starts
// with the prefix is looked at further, so a folder of many thousands costs about its reading.
void removeStaleTemporaries(const QString &folder)
{
    DIR *const dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    // The bytes of the name against the prefix, which is ASCII, before anything is asked.
    const auto hasPrefix = [](const char *name) {
        for (const QChar c : temporaryPrefix) {
            if (*name++ != char(c.unicode()))
                return false;
        }
        return true;
    };
    const qint64 staleBefore = QDateTime::currentSecsSinceEpoch() - staleAfterSeconds;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (!hasPrefix(entry->d_name) || entry->d_type == DT_DIR || entry->d_type == DT_LNK ||
            !isTemporaryName(QString::fromLatin1(entry->d_name)))
            continue;
        struct stat file
        {};
        if (::fstatat(fd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(file.st_mode) && !S_ISLNK(file.st_mode) && file.st_mtime < staleBefore)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}
#endif

// Starts the removal of the stale temporary files in a folder once the write into it has ended,
// on a thread of its own: the save is told without waiting for a reading of the whole folder.
// It counts as a write under way until it has ended.
class StaleTemporariesRemoval
{
public:
    explicit StaleTemporariesRemoval(QString folder) : m_folder(std::move(folder)) {}
    ~StaleTemporariesRemoval()
    {
        auto underWay = std::make_shared<UnderWay>();
        DiskPool::startAt({}, [folder = std::move(m_folder), underWay]() mutable {
            removeStaleTemporaries(folder);
            underWay.reset();
        });
    }
    StaleTemporariesRemoval(const StaleTemporariesRemoval &) = delete;
    StaleTemporariesRemoval &operator=(const StaleTemporariesRemoval &) = delete;
    StaleTemporariesRemoval(StaleTemporariesRemoval &&) = delete;
    StaleTemporariesRemoval &operator=(StaleTemporariesRemoval &&) = delete;

private:
    QString m_folder;
};

Failure failed(Failure::Step step, int number, bool inPlace = false)
{
#ifdef Q_OS_WIN
    // `number` is a Windows error code; the failure carries the closest POSIX one.
    const auto code = DWORD(number);
    int posix = 0;
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        posix = ENOSPC;
        break;
    case ERROR_ACCESS_DENIED:
        posix = EACCES;
        break;
    case ERROR_WRITE_PROTECT:
        posix = EROFS;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        posix = ENAMETOOLONG;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        posix = ENOENT;
        break;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_WRITE_FAULT:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
        posix = EIO;
        break;
    default:
        break;
    }
    return {step, posix, number != 0 ? qt_error_string(number) : QString(), inPlace};
#else
    return {step, number, number != 0 ? qt_error_string(number) : QString(), inPlace};
#endif
}

// The file that `target` names: a link is kept, and the file it leads to replaced (as QSaveFile
// does), so that a playlist reached through a link stays reached through it.
QString finalTarget(const QString &target)
{
    QFileInfo info(target);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? target : info.filePath();
}

} // namespace

bool isTemporaryName(QStringView name)
{
    return name.size() == temporaryPrefix.size() + temporaryLetters &&
           name.startsWith(temporaryPrefix) &&
           std::all_of(name.begin() + temporaryPrefix.size(), name.end(),
                       [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
}

bool waitForWrites(int ms)
{
    Writes &all = writes();
    const QMutexLocker locker(&all.mutex);
    const QDeadlineTimer deadline(ms);
    while (all.underWay > 0) {
        if (!all.ended.wait(&all.mutex, deadline))
            return all.underWay == 0;
    }
    return true;
}

#ifdef Q_OS_WIN

namespace {

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

Failure writeWhole(const QByteArray &bytes, const QString &named)
{
    const UnderWay underWay;
    const QString target = finalTarget(named);
    const QString folder = QFileInfo(target).absolutePath();
    const StaleTemporariesRemoval removal(folder);

    // Hidden while it is written, so that nothing lists it, even if the program ends here.
    QString temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder + u'/' + temporaryName();
        file = CreateFileW(native(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return failed(Failure::Step::Create, int(GetLastError()));
    }
    if (file == INVALID_HANDLE_VALUE)
        return failed(Failure::Step::Create, int(GetLastError()));

    Failure failure;
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0 && !failure.failed()) {
        const auto chunk = DWORD(std::min<qint64>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0)
            failure = failed(Failure::Step::Write, int(GetLastError()));
        data += written;
        left -= written;
    }
    if (!failure.failed() && !FlushFileBuffers(file))
        failure = failed(Failure::Step::Sync, int(GetLastError()));
    if (!CloseHandle(file) && !failure.failed())
        failure = failed(Failure::Step::Close, int(GetLastError()));
    // The file takes the place of the earlier one with its attributes: it is shown from now on.
    if (!failure.failed() &&
        (!SetFileAttributesW(native(temporary).c_str(), FILE_ATTRIBUTE_NORMAL) ||
         !MoveFileExW(native(temporary).c_str(), native(target).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)))
        failure = failed(Failure::Step::Replace, int(GetLastError()));
    if (failure.failed())
        DeleteFileW(native(temporary).c_str());
    return failure;
}

#else

namespace {

// Writes all the bytes, going on after a write that took only a part (as one interrupted by a
// signal). Returns whether all were written; errno tells why not.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qint64>(left, 1 << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Brings the file's content to the device. Returns whether it is there; a file system that
// keeps no data of its own to sync (it says EINVAL or ENOTSUP) holds it already.
bool sync(int fd)
{
#ifdef Q_OS_LINUX
    const int synced = ::fdatasync(fd);
#else
    const int synced = ::fsync(fd);
#endif
    return synced == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP;
}

// Closes the file. Linux closes it even when the call is interrupted, and its content has been
// brought to the device already.
bool close(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

// Makes a hidden temporary file in `folder` and gives its name.
int createNamed(const QString &folder, QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = QFile::encodeName(folder + u'/' + temporaryName());
        const int fd = ::open(candidate.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

#ifdef O_TMPFILE
// Gives an unnamed file a hidden name of its own in `folder`, so that it can then be renamed
// over the earlier file: a link cannot replace a file.
bool giveName(int fd, const QString &folder, QByteArray *name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = QFile::encodeName(folder + u'/' + temporaryName());
        // Linking the descriptor itself needs a privilege; its name in /proc does not.
        if (::linkat(fd, "", AT_FDCWD, candidate.constData(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST && ::linkat(AT_FDCWD, self.constData(), AT_FDCWD,
                                         candidate.constData(), AT_SYMLINK_FOLLOW) == 0)) {
            *name = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}
#endif

// Writes the file where it is, its earlier content given up, for a folder that takes no new
// files (as QSaveFile's direct-write fallback does).
Failure writeInPlace(const QByteArray &bytes, const QString &target)
{
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed(Failure::Step::Create, errno);
    Failure failure;
    if (!writeAll(fd, bytes))
        failure = failed(Failure::Step::Write, errno, true);
    else if (!sync(fd))
        failure = failed(Failure::Step::Sync, errno, true);
    if (!close(fd) && !failure.failed())
        failure = failed(Failure::Step::Close, errno, true);
    return failure;
}

} // namespace

Failure writeWhole(const QByteArray &bytes, const QString &named)
{
    const UnderWay underWay;
    const QString target = finalTarget(named);
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const QByteArray nativeTarget = QFile::encodeName(target);
    const StaleTemporariesRemoval removal(folder);

    // Unnamed where the file system allows, so that nothing is left if the program ends here;
    // hidden otherwise.
    QByteArray temporary;
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(nativeFolder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
    if (fd < 0)
        fd = createNamed(folder, &temporary);
    if (fd < 0) {
        if (errno == EACCES)
            return writeInPlace(bytes, target);
        return failed(Failure::Step::Create, errno);
    }
    // The new file keeps the earlier one's permissions, as QSaveFile does.
    struct stat earlier
    {};
    if (::stat(nativeTarget.constData(), &earlier) == 0 && S_ISREG(earlier.st_mode))
        ::fchmod(fd, earlier.st_mode & 07777);

    Failure failure;
    if (!writeAll(fd, bytes))
        failure = failed(Failure::Step::Write, errno);
    else if (!sync(fd))
        failure = failed(Failure::Step::Sync, errno);
#ifdef O_TMPFILE
    if (!failure.failed() && temporary.isEmpty() && !giveName(fd, folder, &temporary))
        failure = failed(Failure::Step::Replace, errno);
#endif
    if (!close(fd) && !failure.failed())
        failure = failed(Failure::Step::Close, errno);
    if (!failure.failed() && ::rename(temporary.constData(), nativeTarget.constData()) != 0)
        failure = failed(Failure::Step::Replace, errno);
    if (failure.failed() && !temporary.isEmpty())
        ::unlink(temporary.constData());
    return failure;
}

#endif

} // namespace FileWriter
