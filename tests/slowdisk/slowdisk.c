// A slow or stuck disk for the tests: the file-system calls that Qt and the program make on a
// path are held back when the path lies under a prefix named in the environment.
//
//   KORVELA_SLOW_FOLDERS="prefix=ms;prefix=ms"  folders opened, and files and folders looked at
//                                               (stat, statx, access), under the prefix
//   KORVELA_SLOW_VOLUMES="prefix=ms;..."        the size of the volume holding the path (statfs,
//                                               statvfs)
//
//   KORVELA_DENIED_FOLDERS="prefix=0"           folders under the prefix cannot be opened (EACCES),
//                                               as without read permission, even for root
//   KORVELA_COUNTED_FOLDERS="prefix=0"          folders opened under the prefix are counted
//                                               (korvela_slowdisk_opened())
//
// A delay of -1 is a call that never returns, as on a network mount whose server has gone. The
// variables are read at every call, so a test may change them as it goes. Linked into a test
// (before the C library), or preloaded into a program with LD_PRELOAD.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static long delayFor(const char *variable, const char *path)
{
    const char *rules = getenv(variable);
    if (!rules || !path || path[0] != '/')
        return 0;
    while (*rules) {
        const char *end = strchr(rules, ';');
        const size_t length = end ? (size_t)(end - rules) : strlen(rules);
        const char *equals = memchr(rules, '=', length);
        if (equals) {
            const size_t prefix = (size_t)(equals - rules);
            if (prefix > 0 && strncmp(path, rules, prefix) == 0 &&
                (path[prefix] == '\0' || path[prefix] == '/' || rules[prefix - 1] == '/'))
                return strtol(equals + 1, NULL, 10);
        }
        if (!end)
            break;
        rules = end + 1;
    }
    return 0;
}

static void holdBack(const char *variable, const char *path)
{
    const long ms = delayFor(variable, path);
    if (ms < 0) {
        for (;;)
            pause();
    }
    if (ms > 0) {
        struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&wait, &wait) != 0) {
        }
    }
}

#define REAL(name)                                                                                 \
    static __typeof__(name) *real;                                                                 \
    if (!real)                                                                                     \
    real = (__typeof__(name) *)dlsym(RTLD_NEXT, #name)

// Lets a test make sure that the library is loaded.
int korvela_slowdisk_loaded(void)
{
    return 1;
}

static long opened;

// How many folders have been opened under KORVELA_COUNTED_FOLDERS's prefix.
long korvela_slowdisk_opened(void)
{
    return __atomic_load_n(&opened, __ATOMIC_SEQ_CST);
}

DIR *opendir(const char *path)
{
    const char *counted = getenv("KORVELA_COUNTED_FOLDERS");
    if (counted && path && path[0] == '/' && strncmp(path, counted, strcspn(counted, "=")) == 0)
        __atomic_add_fetch(&opened, 1, __ATOMIC_SEQ_CST);
    holdBack("KORVELA_SLOW_FOLDERS", path);
    const char *denied = getenv("KORVELA_DENIED_FOLDERS");
    if (denied && path && path[0] == '/' && strncmp(path, denied, strcspn(denied, "=")) == 0) {
        errno = EACCES;
        return NULL;
    }
    REAL(opendir);
    return real(path);
}

int statx(int dirfd, const char *path, int flags, unsigned int mask, struct statx *buffer)
{
    if (dirfd == AT_FDCWD)
        holdBack("KORVELA_SLOW_FOLDERS", path);
    REAL(statx);
    return real(dirfd, path, flags, mask, buffer);
}

int stat(const char *path, struct stat *buffer)
{
    holdBack("KORVELA_SLOW_FOLDERS", path);
    REAL(stat);
    return real(path, buffer);
}

int stat64(const char *path, struct stat64 *buffer)
{
    holdBack("KORVELA_SLOW_FOLDERS", path);
    REAL(stat64);
    return real(path, buffer);
}

int lstat(const char *path, struct stat *buffer)
{
    holdBack("KORVELA_SLOW_FOLDERS", path);
    REAL(lstat);
    return real(path, buffer);
}

int lstat64(const char *path, struct stat64 *buffer)
{
    holdBack("KORVELA_SLOW_FOLDERS", path);
    REAL(lstat64);
    return real(path, buffer);
}

int access(const char *path, int mode)
{
    holdBack("KORVELA_SLOW_FOLDERS", path);
    REAL(access);
    return real(path, mode);
}

int faccessat(int dirfd, const char *path, int mode, int flags)
{
    if (dirfd == AT_FDCWD)
        holdBack("KORVELA_SLOW_FOLDERS", path);
    REAL(faccessat);
    return real(dirfd, path, mode, flags);
}

int statfs(const char *path, struct statfs *buffer)
{
    holdBack("KORVELA_SLOW_VOLUMES", path);
    REAL(statfs);
    return real(path, buffer);
}

int statfs64(const char *path, struct statfs64 *buffer)
{
    holdBack("KORVELA_SLOW_VOLUMES", path);
    REAL(statfs64);
    return real(path, buffer);
}

int statvfs(const char *path, struct statvfs *buffer)
{
    holdBack("KORVELA_SLOW_VOLUMES", path);
    REAL(statvfs);
    return real(path, buffer);
}

int statvfs64(const char *path, struct statvfs64 *buffer)
{
    holdBack("KORVELA_SLOW_VOLUMES", path);
    REAL(statvfs64);
    return real(path, buffer);
}
