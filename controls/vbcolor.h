#pragma once

#include <QColor>
#include <QPalette>

// Colours are written in the windows' design notation: &H00BBGGRR& for a fixed colour (red in
// the low byte) and &H800000nn& for the system colour with index nn, which is taken from the
// widget's palette so that it follows the desktop's colour scheme.
namespace VbColor {

constexpr quint32 systemFlag = 0x80000000u;

// A fixed colour &H00BBGGRR&.
inline QColor fixed(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The palette role that stands for a system colour index.
QPalette::ColorRole systemRole(int index);

// Any colour number: fixed, or a system colour resolved against the palette.
QColor resolve(quint32 value, const QPalette &palette);

} // namespace VbColor
