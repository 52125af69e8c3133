#pragma once

#include <QByteArray>

#include <sys/types.h>

// An X server of the benchmark's own (Xvfb) on a free display, for the windows to be measured
// on a real windowing system. start() points this process, and the programs it starts, at it;
// the server ends with the object, or with this process however it ends.
class XServer
{
public:
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer();

    // Call before the application object is made. Fails with a message on the error channel.
    // `windowManager`: openbox manages the server's windows, as a desktop's would.
    bool start(bool windowManager = false);
    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    pid_t m_windowManager = -1;
    QByteArray m_display;
};
