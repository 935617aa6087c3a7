// A one-line text entry field: a sprite that shows the text typed so far in
// its font on a white background, blinks a caret after the text while it has
// the keyboard focus, and places the input method's composition at the caret
// so that Japanese text can be composed in place.  Characters arrive through
// onchar as CP932 bytes (a double-byte character as two calls, lead byte
// first), from the WM_CHAR messages the application forwards to the sprite
// with the focus.
#pragma once
#include "jz3/api.h"
#include "jz3/sprite.h"
#include "platform/ime.h"

class JZ3_API jz3DXGEdit : public jz3Sprite {
public:
    char* text;                         // owned, NUL-terminated CP932 bytes; readable by other deliverables
    plat::himc himc = nullptr;          // input context, made by create
    plat::compositionform compform;     // composition placement: CFS_POINT at the caret
    int capacity;                       // text buffer size in bytes; 256, growing by 256
    int caretcount;                     // blink counter, 0 to 30
    int caretstep;                      // +1 or -1
    int caretx;                         // caret x inside the sprite: text width + 1, or 1 when empty

    jz3DXGEdit();
    // Caret blink step, once per tick (the owner calls it).
    void renderinit() override;
    ~jz3DXGEdit() override;
    int create(const char* name, int width, int height, int colorkey, int share) override;
    // The caret while focused, then the sprite itself.
    int render(const plat::rect* srcrect, int front) override;
    void onchar(int ch) override;
    void setactive(int flag) override;

private:
    int drawtext();
    void setcomposform();
};
