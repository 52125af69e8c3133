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

// Holds the program's windows to their design under window managers that offer more than the
// windows' flags ask for (openbox, which ignores the Motif hints, offers to maximise the main
// window and to minimise dialogs): the main window, when it is maximised or made full screen,
// is put back to its own size; and a window of the program that is minimised while a modal
// window is up is shown again, with the modal window, since the program could not go on until
// it came back and a desktop without a task bar leaves no way back to it. Lasts as long as the
// main window.
void keepWindowsAsDesigned(QWidget *mainWindow);

} // namespace WindowPlacement
