// Resource numbers shared by the resource script and the program. The icon
// group is named, not numbered: "MAIN".
#pragma once

#define IDB_BANNER 113 // the 256 x 48 title banner the window shows

// NOTEFLIP_VERSION_TEXT and NOTEFLIP_VERSION_BINARY, from the build.
#include "noteflip_version.h"
