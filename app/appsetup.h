#pragma once

#include <QFont>

class QApplication;

// What every start of the program sets up before the first window opens: Qt's own Arabic
// translation for the standard dialogs and message boxes, the fonts that stand in for the
// design's font names, the default window font and the program's icon.
namespace AppSetup {

// The family that serves wherever the windows name "MS Sans Serif": a font with Arabic script.
QString uiFontFamily();
// The Arabic display font of the about window's shadowed labels.
QString displayFontFamily();

// A font as the windows name it: a family at a point size, regular weight.
QFont designFont(const QString &family, qreal pointSize);

void apply(QApplication &app);

// The folder the program starts in: the working folder it was started in, unless that is the
// program's own folder (where a Start-menu shortcut, the installer or a double click on the
// program starts it); then the user's Music folder, or the user's own folder where there is none.
QString startFolder();

// Chooses what Qt draws text with, before the QApplication is made. On Windows that is
// DirectWrite for every font: Qt's GDI font engine fails on fonts it cannot read (a colour emoji
// font made of bitmaps), and its search for a character's fallback font may reach any font the
// system has. Nothing is changed where the platform was chosen with settings of its own.
void chooseFontEngine();

} // namespace AppSetup
