#include "vbcolor.h"

namespace VbColor {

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

} // namespace VbColor
