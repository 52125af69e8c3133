/*
 * Boxes leave the queue one at a time: ask() appends, showSoon() arranges a single call from the
 * event loop, and showNext() opens the front box, hands its answer over and arranges the next.
 * m_scheduled covers the wait for that call and m_showing the time the box is open, and showSoon()
 * does nothing while either is set.
 */
#include "messagequeue.h"

#include "messages.h"

#include <QPointer>
#include <QWidget>

MessageQueue::MessageQueue(QWidget *parent) : QObject(parent) {}

void MessageQueue::post(const QString &title, const QString &text, QMessageBox::Icon icon)
{
    ask(title, text, QMessageBox::Ok, QMessageBox::Ok, icon, nullptr);
}

void MessageQueue::ask(const QString &title, const QString &text,
                       QMessageBox::StandardButtons buttons,
                       QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon,
                       Answered answered)
{
    m_waiting.push_back({title, text, buttons, defaultButton, icon, std::move(answered)});
    showSoon();
}

void MessageQueue::showSoon()
{
    if (m_showing || m_scheduled || m_waiting.empty())
        return;
    // From the event loop, once no other box is open.
    m_scheduled = true;
    Messages::whenNoneOpen(this, [this] {
        m_scheduled = false;
        showNext();
    });
}

void MessageQueue::showNext()
{
    if (m_showing || m_waiting.empty())
        return;
    const Message message = std::move(m_waiting.front());
    // Removed before the box opens, as more messages may be posted meanwhile.
    m_waiting.pop_front();
    m_showing = true;
    // The window may be closed while its box is open.
    const QPointer<MessageQueue> alive(this);
    const QMessageBox::StandardButton answer =
        Messages::ask(qobject_cast<QWidget *>(parent()), message.title, message.text,
                      message.buttons, message.defaultButton, message.icon);
    if (!alive)
        return;
    // Cleared before the handler runs, so a message it posts is scheduled at once.
    m_showing = false;
    if (message.answered)
        message.answered(answer);
    // The handler may have destroyed the queue.
    if (alive)
        showSoon();
}
