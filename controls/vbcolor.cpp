#include "vbcolor.h"

#include <algorithm>
#include <cmath>

namespace VbColor {

namespace {

// Relative luminance, from 0 (black) to 1 (white).
double luminance(const QColor &colour)
{
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

} // namespace

QPalette::ColorRole systemRole(int index)
{
    // Each system colour by the role of the same meaning, so that the windows follow a light
    // or a dark colour scheme alike.
    switch (index) {
    case 0:  // scroll bar
    case 4:  // menu
    case 10: // active border
    case 11: // inactive border
    case 15: // button face
        return QPalette::Button;
    case 5: // window background
        return QPalette::Base;
    case 6:  // window frame: the darkest line around a window, black in the standard scheme
    case 21: // dark shadow of three-dimensional elements
        return QPalette::Shadow;
    case 7: // menu text
        return QPalette::WindowText;
    case 8: // window text
        return QPalette::Text;
    case 2:  // active title bar
    case 13: // highlight
        return QPalette::Highlight;
    case 9:  // title bar text
    case 14: // highlighted text
        return QPalette::HighlightedText;
    case 12: // application workspace
    case 16: // button shadow
        return QPalette::Dark;
    case 17: // disabled text
        return QPalette::PlaceholderText;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 22: // light of three-dimensional elements
        return QPalette::Midlight;
    case 23: // tool tip text
        return QPalette::ToolTipText;
    case 24: // tool tip background
        return QPalette::ToolTipBase;
    default: // desktop, inactive title bar and its text
        return QPalette::Window;
    }
}

QColor resolve(quint32 value, const QPalette &palette)
{
    if (value & systemFlag)
        return palette.color(systemRole(int(value & 0xFF)));
    return fixed(value);
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ColourPair readable(const ColourPair &pair, const QPalette &scheme)
{
    if (contrastRatio(pair.ground, pair.text) >= leastTextContrast)
        return pair;
    // The scheme's own colours, those it draws with as they are (not the see-through ones).
    QColor darkest = pair.ground;
    QColor lightest = pair.ground;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (role == QPalette::NoRole)
            continue;
        const QColor colour = scheme.color(QPalette::Active, QPalette::ColorRole(role));
        if (colour.alpha() != 255)
            continue;
        if (luminance(colour) < luminance(darkest))
            darkest = colour;
        if (luminance(colour) > luminance(lightest))
            lightest = colour;
    }
    if (contrastRatio(darkest, lightest) < leastTextContrast) {
        darkest = Qt::black;
        lightest = Qt::white;
    }
    if (luminance(pair.ground) <= luminance(pair.text))
        return {darkest, lightest};
    return {lightest, darkest};
}

ColourPair readable(quint32 ground, quint32 text, const QPalette &palette)
{
    return readable(ColourPair{resolve(ground, palette), resolve(text, palette)}, palette);
}

bool isDark(const QColor &ground)
{
    return contrastRatio(ground, Qt::white) > contrastRatio(ground, Qt::black);
}

QColor readableOn(const QColor &colour, const QColor &ground)
{
    if (contrastRatio(colour, ground) >= leastTextContrast)
        return colour;
    // Lightness moves one step at a time towards the end that reads on the ground; white and
    // black read on every ground at least about 4.5:1 from one of them.
    const bool lighter = isDark(ground);
    float hue = 0, saturation = 0, lightness = 0, alpha = 1;
    colour.toHsl().getHslF(&hue, &saturation, &lightness, &alpha);
    QColor moved = colour;
    for (int step = 0; step < 256 && contrastRatio(moved, ground) < leastTextContrast; ++step) {
        lightness = std::clamp(lightness + (lighter ? 1.0F : -1.0F) / 255, 0.0F, 1.0F);
        moved = QColor::fromHslF(hue, saturation, lightness, alpha).toRgb();
    }
    return moved;
}

} // namespace VbColor
