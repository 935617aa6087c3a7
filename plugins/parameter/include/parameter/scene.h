// The scene panel: a notice (festival or contest) that slides in over the
// calendar and slides out again when its bar is clicked.
#pragma once
#include <cstdint>

#include "parameter/panelsprite.h"
#include "parameter/slide.h"

class CHSObject;

class CScene {
public:
    panelslide slide;
    spriteptr notice, highlight, tooltip;
    int32_t kind = 0;  // 1 contest, 0 festival
    int32_t active = 0;
    int32_t shown = 0;  // fully in, until fully out
    mousestate mouse;
    int32_t hover = -1, prevhover = -1, hovercount = 0;
    CHSObject* owner = nullptr;

    CScene() = default;
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    int open(int32_t kind);
    void update();
    int draw(int param);
    void release();
};
