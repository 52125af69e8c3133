// A slow, stuck or failing disk for the tests: the file-system calls that Qt and the program make
// on a path are held back, or fail, when the path lies under a prefix named in the environment.
// Every variable is a list of rules, "prefix=value;prefix=value", and a rule holds for the path
// itself and everything below it.
//
//   KORVELA_SLOW_FOLDERS="prefix=ms;..."  folders and files opened and looked at under the
//                                         prefix: opendir, open and openat, stat, lstat, statx,
//                                         fstatat, access, faccessat, realpath
//   KORVELA_SLOW_FILES="prefix=ms;..."    files written under the prefix: write, fsync,
//                                         fdatasync, close, rename, renameat, linkat, unlink
//   KORVELA_SLOW_VOLUMES="prefix=ms;..."  the size of the volume holding the path (statfs,
//                                         statvfs)
//
// A delay of -1 is a call that never returns, as on a network mount whose server has gone.
//
//   KORVELA_FAULTS="prefix=fault;..."     calls on paths under the prefix fail. A fault is
//                                         "call[:what[:after]]"; one prefix may carry several.
//     untyped                readdir gives every entry as DT_UNKNOWN, as many FUSE, network and
//                            older file systems do
//     readdir[:what[:n]]     readdir fails after n entries ("." and ".." count)
//     write[:what[:n]]       write fails once n bytes have gone to the file (a short write
//                            first, as on a disk that fills up); "write:drop" takes every write
//                            and keeps none of it (zeros are written in its place), and fsync
//                            and fdatasync there fail with EIO, as the kernel reports a lost
//                            write-back
//     open, tmpfile          open or openat fails (tmpfile: only with O_TMPFILE, EOPNOTSUPP
//                            unless said otherwise, as on a file system that lacks it)
//     fsync, close, rename, link, unlink
//                            the call fails (fsync stands for fdatasync too; close closes the
//                            file all the same, as Linux does)
//   "what" is an error name (EIO, the default, ENOSPC, EDQUOT, EACCES, EROFS, ...) or number,
//   or "hang" for a call that never returns. Calls made on a file (write, fsync, close) find its
//   path through /proc/self/fd; an unnamed file (O_TMPFILE) lies in the folder it was made in.
//
//   KORVELA_DENIED_FOLDERS="prefix=0"     folders under the prefix cannot be opened (EACCES),
//                                         as without read permission, even for root
//   KORVELA_COUNTED_FOLDERS="prefix=0"    folders opened under the prefix are counted
//                                         (korvela_slowdisk_opened())
//   KORVELA_SLOWDISK_NOTICE=1             each call held for ever says so on the standard error
//                                         ("korvela-slowdisk: write held on /path"), so that a
//                                         parent process knows where its child is
//
// The variables are read at every call, so a test may change them as it goes; with none of them
// set the calls pass straight through. Linked into a test (before the C library), or preloaded
// into a program with LD_PRELOAD. The real functions are looked up once, from whichever thread
// calls first.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

// The fortified entry points that the compiler calls instead of open and openat when it checks
// their flags; declared by glibc's headers only under _FORTIFY_SOURCE.
int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
int __openat_2(int dirfd, const char *path, int flags);
int __openat64_2(int dirfd, const char *path, int flags);

#define REAL_FUNCTIONS(X)                                                                          \
    X(opendir)                                                                                     \
    X(fdopendir)                                                                                   \
    X(readdir)                                                                                     \
    X(readdir64)                                                                                   \
    X(open)                                                                                        \
    X(open64)                                                                                      \
    X(openat)                                                                                      \
    X(openat64)                                                                                    \
    X(__open_2)                                                                                    \
    X(__open64_2)                                                                                  \
    X(__openat_2)                                                                                  \
    X(__openat64_2)                                                                                \
    X(write)                                                                                       \
    X(fsync)                                                                                       \
    X(fdatasync)                                                                                   \
    X(close)                                                                                       \
    X(rename)                                                                                      \
    X(renameat)                                                                                    \
    X(renameat2)                                                                                   \
    X(linkat)                                                                                      \
    X(unlink)                                                                                      \
    X(unlinkat)                                                                                    \
    X(realpath)                                                                                    \
    X(canonicalize_file_name)                                                                      \
    X(fstatat)                                                                                     \
    X(fstatat64)                                                                                   \
    X(statx)                                                                                       \
    X(stat)                                                                                        \
    X(stat64)                                                                                      \
    X(lstat)                                                                                       \
    X(lstat64)                                                                                     \
    X(access)                                                                                      \
    X(faccessat)                                                                                   \
    X(statfs)                                                                                      \
    X(statfs64)                                                                                    \
    X(statvfs)                                                                                     \
    X(statvfs64)

