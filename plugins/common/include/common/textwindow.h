// The text window: a sprite that shows a background and types text into a
// text layer of its own a little at a time (a fractional number of bytes per
// tick, a double-byte character always whole), wrapping at line feeds and at
// the right margin, drawing ruby over a run of base text once the run is
// typed, and keeping rectangles around the characters typed while a
// reference region is open.  The message window draws through it; the
// mini-game's tutorial compiles the same code in.
//
// Text is CP932: a byte in the lead ranges 0x81-0x9F or 0xE0-0xFC starts a
// double-byte character with the byte after it (a lead byte with nothing
// after it is a character on its own); every other byte is a one-byte
// character, and byte 10 is a line break.
#pragma once
#include <cstdint>

#include "jz3/font.h"
#include "jz3/listnode.h"
#include "jz3/sprite.h"

// One rectangle of a reference region, in text-layer pixels, every edge
// inclusive.  A region that runs over several lines is a chain of records
// with the same id and flags, one per line, next to each other in the list.
class RefRegion : public jz3ListNode {
public:
    uint32_t id = 0;       // the region's id (the handler of its event)
    uint16_t flags = 0;    // bit 0: no click, bit 1: no mouse-over, bit 2: no leave; 7: ignored
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t closed = 0;   // 1 once the region stops growing
    int32_t lastx = -1;    // the mouse position last reported inside
    int32_t lasty = -1;
    uint32_t hover = 0;    // 1 while the mouse is inside

    RefRegion() = default;
    RefRegion(uint32_t id, uint16_t flags, int32_t x, int32_t y)
        : id(id), flags(flags), left(x), top(y), right(x), bottom(y) {}
    ~RefRegion() override;
};

// The ruby of a run of base text that is being typed.
struct RubyRun {
    char* text = nullptr;  // owned
    int32_t x = 0;         // where the base text starts
    int32_t y = 0;
    int32_t width = 0;     // advances of the base text typed so far

    ~RubyRun();
};

class TextWindowSprite : public jz3Sprite {
public:
    jz3Sprite* textlayer = nullptr;  // owned; made by create and loadfile
    jz3Font* font = nullptr;         // owned; none: the default font
    jz3Font* rubyfont = nullptr;     // owned; none: the default font
    int32_t marginx = 8;
    int32_t marginy = 8;
    int32_t right = 0;               // right limit of the text: width - marginx
    char* text = nullptr;            // owned; the text being typed, none when finished
    double drawn = 0;                // bytes of the text drawn
    double target = 0;               // the position typed up to
    float speed = 0.5f;              // bytes added to the target per tick
    int32_t charspace = 0;           // extra pixels after each character
    int32_t linespace = 0;           // extra pixels between lines
    int32_t cursorx = 8;             // where the next character goes
    int32_t cursory = 8;
    RubyRun* ruby = nullptr;         // owned; the open ruby run
    RefRegion* refs = nullptr;       // owned; in the order opened
    // 1: the file form of setfont keeps the name in fontfile (the message
    // window saves it); 0: no name is kept (the mini-game's window).
    int32_t keepfontfile = 1;

    TextWindowSprite() = default;
    ~TextWindowSprite() override;

    // A background of w x h filled with 64, 64, 64, translucent at alpha
    // 16, and a text layer "<name>_TEXT" of the same size at the same place.
    // The colour-key argument is not used.  0 when the background or the
    // layer could not be made.
    int create(const char* name, int width, int height, int colorkey, int share) override;
    // The background from an image file (a full path), and a new text
    // layer of its size.  A file that cannot be read keeps the background
    // and layer the window had and gives 0.
    int loadfile(const char* file, int colorkey, int share);
    // The background, then the text layer over it; 1 when both were queued.
    // The caller's source rectangle is not used.
    int render(const plat::rect* srcrect, int front) override;
    void setposition(float x, float y) override;
    // The text font from an FNT file (an empty name: the default font).
    void setfont(const char* file) override;
    using jz3Sprite::setfont;
    void setrubyfont(const char* file);
    void setspacing(int32_t charspace, int32_t linespace);
    // Starts typing a copy of text; with clear set the window is emptied
    // first, else the text goes on where the last one stopped.
    void settext(const char* text, int clear);
    // Starts typing base text with ruby over it (an open run is replaced).
    void setruby(const char* base, const char* rubytext);
    void setspeed(float speed);
    // Empties the text layer, resets the cursor and drops the regions; an
    // open ruby run stays.
    void cleartext();
    int isfinished() const { return text ? 0 : 1; }
    // Types the rest of the text at once.
    void showall();
    // Types what lies between drawn and target.
    void drawtext();
    // Finishes a text that nobody will see typed (a later text clears the
    // window first): nothing is drawn, and the window is left as typing it
    // to its end would leave it for what follows: no text, no open ruby
    // run, the layer holding the font the last character or ruby was drawn
    // in.  The cursor and the regions are not kept up: the clear resets them.
    void passtext(const char* text);
    // A new region at the cursor.  1.
    int openref(uint32_t id, uint16_t flags);
    // Every region stops growing.  1.
    int closerefs();

    // The per-tick step: the target moves on by the speed, and what it
    // reached is typed.  Public so that owners in other classes can run it.
    void renderinit() override;

private:
    int makelayer(const char* name, int width, int height, int share);
    // At a line feed or a wrap: every open region is closed and goes on in
    // a new region at the cursor, linked right after it.
    void continuerefs();
    void drawruby();
    // The text is done: it is released, and an open ruby run is drawn over
    // its base text.
    void finishtext();
    // The layer lets go of a font handle before the font is deleted.
    void releaselayerfont();
};
