// Event entries as plug-ins see them: the kinds the base plug-in checks and
// the exports through which an owner plug-in polls its entries and puts
// their data into save slots.
//
// Protocol of an owner plug-in (exports looked up by name):
//   checkevent (entry)         non-zero when the entry fired; the handler's
//                              arguments are then already on the argument
//                              stack.  Pushes nothing when it returns 0.
//   deleteeventdata (data)     frees a data block it allocated.
//   saveeventdata (file, entry)
//                              appends the entry's data to an open slot file;
//                              0 fails the save.
//   loadeventdata (p, end, entry)
//                              reads what saveeventdata wrote, starting at p
//                              and never reading at or past end, gives the
//                              entry its data block and returns the number of
//                              bytes used; a negative result (a short or
//                              malformed record) fails the restore.
#pragma once
#include <cstdint>
#include "engine/evententry.h"
#include "engine/plugin.h"

namespace plat {
class file;
}
struct jz3InputState;

// Kinds of the entries that the base plug-in owns.
enum EventKind : uint16_t {
    LeftPress = 0,
    RightPress = 1,
    DisplayModeChange = 2,
    KeyPress = 3,
    Reserved4 = 4,
    Direction = 5,
    Reserved6 = 6,
    ButtonPress = 7,
    SpriteLeftClick = 8,
    SpriteRightClick = 9,
    SpriteMouseOver = 10,
    SpriteMouseLeave = 11,
    LeftRelease = 12,
    RightRelease = 13,
};

using saveeventdataproc = int (*)(plat::file* f, EventEntry* entry);
using loadeventdataproc = int32_t (*)(const uint8_t* p, const uint8_t* end, EventEntry* entry);

// The owner's exports, or none.
checkeventproc findcheckevent(plat::module* owner);
saveeventdataproc findsaveeventdata(plat::module* owner);
loadeventdataproc findloadeventdata(plat::module* owner);

// The input rules of the key, direction and button events, shared by the
// old-style dispatch and the base plug-in's event checks.  Each gives the
// value that the handler gets, or -1 when nothing was pressed this tick.
// The first entry of the registered-key table (from 0) pressed this tick.
int pressedkey(const jz3InputState* in);
// The stick direction pressed this tick, tested in the order down, up,
// right, left: 3, 1, 2 or 0.
int presseddirection(const jz3InputState* in);
// The first of the 9 joystick buttons (from 0) pressed this tick.
int pressedbutton(const jz3InputState* in);