#define DECLARE_REAL(name) __typeof__(name) *name;
static struct
{
    REAL_FUNCTIONS(DECLARE_REAL)
} real;

static pthread_once_t lookedUp = PTHREAD_ONCE_INIT;

static void resolve(void)
{
#define RESOLVE_REAL(name) real.name = (__typeof__(name) *)dlsym(RTLD_NEXT, #name);
    REAL_FUNCTIONS(RESOLVE_REAL)
}

// The next function of that name after this library, looked up once for all of them.
#define REAL(name) (pthread_once(&lookedUp, resolve), real.name)

// Whether `path` is `prefix` (of `length` bytes) or lies below it.
static int holds(const char *prefix, size_t length, const char *path)
{
    return length > 0 && strncmp(path, prefix, length) == 0 &&
           (path[length] == '\0' || path[length] == '/' || prefix[length - 1] == '/');
}

// Walks the rules of a variable ("prefix=value;..."): finds the next one, from `*cursor` on,
// whose prefix holds `path`, gives its value and length and returns 1; returns 0 at the end.
static int nextRule(const char **cursor, const char *path, const char **value, size_t *length)
{
    if (!path || path[0] != '/')
        return 0;
    while (*cursor && **cursor) {
        const char *rule = *cursor;
        const char *end = strchr(rule, ';');
        const size_t ruleLength = end ? (size_t)(end - rule) : strlen(rule);
        *cursor = end ? end + 1 : rule + ruleLength;
        const char *equals = memchr(rule, '=', ruleLength);
        if (equals && holds(rule, (size_t)(equals - rule), path)) {
            *value = equals + 1;
            *length = ruleLength - (size_t)(equals + 1 - rule);
            return 1;
        }
    }
    return 0;
}

static long delayFor(const char *variable, const char *path)
{
    const char *cursor = getenv(variable);
    const char *value = NULL;
    size_t length = 0;
    return nextRule(&cursor, path, &value, &length) ? strtol(value, NULL, 10) : 0;
}

static long held;

// How many calls are being held back at this moment, for ever or for a while.
long korvela_slowdisk_held(void)
{
    return __atomic_load_n(&held, __ATOMIC_SEQ_CST);
}

static void holdForEver(const char *call, const char *path)
{
    __atomic_add_fetch(&held, 1, __ATOMIC_SEQ_CST);
    if (getenv("KORVELA_SLOWDISK_NOTICE")) {
        char notice[PATH_MAX + 64];
        const int length =
            snprintf(notice, sizeof notice, "korvela-slowdisk: %s held on %s\n", call, path);
        if (length > 0)
            (void)!REAL(write)(STDERR_FILENO, notice, (size_t)length);
    }
    for (;;)
        pause();
}

static void holdBack(const char *variable, const char *call, const char *path)
{
    const long ms = delayFor(variable, path);
    if (ms < 0)
        holdForEver(call, path);
    if (ms > 0) {
        __atomic_add_fetch(&held, 1, __ATOMIC_SEQ_CST);
        struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&wait, &wait) != 0) {
        }
        __atomic_sub_fetch(&held, 1, __ATOMIC_SEQ_CST);
    }
}

// A fault of KORVELA_FAULTS for a call on a path.
struct Fault
{
    int found;
    int error; // the error number the call fails with
    int hang;  // the call never returns instead
    int drop;  // writes are taken and not kept
    long after;
};

static int errorNamed(const char *name, size_t length, int fallback)
{
    static const struct
    {
        const char *name;
        int number;
    } errors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC},       {"EDQUOT", EDQUOT},
                  {"EFBIG", EFBIG},   {"EACCES", EACCES},       {"EPERM", EPERM},
                  {"EROFS", EROFS},   {"ENOENT", ENOENT},       {"EOPNOTSUPP", EOPNOTSUPP},
                  {"EXDEV", EXDEV},   {"EISDIR", EISDIR},       {"ENAMETOOLONG", ENAMETOOLONG},
                  {"EBUSY", EBUSY},   {"ETIMEDOUT", ETIMEDOUT}, {"ESTALE", ESTALE},
                  {"EINVAL", EINVAL}, {"EINTR", EINTR},         {"ENOTDIR", ENOTDIR}};
    if (length == 0)
        return fallback;
    for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i) {
        if (strlen(errors[i].name) == length && strncmp(errors[i].name, name, length) == 0)
            return errors[i].number;
    }
    const long number = strtol(name, NULL, 10);
    return number > 0 ? (int)number : fallback;
}

