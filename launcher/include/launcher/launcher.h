// What the launcher's scenes share with the program that shows them: the
// program's name and the menu's title, and the scene kinds that the
// application object's initscene takes (the scenes switch through it).
#pragma once
#include <cstdint>

// The window name and class name of the program, and the title shown while
// no app runs.
inline constexpr const char* tavikname = "ソラン言語";
inline constexpr const char* menutitle = "ソラン言語  - メニュ～ -";

// Scene kinds of the application object's initscene.
enum : int32_t {
    scenelogo = 0,  // the maker's logo
    scenemenu = 1,  // the menu, or once the app named on the command line
    scenerun = 2,   // an app; data is its folder ending in a backslash
};
