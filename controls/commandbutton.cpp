#include "commandbutton.h"

#include <QKeyEvent>

namespace {

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

CommandButton::CommandButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // In a dialog a focused button would otherwise become the default one while it has the
    // focus; Enter is handled here instead, on this button only.
    setAutoDefault(false);
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    // Enter clicks as the key goes down, as on Windows; holding it down repeats nothing. Only a
    // repeat of a press this button saw counts as held: Qt on Windows takes a press for a
    // repeat when the key's release went to a window that closed meanwhile (a dialog closed
    // with Enter, this button's own window opened with it), and that press is the user's.
    if (isEnter(event)) {
        event->accept();
        const bool held = event->isAutoRepeat() && m_enterDown;
        m_enterDown = true;
        if (!held)
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommandButton::keyReleaseEvent(QKeyEvent *event)
{
    if (isEnter(event) && !event->isAutoRepeat())
        m_enterDown = false;
    QPushButton::keyReleaseEvent(event);
}

void CommandButton::focusOutEvent(QFocusEvent *event)
{
    // A window opened by the press takes the key's release with the focus.
    m_enterDown = false;
    QPushButton::focusOutEvent(event);
}
