// The displayable type "Sprite" of the probe plug-in: a stand-in for the
// displayable base (whose real code lives in the base plug-in), enough for
// hit tests, the display list, object records and save records.
#pragma once
#include "engine/image.h"
#include "engine/plugin.h"

class TestSprite : public Image {
public:
    static MethodDescriptor* methods;
    TestSprite() { typename_ = "Sprite"; }
    int callmethod(int index) override;
    // Record: x, y, width, height, each a 32-bit integer; width 0 when the
    // sprite was never placed.
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    // Gives the object its sprite (and its object record) at the first call,
    // then places a w x h texture at (x, y).
    void place(float x, float y, int w, int h);
};
