// The built-in dispatch of apps below version 2.2: handler slots on the
// displayable objects, presses, mouse over and leave, keys, stick
// directions and joystick buttons; at most one handler per tick.
#include "apphost.h"
#include "engine/events.h"
#include "engine/image.h"

namespace {

// The last lines of a main body. They call method 1, msleep, on mod:0, so the body must declare
// its Waiter first; the module is then still there when the ticks follow.
const char* const waitforever = "        invokem mod:0, 1, 0\n        end\n";

// A handler that pops the value it is given and traces it.
std::string valuehandler(const std::string& label) {
    return label + ":  decl Number\n        pop 0:0\n        invokef trace, 0:0\n        end\n";
}
// A press handler: pops y, then x, and traces x then y.
std::string presshandler(const std::string& label) {
    // The last value pushed comes off first, so y is popped into 0:1 before x goes into 0:0. A
    // press at 30,40 is traced as 30 and then 40.
    return label +
           ":  decl Number\n        decl Number\n        pop 0:1\n        pop 0:0\n"
           "        invokef trace, 0:0\n        invokef trace, 0:1\n        end\n";
}

TEST(ClassicPick, LeftClickGoesToThePickedSprite) {
    struct pickcase {
        int param1, param2, picked;
    };
    // The number given to mshow decides: 1 against 0 picks the sprite with 1, whichever it is. On
    // a tie, 0,0 or 1,1, the second sprite wins.
    for (pickcase c : {pickcase{1, 0, 1}, pickcase{0, 1, 2}, pickcase{1, 1, 2}, pickcase{0, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << c.param1 << "," << c.param2);
        apphost app("classic_pick_" + std::to_string(c.param1) + std::to_string(c.param2), 2.1);
        // Both sprites get a click handler with their own number as its value, so the trace names
        // the one picked. A press entry is set too, and would trace 70 and 70 if no sprite took
        // the click.
        app.module("main", "        decl Waiter\n        decl Sprite\n        decl Sprite\n"
                           "        invokem mod:1, 0, 0, 0, 100, 100\n"
                           "        invokem mod:2, 0, 50, 50, 100, 100\n"
                           "        invokem mod:1, 4, 0, hclick, 1\n"
                           "        invokem mod:2, 4, 0, hclick, 2\n"
                           "        invokef setevent, 0, hpress, 0\n"
                           "        invokem mod:1, 1, " +
                               std::to_string(c.param1) + "\n        invokem mod:2, 1, " +
                               std::to_string(c.param2) + "\n" + waitforever + valuehandler("hclick") +
                               presshandler("hpress"));
        ASSERT_TRUE(app.start());
        app.input.mousex = app.input.mousey = 70;
        app.input.lbutton = BUTTON_PRESSED;
        app.clearlog();
        app.tick();
        EXPECT_EQ(app.traces(), std::vector<int>{c.picked});
        EXPECT_EQ(app.input.lbutton, BUTTON_HELD);
        EXPECT_EQ(app.input.rbutton, BUTTON_HELD);
        // Old-style ticks never touch the new-style hover records.
        EXPECT_EQ(app.p.hover, nullptr);
    }
}

TEST(ClassicPress, AClickElsewhereGoesToThePressEntry) {
    apphost app("classic_press", 2.1);
    // Slot 1 is the right click. Slot 0, the left click, stays empty, so a left press on the
    // sprite has to fall through to press entry 0.
    app.module("main", "        decl Waiter\n        decl Sprite\n"
                       "        invokem mod:1, 0, 0, 0, 100, 100\n"
                       "        invokem mod:1, 1, 0\n"
                       "        invokem mod:1, 4, 1, hclick, 5\n"  // right click only
                       "        invokef setevent, 0, hpress, 0\n"
                       "        invokef setevent, 1, hpress, 0\n" +
                           std::string(waitforever) + valuehandler("hclick") + presshandler("hpress"));
    ASSERT_TRUE(app.start());
    // Left press on the sprite, which has no left-click slot: the entry.
    app.input.mousex = 30;
    app.input.mousey = 40;
    app.input.lbutton = BUTTON_PRESSED;
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{30, 40}));
    EXPECT_EQ(app.input.lbutton, BUTTON_HELD);
    // Right press on it: the slot.
    app.input.rbutton = BUTTON_PRESSED;
    // The left button is held since the tick before and no longer counts as a press, so just the
    // right one is dispatched.
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), std::vector<int>{5});
    // Right press off it: the entry.
    app.input.mousex = 300;
    app.input.rbutton = BUTTON_PRESSED;
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{300, 40}));
    EXPECT_EQ(app.input.rbutton, BUTTON_HELD);
}

