#pragma once

#include "model/vxGraphics.h"

#include <QString>

// The file the preset commands write their package to. A file named in the settings
// ("presets_file") that exists is answered as it is; its package was read at start-up. Otherwise
// a save dialog for "*.prstx" files asks for one; the choice is remembered and read into a new
// package that replaces `package` (a file that does not exist yet gives an empty package). The
// empty string when the dialog is cancelled, with no setting changed.
QString choosePresetsFile(vxGraphics &package);