// The first fault for `call` on `path`.
static struct Fault faultFor(const char *call, const char *path, int fallback)
{
    struct Fault fault = {0, 0, 0, 0, 0};
    const char *cursor = getenv("KORVELA_FAULTS");
    const char *value = NULL;
    size_t length = 0;
    const size_t callLength = strlen(call);
    while (nextRule(&cursor, path, &value, &length)) {
        if (length < callLength || strncmp(value, call, callLength) != 0 ||
            (length > callLength && value[callLength] != ':'))
            continue;
        const char *what = length > callLength ? value + callLength + 1 : value + length;
        const char *end = value + length;
        const char *colon = memchr(what, ':', (size_t)(end - what));
        const size_t whatLength = (size_t)((colon ? colon : end) - what);
        fault.found = 1;
        fault.hang = whatLength == 4 && strncmp(what, "hang", 4) == 0;
        fault.drop = whatLength == 4 && strncmp(what, "drop", 4) == 0;
        fault.error = errorNamed(what, whatLength, fallback);
        fault.after = colon ? strtol(colon + 1, NULL, 10) : 0;
        return fault;
    }
    return fault;
}

// The path of an open file or folder, or NULL. An unnamed or removed file shows as
// "/folder/#inode (deleted)" or "/folder/name (deleted)", which lies in its folder.
static const char *pathOf(int fd, char *out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, out, size - 1);
    if (length <= 0)
        return NULL;
    out[length] = '\0';
    return out;
}

// The whole path that `path` names from `dirfd`, or NULL. A path relative to the working folder
// is left alone, as the program names none so (a sanitizer's symbolizer does, and must not be
// held).
static const char *pathAt(int dirfd, const char *path, char *out, size_t size)
{
    if (path && path[0] == '/')
        return path;
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD || !pathOf(dirfd, base, sizeof base))
        return NULL;
    if (!path || !*path)
        snprintf(out, size, "%s", base);
    else
        snprintf(out, size, "%s/%s", base, path);
    return out;
}

// Entries read from each folder, or bytes written to each file, since it was opened (or since
// the first call on it, for one that came otherwise: a duplicate, say).
enum { trackedFiles = 65536 };
static long counts[trackedFiles];

static int opened(int fd)
{
    if (fd >= 0 && fd < trackedFiles)
        __atomic_store_n(&counts[fd], 0, __ATOMIC_SEQ_CST);
    return fd;
}

static long countOf(int fd)
{
    return fd >= 0 && fd < trackedFiles ? __atomic_load_n(&counts[fd], __ATOMIC_SEQ_CST) : 0;
}

static void count(int fd, long more)
{
    if (fd >= 0 && fd < trackedFiles)
        __atomic_add_fetch(&counts[fd], more, __ATOMIC_SEQ_CST);
}

// Holds back a call on an open file when KORVELA_SLOW_FILES names its path, and gives the fault
// that KORVELA_FAULTS names for it. A fault that hangs is held here unless the call holds it
// itself (`holdsItself`: a write, once enough has been written).
static struct Fault onFile(const char *call, int fd, int fallback, int holdsItself)
{
    struct Fault fault = {0, 0, 0, 0, 0};
    if (!getenv("KORVELA_SLOW_FILES") && !getenv("KORVELA_FAULTS"))
        return fault;
    const int saved = errno;
    char where[PATH_MAX];
    const char *path = pathOf(fd, where, sizeof where);
    if (path) {
        holdBack("KORVELA_SLOW_FILES", call, path);
        fault = faultFor(call, path, fallback);
        if (fault.hang && !holdsItself)
            holdForEver(call, path);
    }
    errno = saved;
    return fault;
}

// Lets a test make sure that the library is loaded.
int korvela_slowdisk_loaded(void)
{
    return 1;
}

static long openedFolders;

