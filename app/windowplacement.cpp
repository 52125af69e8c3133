#include "windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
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

// Watches the state changes of every window of the program; each is undone from the event
// loop, once the change that the window system reported has been taken in.
class DesignedStateKeeper : public QObject
{
public:
    explicit DesignedStateKeeper(QWidget *mainWindow) : QObject(mainWindow), m_main(mainWindow)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow())
            return false;
        const Qt::WindowStates state = window->windowState();
        if (window == m_main && (state & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            QTimer::singleShot(0, this, [this] {
                m_main->setWindowState(m_main->windowState() &
                                       ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            });
        } else if ((state & Qt::WindowMinimized) && QApplication::activeModalWidget()) {
            QTimer::singleShot(0, this, &DesignedStateKeeper::showAgain);
        }
        return false;
    }

private:
    // Every window of the program that is minimised, the main window and the modal ones above
    // it, as it was before; the innermost modal window active, to go on with.
    void showAgain()
    {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->isVisible() && window->isMinimized())
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        }
        // Activated, the window manager raises it too.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->activateWindow();
    }

    QWidget *m_main;
};

} // namespace

void keepWindowsAsDesigned(QWidget *mainWindow)
{
    new DesignedStateKeeper(mainWindow);
}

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
