#pragma once

#include <QtGlobal>

#include <memory>

class QWidget;

// The longest time the UI thread left the window without an answer, measured from outside it:
// a thread of its own asks a question every millisecond that only the UI thread's event loop
// answers, and notes each question's round trip. On X11 the question is _NET_WM_PING, sent to
// the window over an X connection of the probe's own (a window manager's way to tell a hung
// window; Qt answers it from its event loop); on other platforms it is an event posted to an
// object of the UI thread. A question asked while the UI thread is busy is answered when it is
// done, so the longest round trip is the longest stall.
class StallProbe
{
public:
    // `window`: a shown top-level window of this process.
    explicit StallProbe(QWidget *window);
    ~StallProbe();
    StallProbe(const StallProbe &) = delete;
    StallProbe &operator=(const StallProbe &) = delete;

    // How the questions are asked ("_NET_WM_PING" or "posted events").
    const char *method() const;

    // The longest time between two questions in any run so far: how late the probe was at
    // worst, the most a stall can be under-read by.
    double longestGapMs() const;

    // Nanoseconds of the clock the probe notes times by (CLOCK_MONOTONIC).
    static qint64 now();

    // Starts asking, and returns once the first question is on its way.
    void begin();
    // Stops asking and returns the longest round trip, in milliseconds, of the questions asked
    // from begin() to `until` (now() when 0). Runs the event loop until they are answered.
    double end(qint64 until = 0);

    struct State;

private:
    std::unique_ptr<State> m_state;
};
