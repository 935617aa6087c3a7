// The first scene of the program: the maker's logo fades in on white, stays
// a while (a left click skips the rest once it is fully shown), and gives way
// to the menu.
#pragma once
#include <cstdint>
#include "jz3/app.h"

class jz3Sprite;

class LogoScene : public jz3DXGAppScene {
public:
    jz3Sprite* logo = nullptr;
    int32_t delay = 30;   // ticks before the fade starts
    int32_t hold = 240;   // ticks the full logo stays
    float level = 0.0f;   // blend level, 0 to 31

    LogoScene();
    ~LogoScene() override;
    int render() override;
    int renderinit() override;
};

// Texts of the launcher's scenes.
extern const char* const textspritefailed;
