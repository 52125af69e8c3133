/*
 * Forks Xvfb, learns its display number through a pipe, and puts that number in the environment
 * before anything else connects. Both openbox and the check that it is ready find the server
 * through DISPLAY, so they come after that step. The process ids are kept in the object even when
 * start() fails later on, and the destructor uses them to stop and reap the children.
 */
#include "xserver.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef KORVELA_BENCH_XCB
#include <xcb/xcb.h>
#endif

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `program` with its output thrown away; it ends when this process does.
pid_t spawn(const char *const argv[], int keepFd = -1)
{
    // Taken before the fork so that the child can tell whether its parent died before prctl() took
    // effect; no signal would come for a death that early.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(1);
    if (keepFd >= 0) {
        // The pipe is close-on-exec. dup2() clears that flag on the copy, but does nothing when
        // both numbers are 3, so the flag is cleared directly.
        if (keepFd == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(keepFd, 3);
    }
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(argv[0], const_cast<char *const *>(argv));
    ::_exit(127);
}

void end(pid_t pid)
{
    // kill() reads 0 as the caller's process group and -1 as every process it may signal, so the
    // unset value -1 must not reach it.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Waits up to 5 s for a window manager to own the screen's selection (WM_S0), as one does once
// it manages the screen.
bool managed()
{
#ifdef KORVELA_BENCH_XCB
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool owned = false;
    if (connection && !xcb_connection_has_error(connection)) {
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 5, "WM_S0"), nullptr);
        // 100 tries, 50 ms apart, make the 5 s.
        for (int i = 0; atom && !owned && i < 100; ++i) {
            xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
            if (!owned)
                ::usleep(50000);
        }
        std::free(atom);
    }
    if (connection)
        xcb_disconnect(connection);
    return owned;
#else
    ::sleep(1);
    return true;
#endif
}

} // namespace

XServer::~XServer()
{
    // The window manager is a client of the server, so it is ended first.
    end(m_windowManager);
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

bool XServer::start(bool windowManager)
{
    // Xvfb picks a free display itself and writes its number to the descriptor it is given.
    // The server goes when the benchmark goes, even when it is killed or fails.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const char *const server[] = {"Xvfb",        "-displayfd", "3",   "-screen",  "0",
                                  "1280x800x24", "-nolisten",  "tcp", "-noreset", nullptr};
    m_pid = spawn(server, pipeFds[1]);
    if (m_pid < 0)
        return false;
    ::close(pipeFds[1]);

    QByteArray number;
    pollfd wait{pipeFds[0], POLLIN, 0};
    while (!number.endsWith('\n') && ::poll(&wait, 1, 10000) > 0) {
        char c = 0;
        const ssize_t got = ::read(pipeFds[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file: with this process's write end closed, a server that exits early ends the
        // wait at once instead of after 10 s.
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
    if (windowManager) {
        const char *const openbox[] = {"openbox", nullptr};
        m_windowManager = spawn(openbox);
        if (m_windowManager < 0 || !managed()) {
            std::fputs("openbox did not start (is it installed?).\n", stderr);
            return false;
        }
    }
    return true;
}
