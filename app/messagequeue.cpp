/*
 * Shows posted messages one at a time: post queues, and showNext opens a box, then reschedules
 * itself while messages remain.
 */
#include "messagequeue.h"

#include "messages.h"

#include <QPointer>
#include <QWidget>

MessageQueue::MessageQueue(QWidget *parent) : QObject(parent) {}

void MessageQueue::post(const QString &title, const QString &text, QMessageBox::Icon icon)
{
    m_waiting.push_back({title, text, icon});
    // Only the first waiting message schedules a call; showNext's own rescheduling reaches the
    // rest.
    if (!m_showing && m_waiting.size() == 1)
        QMetaObject::invokeMethod(this, &MessageQueue::showNext, Qt::QueuedConnection);
}

void MessageQueue::showNext()
{
    if (m_showing || m_waiting.empty())
        return;
    const Message message = m_waiting.front();
    m_waiting.pop_front();
    // Set before the box opens, so that a post made meanwhile only queues its message.
    m_showing = true;
    // The window may be closed while its box is open.
    const QPointer<MessageQueue> alive(this);
    Messages::tell(qobject_cast<QWidget *>(parent()), message.title, message.text, message.icon);
    if (!alive)
        return;
    m_showing = false;
    if (!m_waiting.empty())
        QMetaObject::invokeMethod(this, &MessageQueue::showNext, Qt::QueuedConnection);
}
