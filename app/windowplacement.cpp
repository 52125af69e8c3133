#include "windowplacement.h"

#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

void centreOnScreen(QWidget *window, const QScreen *screen)
{
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace WindowPlacement
