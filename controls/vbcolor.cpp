#include "vbcolor.h"

namespace VbColor {

QPalette::ColorRole systemRole(int index)
{
    switch (index) {
    case 0: // scroll bar
        return QPalette::Button;
    case 5: // window background
        return QPalette::Base;
    case 6: // window frame: black in the standard scheme, like the window text (Qt's Shadow
            // role is a mid grey there)
        return QPalette::WindowText;
    case 8: // window text
        return QPalette::Text;
    case 13: // highlight
        return QPalette::Highlight;
    case 14: // highlighted text
        return QPalette::HighlightedText;
    case 15: // button face
        return QPalette::Button;
    case 18: // button text
        return QPalette::ButtonText;
    default:
        return QPalette::Window;
    }
}

QColor resolve(quint32 value, const QPalette &palette)
{
    if (value & systemFlag)
        return palette.color(systemRole(int(value & 0xFF)));
    return fixed(value);
}

} // namespace VbColor
