// The small things that report what happened: the chain counter where a
// ball was set off, the points of a reveal, a cover or a bonus, and the hint
// mascot that floats to a part of the picture still covered.
#pragma once
#include <cstdint>

#include "jz3/listnode.h"
#include "jz3/sprite.h"

// "HIT" and a digit, rising and fading for 64 frames.
class HitCountPopup : public jz3Sprite, public jz3ListNode {
public:
    int32_t finished = 0;
    plat::rect digitrect{};
    jz3Sprite* digit = nullptr;
    int32_t fadeleft = 64;
    int32_t basey = 0;

    HitCountPopup() = default;
    ~HitCountPopup() override;
    void start(int n, int x, int y);
    void step();
    void renderinit() override { step(); }
    int draw(int front);
    HitCountPopup* nextpopup() const { return static_cast<HitCountPopup*>(next); }
};

// Kinds of score popups.
enum : int32_t {
    popuppoints = 0,
    popupfirsthalf = 1,
    popupcomplete = 2,
    popupefficiency = 3,
    popuptime = 4,
    popuplives = 5,
    popuplost = 6,
};

class ScorePopup : public jz3Sprite, public jz3ListNode {
public:
    int32_t finished = 0;
    int32_t kind = 0;
    int32_t life = 0;
    float dx = 0;
    float dy = 0;

    ScorePopup() = default;
    void setup(int kind, const char* fontpath, int value, int x, int y);
    void step();
    // The caption of a bonus kind; none for the other kinds.
    static const char* caption(int kind);
    void renderinit() override { step(); }
    ScorePopup* nextpopup() const { return static_cast<ScorePopup*>(next); }
};

class HintMascot : public jz3Sprite {
public:
    int32_t targetx = 48;  // 0 on an axis: no target on it
    int32_t targety = 24;
    plat::rect rect{0, 0, 32, 32};
    int32_t mx = 0;        // position without the bobbing
    int32_t my = 0;
    int32_t bob = 0;
    int32_t bobstep = -1;

    HintMascot() = default;
    void step();
    void renderinit() override { step(); }
    void sendto(int x, int y) {
        targetx = x;
        targety = y;
    }
};
