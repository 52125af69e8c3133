#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <deque>

// Messages to be shown from the event loop, one box after the other in the order they were
// posted. A handler that finds something to tell posts it and returns: no box is ever opened
// inside a getter, a paint or an input event, and none opens over another.
class MessageQueue : public QObject
{
    Q_OBJECT

public:
    explicit MessageQueue(QWidget *parent);

    void post(const QString &title, const QString &text, QMessageBox::Icon icon);
    // Whether a message is waiting or being shown.
    bool isBusy() const { return m_showing || !m_waiting.empty(); }

private:
    void showNext();

    struct Message
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    std::deque<Message> m_waiting;
    bool m_showing = false;
};
