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

// A font as the windows name it: a family at a point size, regular weight. A family that the
// system lacks and that has a family put in its place (such as "MS Sans Serif") comes as that
// family.
QFont designFont(const QString &family, qreal pointSize);

void apply(QApplication &app);

} // namespace AppSetup
