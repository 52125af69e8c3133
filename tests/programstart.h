#pragma once

#include "appsetup.h"

// What the program's start does before its QApplication is made, done here before the test's
// own is made: the choice of the font engine that the windows draw with.
namespace ProgramStart {

inline const bool fontEngineChosen = (AppSetup::chooseFontEngine(), true);

} // namespace ProgramStart
