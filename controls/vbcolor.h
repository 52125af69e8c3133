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

// The contrast ratio of two colours as the accessibility guidelines define it, from 1 (the same
// lightness) to 21 (black and white).
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast at which a text reads well on its ground: the guidelines' 4.5:1.
inline constexpr double leastTextContrast = 4.5;

// A ground and the text drawn on it.
struct ColourPair
{
    QColor ground;
    QColor text;
};

// The pair itself when it reads well. Some schemes give a pair by meaning that does not (one
// whose shadow colour is light, under a light highlighted text): then the scheme's darkest and
// lightest colours stand in, the darker of the pair taking the darkest, or black and white if
// even those are too close.
ColourPair readable(const ColourPair &pair, const QPalette &scheme);

// The ground and the text given as colour numbers, resolved against the palette, made readable.
ColourPair readable(quint32 ground, quint32 text, const QPalette &palette);

// Whether light text reads better than dark text on the colour: a dark scheme's ground.
bool isDark(const QColor &ground);

// A colour drawn on a ground that is kept (a caption's face, an option's circle), at least
// 4.5:1 from it: the colour itself when it reads, or else its own hue made lighter on a dark
// ground and darker on a light one, no further than it needs to read.
QColor readableOn(const QColor &colour, const QColor &ground);

} // namespace VbColor
