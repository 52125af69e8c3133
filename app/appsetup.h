#pragma once

#include <QFont>
#include <QPalette>

class QApplication;
class QWidget;

// What every start of the program sets up before the first window opens: Qt's own Arabic
// translation for the standard dialogs and message boxes, the fonts that stand in for the
// design's font names, the default window font and the program's icon; on Unix, a limit on
// the size of written files makes a write fail rather than end the program.
namespace AppSetup {

// The family that serves wherever the windows name "MS Sans Serif": a font with Arabic script.
QString uiFontFamily();
// The Arabic display font of the about window's shadowed labels.
QString displayFontFamily();

// A font as the windows name it: a family at a point size, regular weight, no italic, underline
// or strike-through. A family that the system lacks and that has a family put in its place (such
// as "MS Sans Serif") comes as that family.
QFont designFont(const QString &family, qreal pointSize);

// Gives the window the font it was designed with as its own ("MS Sans Serif" 8.25 pt, the
// windows' default), so that each of its controls takes it, or the font set on the control,
// whatever a desktop theme sets as the program's font or as a kind of control's (qt6ct sets
// its font for all of them, after the program has set its own).
void useDesignFont(QWidget *window);

void apply(QApplication &app);

// The style the windows are drawn with under a colour scheme: empty for the platform's own, or
// "Fusion" where the scheme is dark (a ground darker than the text drawn on it, in the windows,
// the boxes or the buttons). Windows' themed style draws its buttons and boxes light whatever
// the scheme, under the scheme's light text; Fusion draws them in the scheme's own colours.
QString styleFor(const QPalette &scheme);

// Whether the program was started in its own folder (where a Start-menu shortcut, the installer
// or a double click on the program starts it), which holds only the program and its libraries.
// Compared as text: nothing here asks the disk.
bool startsInOwnFolder();

// The folder the program starts in: the working folder it was started in, unless that is the
// program's own folder; then the user's Music folder, or the user's own folder where there is
// none. Looking for the Music folder asks the disk, which may not answer (a folder redirected to
// a share that has gone): called off the UI thread.
QString startFolder();

// Chooses what Qt draws text with, before the QApplication is made. On Windows that is
// DirectWrite for every font: Qt's GDI font engine fails on fonts it cannot read (a colour emoji
// font made of bitmaps), and its search for a character's fallback font may reach any font the
// system has. Nothing is changed where the platform was chosen with settings of its own.
void chooseFontEngine();

} // namespace AppSetup
