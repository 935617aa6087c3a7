// The bytes of a slot file, field by field, for a small app below 2.2 and
// from 2.2 on.
#include <ctime>
#include "apphost.h"
#include "slotreader.h"

namespace {

// Globals: one Number (frame 0 is not in the slot file).
const char* const general = "        decl Number\n        setf g:0, 5\n        end\n";

// Main: handlers at known places, then its variables, an event of each
// kind of owner, a sprite with a click slot, two values left on the stack,
// and the save.
const char* const mainsource =
    "        jmp start\n"
    ".byte 200, 201, 1\n"
    "h1:     end\n"
    ".byte 200, 201, 2\n"
    "h2:     end\n"
    "start:  decl Number\n"        // mod:0 = 7
    "        decl String\n"        // mod:1 = "ab"
    "        declref Number\n"     // mod:2, bound to mod:0
    "        decl Waiter\n"        // mod:3
    "        decl Probe\n"         // mod:4 = 6.5
    "        decl Sprite\n"        // mod:5
    "        decl Number\n"        // mod:6, takes what the stack gives back
    "        setf mod:0, 7\n"
    "        sets mod:1, \"ab\"\n"
    "        assign mod:2, mod:0\n"
    "        invokem mod:4, 2, 6.5\n"
    "        invokem mod:5, 0, 10, 20, 30, 40\n"
    "        invokem mod:5, 1, 3\n"
    "        invokem mod:5, 4, 0, h1, 8\n"
    "        invokef setevent, 3, h1, 0\n"
    "        invokef setdataevent, 30, h2, 1, 9\n"
    "        pushf 42\n"
    "        pushv mod:0\n"
    "        invokef save, 5\n"
    ".byte 200, 201, 3\n"
    "        pop mod:6\n"
    "        pop mod:6\n"
    "        pop mod:6\n"
    "        invokem mod:3, 1, 0\n"
    "        end\n";

class SlotFile : public ::testing::TestWithParam<double> {};

TEST_P(SlotFile, HoldsEverySectionInOrder) {
    const double version = GetParam();
    const bool newstyle = version >= 2.2;
    apphost app(newstyle ? "slotfile_22" : "slotfile_21", version);
    app.module("general", general);
    app.module("main", mainsource);
    uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_TRUE(app.start());
    uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    // The script went on after the save: it popped the three values.
    EXPECT_EQ(*app.p.stuck, nullptr);
    const uint32_t h1 = app.mark("main", 1) + 3, h2 = app.mark("main", 2) + 3, aftersave = app.mark("main", 3);
    const uint32_t generalsize = static_cast<uint32_t>(app.bytes("general.bin").size() - 12);

    std::vector<uint8_t> b = app.bytes("data005.dat");
    ASSERT_FALSE(b.empty());
    slotcursor c(b);

    uint32_t time = c.u32();
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
    EXPECT_EQ(c.u16(), 1);  // one frame after frame 0: main's

    // Modules: names inverted, with their frame.
    EXPECT_EQ(c.u16(), 2);
    EXPECT_EQ(c.u8(), 7);
    std::vector<uint8_t> name = c.bytes(7);
    for (uint8_t& ch : name) ch = static_cast<uint8_t>(~ch);
    EXPECT_EQ(std::string(name.begin(), name.end()), "general");
    EXPECT_EQ(c.u16(), 0);
    EXPECT_EQ(c.u8(), 4);
    EXPECT_EQ(c.bytes(4), (std::vector<uint8_t>{0x92, 0x9E, 0x96, 0x91}));
    EXPECT_EQ(c.u16(), 1);

    // Calls: general's (ended), then main's, at the instruction after save.
    EXPECT_EQ(c.u16(), 2);
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.u16(), 0);
    EXPECT_EQ(c.u32(), generalsize);
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.u16(), 1);
    EXPECT_EQ(c.u32(), aftersave);

    if (!newstyle) {
        EXPECT_EQ(c.u16(), 2);
        EXPECT_EQ(c.u16(), 3);
        EXPECT_EQ(c.u16(), 1);
        EXPECT_EQ(c.u32(), h1);
        EXPECT_EQ(c.u16(), 30);
        EXPECT_EQ(c.u16(), 1);
        EXPECT_EQ(c.u32(), h2);
    }

    // Main's variables: type number, reference flag, then the record.
    EXPECT_EQ(c.u32(), 7u);
    EXPECT_EQ(c.u16(), 0);  // Number 7
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.f32(), 7.0f);
    EXPECT_EQ(c.u16(), 1);  // String "ab": length, bytes inverted
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.u32(), 2u);
    EXPECT_EQ(c.bytes(2), (std::vector<uint8_t>{uint8_t(~'a'), uint8_t(~'b')}));
    EXPECT_EQ(c.u16(), 0);  // the reference: its referent's position
    EXPECT_EQ(c.i32(), 1);
    EXPECT_POSITION(c, 1, 0);
    EXPECT_EQ(c.u16(), 2);  // Waiter, idle: no awaited variable, no call
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.f32(), 0.0f);
    EXPECT_EQ(c.u16(), 65535);
    EXPECT_EQ(c.u16(), 65535);
    EXPECT_EQ(c.u16(), 3);  // Probe: value, busy
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.f32(), 6.5f);
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.u16(), 4);  // Sprite: x, y, width, height
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.i32(), 10);
    EXPECT_EQ(c.i32(), 20);
    EXPECT_EQ(c.i32(), 30);
    EXPECT_EQ(c.i32(), 40);
    EXPECT_EQ(c.u16(), 0);  // Number 0
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.f32(), 0.0f);

    // The stack, bottom first: the temporary 42, then the variable mod:0.
    EXPECT_EQ(c.u16(), 2);
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.u16(), 0);
    EXPECT_EQ(c.f32(), 42.0f);
    EXPECT_EQ(c.i32(), 2);
    EXPECT_POSITION(c, 1, 0);

    // The sprite's object record; below 2.2 with its four handler slots.
    EXPECT_EQ(c.u16(), 1);
    EXPECT_POSITION(c, 1, 5);
    if (!newstyle) {
        EXPECT_EQ(c.u16(), 1);  // left click: main, h1, the value 8 as a float, main's frame
        EXPECT_EQ(c.u32(), h1);
        EXPECT_EQ(c.i32(), floatbits(8.0f));
        EXPECT_EQ(c.u16(), 1);
        for (int slot = 1; slot < 4; ++slot) {
            EXPECT_EQ(c.u16(), 65535);
            EXPECT_EQ(c.u32(), 0u);
            EXPECT_EQ(c.i32(), 0);
            EXPECT_EQ(c.u16(), 65535);
        }
    }

    // The display list.
    EXPECT_EQ(c.u16(), 1);
    EXPECT_POSITION(c, 1, 5);
    EXPECT_EQ(c.i32(), 1);
    EXPECT_EQ(c.i32(), 3);

    if (newstyle) {
        // Events with their owner's name field and the owner's own bytes.
        std::vector<uint8_t> owner(256, 0);
        std::memcpy(owner.data(), "zbpBase.Dll", 11);
        EXPECT_EQ(c.u16(), 2);
        EXPECT_EQ(c.u16(), 3);
        EXPECT_EQ(c.u16(), 1);
        EXPECT_EQ(c.u32(), h1);
        EXPECT_EQ(c.i32(), 0);
        EXPECT_EQ(c.bytes(256), owner);
        EXPECT_EQ(c.u32(), 0u);  // the probe's record of an entry without data
        EXPECT_EQ(c.u16(), 30);
        EXPECT_EQ(c.u16(), 1);
        EXPECT_EQ(c.u32(), h2);
        EXPECT_EQ(c.i32(), 1);
        EXPECT_EQ(c.bytes(256), owner);
        EXPECT_EQ(c.u32(), 1u);
        EXPECT_EQ(c.i32(), 9);
        EXPECT_EQ(app.logof(logsave).size(), 2u);
    } else {
        EXPECT_TRUE(app.logof(logsave).empty());
    }
    EXPECT_TRUE(c.atend()) << "bytes left at " << c.at() << " of " << b.size();
}

