// The plug-in owns no events: nothing is saved for them and nothing read.
#include "mouse/mouse.h"

PLUGIN_EXPORT int saveeventdata(plat::file*, EventEntry*) { return 1; }
PLUGIN_EXPORT int32_t loadeventdata(const uint8_t*, const uint8_t*, EventEntry*) { return 0; }
