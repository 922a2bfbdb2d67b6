// Resource numbers shared by the resource script and the program. The icon
// group is named, not numbered: "MAIN".
#pragma once

#define IDB_BANNER 113 // the 256 x 48 title banner the window shows

#define NOTEFLIP_VERSION_BINARY 0, 9, 4, 0
#define NOTEFLIP_VERSION_TEXT "0.94"
