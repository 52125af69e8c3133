#include "stallprobe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

#ifdef KORVELA_BENCH_XCB
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

// A question asked late can miss the start of a stall: on a busy machine the asking thread
// takes the processor first where the system lets it (as root).
void askPromptly()
{
    sched_param priority{};
    priority.sched_priority = 1;
    ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority);
}

constexpr qint64 interval = 1000000; // a question every millisecond

qint64 clockNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Question
{
    qint64 asked = 0;
    qint64 answered = 0; // 0 until it is
};

} // namespace

struct StallProbe::State
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable firstAsked;
    std::vector<Question> questions; // asked since begin(), by number
    bool asking = false;
    bool ending = false;
    bool firstSent = false;
    qint64 longestGap = 0; // between two questions, in all runs
    std::atomic<bool> stop = false;
    std::thread thread;
    const char *method = "posted events";
    QObject *answerer = nullptr; // for posted events: lives on the UI thread

    // Notes the answer to question `number`, from either thread.
    void answered(quint32 number, qint64 at)
    {
        const std::lock_guard lock(mutex);
        if (number < questions.size() && questions[number].answered == 0)
            questions[number].answered = at;
    }
    // The number of the next question while asking; -1 once asking has stopped.
    qint64 nextQuestion(qint64 at)
    {
        const std::lock_guard lock(mutex);
        if (!asking)
            return -1;
        questions.push_back({at, 0});
        return qint64(questions.size()) - 1;
    }
    // Tells begin() that a question is on its way.
    void sent(qint64 number)
    {
        if (number != 0)
            return;
        {
            const std::lock_guard lock(mutex);
            firstSent = true;
        }
        firstAsked.notify_all();
    }
    // Waits until asking is on or the probe ends; false when it ends.
    bool waitForAsking()
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return asking || stop; });
        return !stop;
    }
};

namespace {

const QEvent::Type askedType = QEvent::Type(QEvent::registerEventType());

// Answers the posted questions on the UI thread.
class Answerer : public QObject
{
public:
    class Asked : public QEvent
    {
    public:
        explicit Asked(quint32 number) : QEvent(askedType), number(number) {}
        quint32 number;
    };

    explicit Answerer(StallProbe::State *state) : m_state(state) {}

    bool event(QEvent *event) override
    {
        if (event->type() != askedType)
            return QObject::event(event);
        m_state->answered(static_cast<Asked *>(event)->number, clockNow());
        return true;
    }

private:
    StallProbe::State *m_state;
};

// Sleeps until `at` on the probe's clock.
void sleepUntil(qint64 at)
{
    const timespec until{time_t(at / 1000000000), long(at % 1000000000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

void askByPosting(StallProbe::State *state)
{
    askPromptly();
    while (state->waitForAsking()) {
        qint64 next = clockNow();
        for (;;) {
            const qint64 number = state->nextQuestion(clockNow());
            if (number < 0)
                break;
            QCoreApplication::postEvent(state->answerer, new Answerer::Asked(quint32(number)));
            state->sent(number);
            next = std::max(next + interval, clockNow());
            sleepUntil(next);
        }
    }
}

#ifdef KORVELA_BENCH_XCB
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Asks `window` over a connection of its own; the answers go to the root window, whose
// structure's events this connection listens to.
void askByPing(StallProbe::State *state, xcb_connection_t *connection, xcb_window_t window)
{
    askPromptly();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t protocols = internAtom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = internAtom(connection, "_NET_WM_PING");
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    const int fd = xcb_get_file_descriptor(connection);

    const auto takeAnswers = [&] {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type == protocols && message->data.data32[0] == ping &&
                    message->data.data32[2] == window)
                    state->answered(message->data.data32[1], clockNow());
            }
            std::free(event);
        }
    };
    while (state->waitForAsking()) {
        qint64 next = clockNow();
        for (;;) {
            const qint64 number = state->nextQuestion(clockNow());
            if (number < 0)
                break;
            xcb_client_message_event_t question{};
            question.response_type = XCB_CLIENT_MESSAGE;
            question.format = 32;
            question.window = window;
            question.type = protocols;
            question.data.data32[0] = ping;
            question.data.data32[1] = uint32_t(number); // the time field, sent back as it is
            question.data.data32[2] = window;
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&question));
            xcb_flush(connection);
            state->sent(number);
            next = std::max(next + interval, clockNow());
            // Takes the answers as they come until the next question is due.
            for (qint64 left = next - clockNow(); left > 0; left = next - clockNow()) {
                pollfd readable{fd, POLLIN, 0};
                const timespec wait{0, long(left)};
                ::ppoll(&readable, 1, &wait, nullptr);
                takeAnswers();
            }
        }
        // The answers still on their way once asking stops.
        for (;;) {
            takeAnswers();
            {
                const std::lock_guard lock(state->mutex);
                if (!state->ending || state->stop)
                    break;
            }
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 10);
        }
    }
    xcb_disconnect(connection);
}
#endif

} // namespace

StallProbe::StallProbe(QWidget *window) : m_state(std::make_unique<State>())
{
    State *state = m_state.get();
#ifdef KORVELA_BENCH_XCB
    if (QGuiApplication::platformName() == QLatin1StringView("xcb")) {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        if (connection && !xcb_connection_has_error(connection)) {
            state->method = "_NET_WM_PING";
            const auto id = xcb_window_t(window->winId());
            state->thread =
                std::thread([state, connection, id] { askByPing(state, connection, id); });
            return;
        }
        if (connection)
            xcb_disconnect(connection);
        std::fputs("Note: the stall probe cannot reach the X server; it posts events.\n", stderr);
    }
#else
    Q_UNUSED(window);
#endif
    state->answerer = new Answerer(state);
    state->thread = std::thread([state] { askByPosting(state); });
}

StallProbe::~StallProbe()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->asking = false;
        m_state->ending = false;
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    m_state->thread.join();
    // Questions still posted go with their receiver.
    delete m_state->answerer;
}

const char *StallProbe::method() const
{
    return m_state->method;
}

double StallProbe::longestGapMs() const
{
    const std::lock_guard lock(m_state->mutex);
    return double(m_state->longestGap) / 1e6;
}

qint64 StallProbe::now()
{
    return clockNow();
}

void StallProbe::begin()
{
    std::unique_lock lock(m_state->mutex);
    m_state->questions.clear();
    m_state->asking = true;
    m_state->ending = false;
    m_state->firstSent = false;
    m_state->wake.notify_all();
    // What the UI thread does next keeps a question waiting.
    m_state->firstAsked.wait(lock, [this] { return m_state->firstSent; });
}

double StallProbe::end(qint64 until)
{
    if (until == 0)
        until = clockNow();
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->asking = false;
        m_state->ending = true;
    }
    // The questions asked until then are answered once the event loop runs.
    const QDeadlineTimer deadline(5000);
    const auto unanswered = [&] {
        const std::lock_guard lock(m_state->mutex);
        return std::any_of(m_state->questions.begin(), m_state->questions.end(),
                           [](const Question &q) { return q.answered == 0; });
    };
    while (unanswered() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    const std::lock_guard lock(m_state->mutex);
    m_state->ending = false;
    qint64 longest = 0;
    qint64 lastAsked = 0;
    for (const Question &question : m_state->questions) {
        if (question.asked > until)
            break;
        if (lastAsked)
            m_state->longestGap = std::max(m_state->longestGap, question.asked - lastAsked);
        lastAsked = question.asked;
        const qint64 answered = question.answered ? question.answered : clockNow();
        longest = std::max(longest, answered - question.asked);
    }
    return double(longest) / 1e6;
}
