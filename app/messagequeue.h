#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

// Messages and questions shown from the event loop, one box after the other in the order they
// were posted. A handler that finds something to tell or to ask posts it and returns: no box is
// ever opened inside a getter, a paint or an input event, and none opens over another (a box
// opened by other code holds the queue until it closes).
class MessageQueue : public QObject
{
    Q_OBJECT

public:
    using Answered = std::function<void(QMessageBox::StandardButton)>;

    explicit MessageQueue(QWidget *parent);

    void post(const QString &title, const QString &text, QMessageBox::Icon icon);
    // Asks a question in its turn; `answered` is called with the button chosen once the box has
    // closed, unless the window has gone meanwhile.
    void ask(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
             QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon, Answered answered);
    // Whether a message is waiting or being shown.
    bool isBusy() const { return m_showing || !m_waiting.empty(); }

private:
    void showNext();
    void showSoon();

    struct Message
    {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon icon;
        Answered answered;
    };
    std::deque<Message> m_waiting;
    bool m_showing = false;
    bool m_scheduled = false;
};
