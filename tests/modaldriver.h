#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

// Drives the modal windows that a blocking call opens, from inside their own event loops, and
// never lets one stay open. Every 10 ms it hands the active modal window (null when there is
// none) to the first step left; a step returns true once it has done its part, and never
// blocks (a click that opens a modal window is made with clickLater). From the
// deadline on it closes every modal window still open, the innermost first, so that the
// blocking call returns. Steps act and note what they see; they assert nothing: the test
// asserts after the blocking call has returned, on what was noted.
class ModalDriver : public QObject
{
public:
    using Step = std::function<bool(QWidget *modal)>;

    // What is done with the modal windows once no step is left.
    enum class Then {
        WaitForDeadline, // left open until the deadline
        CloseEach,       // each one closed as soon as it is shown
    };

    explicit ModalDriver(QList<Step> steps, Then then = Then::WaitForDeadline,
                         int deadlineMs = 10000)
        : m_steps(std::move(steps)), m_then(then), m_deadlineMs(deadlineMs)
    {
        m_clock.start();
        qApp->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::tick);
        m_timer.start(10);
    }
    ~ModalDriver() override { qApp->removeEventFilter(this); }
    ModalDriver(const ModalDriver &) = delete;
    ModalDriver &operator=(const ModalDriver &) = delete;

    // A step that waits for a modal window of type T and then acts on it once.
    template <typename T> static Step on(std::function<void(T *)> act)
    {
        return [act = std::move(act)](QWidget *modal) {
            auto *window = qobject_cast<T *>(modal);
            if (window)
                act(window);
            return window != nullptr;
        };
    }

    // Clicks a button from a fresh turn of the event loop, so that a modal window that the
    // click opens runs its own loop outside the step that clicked.
    static void clickLater(QWidget *button);

    bool finished() const { return m_steps.isEmpty(); }
    // The modal windows shown while the driver ran, by object name (class name when unnamed),
    // in the order shown.
    QStringList seen() const { return m_seen; }
    // Those that were still open at the deadline.
    QStringList closedAtDeadline() const { return m_closedAtDeadline; }
    // What went on, for a failure message.
    QString report() const
    {
        return QStringLiteral("%1 step(s) left; shown: [%2]; closed at the deadline: [%3]")
            .arg(m_steps.size())
            .arg(m_seen.join(QStringLiteral(", ")), m_closedAtDeadline.join(QStringLiteral(", ")));
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && object->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(object);
            if (widget->isWindow() && widget->windowModality() != Qt::NonModal)
                m_seen.append(nameOf(widget));
        }
        return false;
    }

private:
    static QString nameOf(const QWidget *widget)
    {
        return widget->objectName().isEmpty()
                   ? QString::fromLatin1(widget->metaObject()->className())
                   : widget->objectName();
    }

    static void close(QWidget *modal)
    {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (m_clock.elapsed() > m_deadlineMs) {
            if (modal) {
                m_closedAtDeadline.append(nameOf(modal));
                close(modal);
            }
            return;
        }
        if (!m_steps.isEmpty()) {
            if (m_steps.first()(modal))
                m_steps.removeFirst();
        } else if (m_then == Then::CloseEach && modal) {
            close(modal);
        }
    }

    QList<Step> m_steps;
    Then m_then;
    int m_deadlineMs;
    QStringList m_seen;
    QStringList m_closedAtDeadline;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

inline void ModalDriver::clickLater(QWidget *button)
{
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}
