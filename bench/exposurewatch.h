#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

// Quits the application once `widget`'s window has been exposed and that first expose has been
// handled, which is when the window has painted itself: the moment a user sees it.
class ExposureWatch : public QObject
{
public:
    explicit ExposureWatch(QWidget *widget) : QObject(widget)
    {
        QWindow *window = widget->windowHandle();
        if (!window)
            qFatal("The window has no platform window; show it first.");
        if (window->isExposed())
            quitSoon();
        else
            window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            quitSoon();
        }
        return false;
    }

private:
    // Queued, so the expose event is handled (the window painted) before the loop ends.
    static void quitSoon()
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }
};