INSTANTIATE_TEST_SUITE_P(Versions, SlotFile, ::testing::Values(2.1, 2.2));

TEST(SlotFile, AWaiterRecordNamesTheAwaitedVariableAndTheHeldCall) {
    apphost app("slotfile_waiter", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        decl Probe\n"
               "        decl Waiter\n"
               "        invokef setevent, 20, hsave, 0\n"
               "        invokem mod:1, 0, 100\n"
               "        invokem mod:0, 2, mod:1\n"  // waits for the probe
               "        end\n"
               "hsave:  invokem mod:2, 1, 6\n"     // the handler's call sleeps on the second waiter
               "        end\n");
    ASSERT_TRUE(app.start());
    app.fire(20, true);
    app.tick();
    app.fire(20, false);
    ASSERT_EQ(apphost::length(app.p.callstack), 3);
    ASSERT_EQ(app.p.save(0), 1);
    std::vector<uint8_t> b = app.bytes("data000.dat");
    slotcursor c(b);
    c.u32();
    EXPECT_EQ(c.u16(), 2);  // main's frame and the handler's
    EXPECT_EQ(c.u16(), 2);  // modules
    c.bytes(1 + 7 + 2 + 1 + 4 + 2);
    EXPECT_EQ(c.u16(), 3);  // calls
    c.bytes(3 * 10);
    EXPECT_EQ(c.u32(), 3u);  // main's variables
    EXPECT_EQ(c.u16(), 2);
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.f32(), 0.0f);
    EXPECT_POSITION(c, 1, 1);  // awaits the probe
    EXPECT_EQ(c.u16(), 1);     // holds main's call
    EXPECT_EQ(c.u16(), 3);
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.f32(), 0.0f);
    EXPECT_EQ(c.i32(), 99);  // the probe's busy count after one tick
    EXPECT_EQ(c.u16(), 2);
    EXPECT_EQ(c.i32(), 0);
    EXPECT_EQ(c.f32(), 6.0f);
    EXPECT_EQ(c.u16(), 65535);  // no awaited variable: no variable index
    EXPECT_EQ(c.u16(), 2);      // holds the handler's call
    EXPECT_EQ(c.u32(), 0u);     // the handler's frame has no variables
}

}  // namespace