TEST(ClassicOver, OnlyMovesAcrossAndDownRunTheOverHandlerAgain) {
    apphost app("classic_over", 2.1);
    app.module("main", "        decl Waiter\n        decl Sprite\n"
                       "        invokem mod:1, 0, 0, 0, 100, 100\n"
                       "        invokem mod:1, 1, 0\n"
                       "        invokem mod:1, 4, 2, hover, 1\n"
                       "        invokem mod:1, 4, 3, hleave, 9\n" +
                           std::string(waitforever) + valuehandler("hover") + valuehandler("hleave"));
    ASSERT_TRUE(app.start());
    struct step {
        int x, y;
        std::vector<int> traced;
    };
    // The over handler runs again just when both x and y differ from where it last ran, not from
    // the last tick. After the run at 10,10 the mouse goes from 12,10 to 10,14: both changed since
    // the tick before, but x is 10 again, so nothing runs. 13,15 differs in both.
    const step steps[] = {
        {10, 10, {1}},   // comes onto the sprite
        {12, 10, {}},    // across only
        {10, 14, {}},    // down only (x back at the last run's x)
        {10, 10, {}},    // standing still
        {13, 15, {1}},   // across and down
        {200, 200, {9}}, // off it: the leave handler
        {200, 200, {}},
        {10, 10, {1}},   // back on
    };
    for (const step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        app.input.mousex = s.x;
        app.input.mousey = s.y;
        app.clearlog();
        app.tick();
        EXPECT_EQ(app.traces(), s.traced);
    }
}

TEST(ClassicKeys, TheFirstPressedKeyWins) {
    apphost app("classic_keys", 2.1);
    app.module("main", "        decl Waiter\n        invokef setevent, 3, hkey, 0\n" + std::string(waitforever) +
                           valuehandler("hkey"));
    ASSERT_TRUE(app.start());
    // 9 is set before 5 to show that the lowest key number wins and not the order of setting. Key
    // 2 is lower still, but held, so it is passed over.
    app.keys[9].state = BUTTON_PRESSED;
    app.keys[5].state = BUTTON_PRESSED;
    app.keys[2].state = BUTTON_HELD;
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), std::vector<int>{5});
    EXPECT_EQ(app.keys[5].state, BUTTON_PRESSED);  // the engine leaves the states alone
}

TEST(ClassicDirection, DownUpRightLeftInThatOrder) {
    struct dircase {
        bool down, up, right, left;
        std::vector<int> traced;
    };
    // The numbers are 0 left, 1 up, 2 right and 3 down. With two pressed at once the order of the
    // checks decides: down and left give 3, right and left give 2.
    const dircase cases[] = {
        {true, false, false, true, {3}}, {false, true, true, false, {1}}, {false, false, true, true, {2}},
        {false, false, false, true, {0}}, {false, false, false, false, {}},
    };
    apphost app("classic_direction", 2.1);
    app.module("main", "        decl Waiter\n        invokef setevent, 5, hdir, 0\n" + std::string(waitforever) +
                           valuehandler("hdir"));
    ASSERT_TRUE(app.start());
    for (const dircase& c : cases) {
        app.input.joydown = c.down ? BUTTON_PRESSED : BUTTON_UP;
        app.input.joyup = c.up ? BUTTON_PRESSED : BUTTON_UP;
        // When not pressed, right is held and not up, so these cases also show that a held
        // direction starts nothing.
        app.input.joyright = c.right ? BUTTON_PRESSED : BUTTON_HELD;
        app.input.joyleft = c.left ? BUTTON_PRESSED : BUTTON_UP;
        app.clearlog();
        app.tick();
        EXPECT_EQ(app.traces(), c.traced);
    }
}

TEST(ClassicButtons, TheFirstPressedButtonWins) {
    apphost app("classic_buttons", 2.1);
    app.module("main", "        decl Waiter\n        invokef setevent, 7, hbutton, 0\n" + std::string(waitforever) +
                           valuehandler("hbutton"));
    ASSERT_TRUE(app.start());
    app.input.joybutton[4] = BUTTON_PRESSED;
    app.input.joybutton[2] = BUTTON_PRESSED;
    // Button 0 is the lowest but released, not pressed, so button 2 is the first that counts.
    app.input.joybutton[0] = BUTTON_RELEASED;
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), std::vector<int>{2});
}

