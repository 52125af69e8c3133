#pragma once

#include <QRect>
#include <QString>

class QScreen;
class QWidget;

// What the three windows share in placing themselves and their controls.
namespace WindowPlacement {

// Names a control and puts it at its place in its container.
template <typename Widget> Widget *place(Widget *widget, const QString &name, const QRect &rect)
{
    widget->setObjectName(name);
    widget->setGeometry(rect);
    return widget;
}

// Moves a window so that its frame stands in the middle of the screen's free area; called
// as the window is shown, it centres the window once more when it is first on the screen, by
// its frame as the window manager has drawn it.
void centreOnScreen(QWidget *window, const QScreen *screen);

// Moves the window's frame to the middle of the screen's free area at once; false when it
// stands there already.
bool centre(QWidget *window, const QScreen *screen);

} // namespace WindowPlacement
