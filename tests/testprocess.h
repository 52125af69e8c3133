#pragma once

#include "diskpool.h"

#include <QString>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <QFile>

#include <sys/mount.h>
#endif

// Helpers for tests that need the system to behave otherwise than it does for this process: a
// user whom file permissions bind, a disk that fills up, a volume of its own.
namespace TestProcess {

#ifdef Q_OS_UNIX

// A limit on the size of the files this process writes, standing in for a full disk while it
// lives. Writing past it fails with "file too large" instead of ending the process, as it does in
// the program, whose start ignores the signal too (tests of the QtCore parts do not start so).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_handler)(int);
    bool m_set = false;
};

// Runs `attempt` in a child process and returns what went wrong, as the attempt says it (empty
// when all went as expected); a child that hangs is ended after 30 seconds, and a child ended by
// a signal is a failure too. The child shares this process's files and windows as they stood
// when it started; what it changes in memory (a signal's handler, a limit) stays in the child.
inline QString inChildProcess(const std::function<QString()> &attempt)
{
    // A lock that another thread holds at the fork stays held in the child for ever: the disk
    // readings still running (those whose results were dropped), and the sorts they hand to the
    // global pool, are let finish first.
    DiskPool::instance()->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return QStringLiteral("no pipe to the child process");
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        alarm(30);
        const QByteArray result = attempt().toUtf8();
        if (!result.isEmpty() && write(pipeEnds[1], result.constData(), size_t(result.size())) < 0)
            _exit(3);
        _exit(result.isEmpty() ? 0 : 1);
    }
    close(pipeEnds[1]);
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return QStringLiteral("the child process could not be started");
    if (WIFSIGNALED(status))
        return QStringLiteral("the child process was ended by signal %1").arg(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0 && said.isEmpty())
        return QStringLiteral("the child process failed (%1)").arg(WEXITSTATUS(status));
    return QString::fromUtf8(said);
}

// Runs `attempt` in a child process (inChildProcess()) as a user whom permissions bind: the
// unprivileged user (65534) when this process is root, since permissions do not bind root.
inline QString asUnprivilegedUser(const std::function<QString()> &attempt)
{
    return inChildProcess([&] {
        const bool dropped = geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
        return dropped ? attempt() : QStringLiteral("no unprivileged user to be");
    });
}

#endif

#ifdef Q_OS_LINUX

// Mounts a small file system of its own at `where`, for as long as it lives; only root can.
class SmallVolume
{
public:
    explicit SmallVolume(const QString &where)
        : m_where(QFile::encodeName(where)),
          m_mounted(geteuid() == 0 &&
                    mount("korvela-test", m_where.constData(), "tmpfs", 0, "size=64k") == 0)
    {}
    ~SmallVolume() { unmount(); }
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;

    bool isMounted() const { return m_mounted; }
    bool makeReadOnly()
    {
        return mount(nullptr, m_where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    void unmount()
    {
        if (m_mounted)
            umount2(m_where.constData(), MNT_DETACH);
        m_mounted = false;
    }

private:
    QByteArray m_where;
    bool m_mounted;
};

#endif

} // namespace TestProcess