TEST(ClassicOrder, OneHandlerPerTick) {
    apphost app("classic_order", 2.1);
    app.module("main",
               "        decl Waiter\n"
               "        invokef setevent, 3, hkey, 0\n"
               "        invokef setevent, 7, hkey, 0\n"
               "        invokef setevent, 0, hpress, 0\n" +
                   std::string(waitforever) + valuehandler("hkey") + presshandler("hpress"));
    ASSERT_TRUE(app.start());
    app.input.mousex = 1;
    app.input.mousey = 2;
    app.input.lbutton = BUTTON_PRESSED;
    app.keys[7].state = BUTTON_PRESSED;
    app.input.joybutton[3] = BUTTON_PRESSED;
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{1, 2}));
    app.clearlog();
    app.tick();  // the press is held now: the key
    EXPECT_EQ(app.traces(), std::vector<int>{7});
    // The engine does not change key states, so without this key 7 would win again and the button
    // would not get its turn.
    app.keys[7].state = BUTTON_HELD;
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), std::vector<int>{3});
}

TEST(ClassicSlots, ASlotFromAFrameBeforeALockDoesNotRun) {
    apphost app("classic_locked", 2.1);
    app.module("main", "        decl Waiter\n        decl Sprite\n"
                       "        invokem mod:1, 0, 0, 0, 100, 100\n"
                       "        invokem mod:1, 1, 0\n"
                       "        invokem mod:1, 4, 0, hclick, 4\n"
                       "        invokef setevent, 0, hpress, 0\n" +
                           std::string(waitforever) + valuehandler("hclick") + presshandler("hpress"));
    ASSERT_TRUE(app.start());
    // The lock falls on a frame after main's, which the sprite's handler belongs to, so the slot
    // is passed over and the click goes to the press entry: the traces are 10 and 10, not 4.
    app.p.pushframe();
    app.p.lockframe();
    app.input.mousex = app.input.mousey = 10;
    app.input.lbutton = BUTTON_PRESSED;
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{10, 10}));
}

TEST(ClassicSlots, ADroppedModuleLeavesNoSlotBehind) {
    apphost app("classic_dropped", 2.1);
    app.module("main", "        decl Waiter\n        decl Sprite\n"
                       "        invokem mod:1, 0, 0, 0, 100, 100\n"
                       "        invokem mod:1, 1, 0\n" +
                           std::string(waitforever));
    // sub puts its own label s1 into the left-click slot of main's sprite, so the slot names code
    // that goes away with sub. The Waiter call then keeps sub from running on to its end.
    app.module("sub", "        invokem main:1, 4, 0, s1, 3\n        decl Waiter\n        invokem 0:0, 1, 0\n"
                      "        end\n" +
                          valuehandler("s1"));
    ASSERT_TRUE(app.start());
    VariableFrame* mainframe = app.p.currentframe();
    CallFrame* c = app.p.pushmodule("sub");
    ASSERT_NE(c, nullptr);
    ModuleRecord* sub = c->module;
    ASSERT_EQ(sub->run(), 1);
    // Frame 0 holds general's globals, so main's variables are in frame 1; variable 1 is the
    // Sprite, after the Waiter.
    ObjectRecord* r = app.p.findobject(static_cast<Image*>(app.p.variable(1, 1)));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->slots[slotleftclick].module, sub);
    ASSERT_EQ(app.p.unloadmodule(c, mainframe), 1);
    app.tick();  // sub is deleted here
    // The record belongs to main's sprite and outlives sub, so the slot has to be cleared when sub
    // is deleted.
    EXPECT_EQ(r->slots[slotleftclick].module, nullptr);
    // A click now runs nothing (and touches no freed code).
    app.input.mousex = app.input.mousey = 10;
    app.input.lbutton = BUTTON_PRESSED;
    app.clearlog();
    app.tick();
    EXPECT_TRUE(app.traces().empty());
    // No handler took the press, so the button is not turned to held.
    EXPECT_EQ(app.input.lbutton, BUTTON_PRESSED);
}

}  // namespace
