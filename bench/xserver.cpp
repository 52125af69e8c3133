/*
 * Forks and runs Xvfb, reads its display number through a pipe and exports it in the environment.
 * start() blocks until the number's newline arrives or the wait fails. The destructor ends and
 * reaps the child by the pid start() kept.
 */
#include "xserver.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

XServer::~XServer()
{
    // A pid of -1 passed to kill() would signal every process the user may signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

bool XServer::start()
{
    // Xvfb picks a free display itself and writes its number to the descriptor it is given.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        // The server goes when the benchmark goes, even when it is killed or fails.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl() took effect, no signal would come.
        if (::getppid() != parent)
            ::_exit(1);
        // dup2() onto the same descriptor changes nothing, so close-on-exec must be cleared by
        // hand.
        if (pipeFds[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(pipeFds[1], 3);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten",
                 "tcp", "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);

    QByteArray number;
    pollfd wait{pipeFds[0], POLLIN, 0};
    while (!number.endsWith('\n') && ::poll(&wait, 1, 10000) > 0) {
        char c = 0;
        const ssize_t got = ::read(pipeFds[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the write end closed before a full line came.
        if (got <= 0)
            break;
        number.append(c);
    }
    ::close(pipeFds[0]);
    if (!number.endsWith('\n')) {
        std::fputs("Xvfb did not start (is it installed?).\n", stderr);
        return false;
    }
    // "7\n" becomes ":7".
    m_display = ':' + number.trimmed();
    ::setenv("DISPLAY", m_display.constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}