// How many folders have been opened under KORVELA_COUNTED_FOLDERS's prefix.
long korvela_slowdisk_opened(void)
{
    return __atomic_load_n(&openedFolders, __ATOMIC_SEQ_CST);
}

DIR *opendir(const char *path)
{
    const char *counted = getenv("KORVELA_COUNTED_FOLDERS");
    if (counted && path[0] == '/' && strncmp(path, counted, strcspn(counted, "=")) == 0)
        __atomic_add_fetch(&openedFolders, 1, __ATOMIC_SEQ_CST);
    holdBack("KORVELA_SLOW_FOLDERS", "opendir", path);
    const char *denied = getenv("KORVELA_DENIED_FOLDERS");
    if (denied && path[0] == '/' && strncmp(path, denied, strcspn(denied, "=")) == 0) {
        errno = EACCES;
        return NULL;
    }
    DIR *dir = REAL(opendir)(path);
    if (dir)
        opened(dirfd(dir));
    return dir;
}

DIR *fdopendir(int fd)
{
    DIR *dir = REAL(fdopendir)(fd);
    if (dir)
        opened(fd);
    return dir;
}

// Before an entry is read: 0 to read it, or -1 with errno set for a reading that fails here.
// `untyped` says whether the entry is to be given without its type.
static int beforeEntry(DIR *dir, int *untyped)
{
    if (!getenv("KORVELA_FAULTS"))
        return 0;
    const int saved = errno;
    char where[PATH_MAX];
    const int fd = dirfd(dir);
    const char *path = pathOf(fd, where, sizeof where);
    *untyped = faultFor("untyped", path, 0).found;
    const struct Fault fault = faultFor("readdir", path, EIO);
    if (fault.found && countOf(fd) >= fault.after) {
        if (fault.hang)
            holdForEver("readdir", path);
        errno = fault.error;
        return -1;
    }
    errno = saved;
    return 0;
}

struct dirent *readdir(DIR *dir)
{
    int untyped = 0;
    if (beforeEntry(dir, &untyped) != 0)
        return NULL;
    struct dirent *entry = REAL(readdir)(dir);
    if (entry) {
        count(dirfd(dir), 1);
        if (untyped)
            entry->d_type = DT_UNKNOWN;
    }
    return entry;
}

struct dirent64 *readdir64(DIR *dir)
{
    int untyped = 0;
    if (beforeEntry(dir, &untyped) != 0)
        return NULL;
    struct dirent64 *entry = REAL(readdir64)(dir);
    if (entry) {
        count(dirfd(dir), 1);
        if (untyped)
            entry->d_type = DT_UNKNOWN;
    }
    return entry;
}

// Before a file or folder is opened: 0 to open it, or the error number to fail with.
static int beforeOpen(int dirfd, const char *path, int flags)
{
    if (!getenv("KORVELA_SLOW_FOLDERS") && !getenv("KORVELA_FAULTS"))
        return 0;
    const int saved = errno;
    char where[PATH_MAX];
    const char *full = pathAt(dirfd, path, where, sizeof where);
    holdBack("KORVELA_SLOW_FOLDERS", "open", full);
    struct Fault fault = faultFor("open", full, EIO);
    if (!fault.found && (flags & O_TMPFILE) == O_TMPFILE)
        fault = faultFor("tmpfile", full, EOPNOTSUPP);
    if (fault.hang)
        holdForEver("open", full);
    errno = saved;
    return fault.found ? fault.error : 0;
}

static mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

#define OPEN_AT_FDCWD(name)                                                                        \
    int name(const char *path, int flags, ...)                                                     \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        const int refused = beforeOpen(AT_FDCWD, path, flags);                                     \
        if (refused) {                                                                             \
            errno = refused;                                                                       \
            return -1;                                                                             \
        }                                                                                          \
        return opened(REAL(name)(path, flags, mode));                                              \
    }
OPEN_AT_FDCWD(open)
OPEN_AT_FDCWD(open64)

#define OPEN_AT(name)                                                                              \
    int name(int dirfd, const char *path, int flags, ...)                                          \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        const int refused = beforeOpen(dirfd, path, flags);                                        \
        if (refused) {                                                                             \
            errno = refused;                                                                       \
            return -1;                                                                             \
        }                                                                                          \
        return opened(REAL(name)(dirfd, path, flags, mode));                                       \
    }
OPEN_AT(openat)
OPEN_AT(openat64)

