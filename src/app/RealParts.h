#pragma once

#include "main_window/frmMain.h"

namespace qon {

// The program's own controls, dialogs and message boxes for the main window, with every back
// end of this build behind the capture control.
frmMain::Parts realParts();

} // namespace qon
