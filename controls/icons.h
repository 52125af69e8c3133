#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QStyle>

class QWidget;

// The style's standard icons, each asked of the style once in the program's life. The style
// makes a new icon on every call, and with an icon theme (the desktop's, or Qt's fallback
// "hicolor") it first searches the theme's folders for it, again on every call where the theme
// has none. A list that shows one per row, a box and a button share the icons made here.
namespace Icons {

// The application style's icon of `kind`, made at the first call.
QIcon standard(QStyle::StandardPixmap kind);

// The picture a message box shows for `icon`, at the size and pixel ratio QMessageBox draws
// it in for `box`, drawn once for each of them; null for QMessageBox::NoIcon.
QPixmap messageBox(QMessageBox::Icon icon, const QWidget *box);

// Makes the icons the windows, dialogs and boxes show, one a turn of the event loop, starting
// a little after it is called: once the program has started, no box or dialog waits for them.
void prepareLater();

} // namespace Icons