#define OPEN_CHECKED(...)                                                                          \
    {                                                                                              \
        const int refused = beforeOpen(__VA_ARGS__);                                               \
        if (refused) {                                                                             \
            errno = refused;                                                                       \
            return -1;                                                                             \
        }                                                                                          \
    }
int __open_2(const char *path, int flags)
{
    OPEN_CHECKED(AT_FDCWD, path, flags)
    return opened(REAL(__open_2)(path, flags));
}

int __open64_2(const char *path, int flags)
{
    OPEN_CHECKED(AT_FDCWD, path, flags)
    return opened(REAL(__open64_2)(path, flags));
}

int __openat_2(int dirfd, const char *path, int flags)
{
    OPEN_CHECKED(dirfd, path, flags)
    return opened(REAL(__openat_2)(dirfd, path, flags));
}

int __openat64_2(int dirfd, const char *path, int flags)
{
    OPEN_CHECKED(dirfd, path, flags)
    return opened(REAL(__openat64_2)(dirfd, path, flags));
}

static void writeZeros(int fd, size_t count)
{
    static const char zeros[4096];
    while (count > 0) {
        const ssize_t written = REAL(write)(fd, zeros, count < sizeof zeros ? count : sizeof zeros);
        if (written <= 0)
            return;
        count -= (size_t)written;
    }
}

ssize_t write(int fd, const void *buffer, size_t size)
{
    const int saved = errno;
    const struct Fault fault = onFile("write", fd, EIO, 1);
    if (fault.drop) {
        writeZeros(fd, size);
        errno = saved;
        return (ssize_t)size;
    }
    if (fault.found) {
        const long written = countOf(fd);
        if (written >= fault.after) {
            char where[PATH_MAX];
            if (fault.hang)
                holdForEver("write", pathOf(fd, where, sizeof where));
            errno = fault.error;
            return -1;
        }
        if (size > (size_t)(fault.after - written))
            size = (size_t)(fault.after - written);
    }
    errno = saved;
    const ssize_t written = REAL(write)(fd, buffer, size);
    if (written > 0 && fault.found)
        count(fd, written);
    return written;
}

static int syncFault(int fd)
{
    const int saved = errno;
    struct Fault fault = onFile("fsync", fd, EIO, 0);
    if (!fault.found) {
        char where[PATH_MAX];
        if (getenv("KORVELA_FAULTS") &&
            faultFor("write", pathOf(fd, where, sizeof where), EIO).drop)
            fault.error = EIO;
    }
    errno = saved;
    return fault.error;
}

int fsync(int fd)
{
    const int failed = syncFault(fd);
    if (failed) {
        errno = failed;
        return -1;
    }
    return REAL(fsync)(fd);
}

int fdatasync(int fd)
{
    const int failed = syncFault(fd);
    if (failed) {
        errno = failed;
        return -1;
    }
    return REAL(fdatasync)(fd);
}

int close(int fd)
{
    const struct Fault fault = onFile("close", fd, EIO, 0);
    const int closed = REAL(close)(fd);
    if (fault.found && closed == 0) {
        errno = fault.error;
        return -1;
    }
    return closed;
}

// Holds back or refuses a call that names one or two paths: 0 to go on, or the error number.
static int onPaths(const char *call, int fromFd, const char *from, int toFd, const char *to)
{
    if (!getenv("KORVELA_SLOW_FILES") && !getenv("KORVELA_FAULTS"))
        return 0;
    const int saved = errno;
    char fromWhere[PATH_MAX];
    char toWhere[PATH_MAX];
    const char *paths[2] = {to ? pathAt(toFd, to, toWhere, sizeof toWhere) : NULL,
                            pathAt(fromFd, from, fromWhere, sizeof fromWhere)};
    int error = 0;
    for (int i = 0; i < 2 && !error; ++i) {
        if (!paths[i])
            continue;
        holdBack("KORVELA_SLOW_FILES", call, paths[i]);
        const struct Fault fault = faultFor(call, paths[i], EIO);
        if (fault.hang)
            holdForEver(call, paths[i]);
        error = fault.error;
    }
    errno = saved;
    return error;
}

#define REFUSE_IF(failed)                                                                          \
    {                                                                                              \
        const int error = (failed);                                                                \
        if (error) {                                                                               \
            errno = error;                                                                         \
            return -1;                                                                             \
        }                                                                                          \
    }

