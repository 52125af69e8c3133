#include "windowplacement.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowPlacement {

namespace {

// Centres the window again once it is first on the screen. Before that, a window manager that
// reports the size of its frame only after mapping the window has given a frame of no size,
// so the client area, not the frame, stood in the middle.
class CentreWhenExposed : public QObject
{
public:
    CentreWhenExposed(QWidget *window, const QScreen *screen)
        : QObject(window), m_window(window), m_screen(screen)
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window && m_window->windowHandle() == watched &&
            m_window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            if (m_screen)
                centre(m_window, m_screen);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<const QScreen> m_screen;
};

} // namespace

bool centre(QWidget *window, const QScreen *screen)
{
    QRect frame = window->frameGeometry();
    const QPoint wanted = screen->availableGeometry().center();
    if (frame.center() == wanted)
        return false;
    frame.moveCenter(wanted);
    window->move(frame.topLeft());
    return true;
}

void centreOnScreen(QWidget *window, const QScreen *screen)
{
    if (!screen)
        return;
    centre(window, screen);
    if (window->windowHandle() && !window->windowHandle()->isExposed())
        new CentreWhenExposed(window, screen);
}

} // namespace WindowPlacement
