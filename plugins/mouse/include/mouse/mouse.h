// The mouse plug-in's exports.
#pragma once
#include <cstdint>

#include "engine/export.h"

// Declares the cursor calls and event hooks with C linkage, so their names stay unmangled.
class EventEntry;
namespace plat {
class file;
}

extern "C" {
int setcursorpos();
int getcursorpos();
int saveeventdata(plat::file* f, EventEntry* entry);
int32_t loadeventdata(const uint8_t* p, const uint8_t* end, EventEntry* entry);
}