int rename(const char *from, const char *to)
{
    REFUSE_IF(onPaths("rename", AT_FDCWD, from, AT_FDCWD, to))
    return REAL(rename)(from, to);
}

int renameat(int fromFd, const char *from, int toFd, const char *to)
{
    REFUSE_IF(onPaths("rename", fromFd, from, toFd, to))
    return REAL(renameat)(fromFd, from, toFd, to);
}

int renameat2(int fromFd, const char *from, int toFd, const char *to, unsigned int flags)
{
    REFUSE_IF(onPaths("rename", fromFd, from, toFd, to))
    return REAL(renameat2)(fromFd, from, toFd, to, flags);
}

int linkat(int fromFd, const char *from, int toFd, const char *to, int flags)
{
    REFUSE_IF(onPaths("link", fromFd, from, toFd, to))
    return REAL(linkat)(fromFd, from, toFd, to, flags);
}

int unlink(const char *path)
{
    REFUSE_IF(onPaths("unlink", AT_FDCWD, path, AT_FDCWD, NULL))
    return REAL(unlink)(path);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    REFUSE_IF(onPaths("unlink", dirfd, path, AT_FDCWD, NULL))
    return REAL(unlinkat)(dirfd, path, flags);
}

// Holds back a look at `path` from `dirfd` under KORVELA_SLOW_FOLDERS.
static void lookAt(const char *call, int dirfd, const char *path)
{
    if (!getenv("KORVELA_SLOW_FOLDERS"))
        return;
    const int saved = errno;
    char where[PATH_MAX];
    holdBack("KORVELA_SLOW_FOLDERS", call, pathAt(dirfd, path, where, sizeof where));
    errno = saved;
}

char *realpath(const char *path, char *resolved)
{
    lookAt("realpath", AT_FDCWD, path);
    return REAL(realpath)(path, resolved);
}

char *canonicalize_file_name(const char *path)
{
    lookAt("realpath", AT_FDCWD, path);
    return REAL(canonicalize_file_name)(path);
}

int fstatat(int dirfd, const char *path, struct stat *buffer, int flags)
{
    lookAt("fstatat", dirfd, path);
    return REAL(fstatat)(dirfd, path, buffer, flags);
}

int fstatat64(int dirfd, const char *path, struct stat64 *buffer, int flags)
{
    lookAt("fstatat", dirfd, path);
    return REAL(fstatat64)(dirfd, path, buffer, flags);
}

int statx(int dirfd, const char *path, int flags, unsigned int mask, struct statx *buffer)
{
    lookAt("statx", dirfd, path);
    return REAL(statx)(dirfd, path, flags, mask, buffer);
}

int stat(const char *path, struct stat *buffer)
{
    lookAt("stat", AT_FDCWD, path);
    return REAL(stat)(path, buffer);
}

int stat64(const char *path, struct stat64 *buffer)
{
    lookAt("stat", AT_FDCWD, path);
    return REAL(stat64)(path, buffer);
}

int lstat(const char *path, struct stat *buffer)
{
    lookAt("lstat", AT_FDCWD, path);
    return REAL(lstat)(path, buffer);
}

int lstat64(const char *path, struct stat64 *buffer)
{
    lookAt("lstat", AT_FDCWD, path);
    return REAL(lstat64)(path, buffer);
}

int access(const char *path, int mode)
{
    lookAt("access", AT_FDCWD, path);
    return REAL(access)(path, mode);
}

int faccessat(int dirfd, const char *path, int mode, int flags)
{
    lookAt("access", dirfd, path);
    return REAL(faccessat)(dirfd, path, mode, flags);
}

int statfs(const char *path, struct statfs *buffer)
{
    holdBack("KORVELA_SLOW_VOLUMES", "statfs", path);
    return REAL(statfs)(path, buffer);
}

int statfs64(const char *path, struct statfs64 *buffer)
{
    holdBack("KORVELA_SLOW_VOLUMES", "statfs", path);
    return REAL(statfs64)(path, buffer);
}

int statvfs(const char *path, struct statvfs *buffer)
{
    holdBack("KORVELA_SLOW_VOLUMES", "statvfs", path);
    return REAL(statvfs)(path, buffer);
}

int statvfs64(const char *path, struct statvfs64 *buffer)
{
    holdBack("KORVELA_SLOW_VOLUMES", "statvfs", path);
    return REAL(statvfs64)(path, buffer);
}
