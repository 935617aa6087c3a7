// The displayable script object: the base of every script type that is drawn
// (Image itself, Clickable, Edit, the message window, the text button, ...).
//
// Its code is compiled into the base plug-in and into every plug-in whose
// types derive from it; the engine only declares it, and uses the sprite and
// the five slots below.  Field order and widths are shared by every
// deliverable (one plug-in's event checks read and write Image::hover on
// objects that another plug-in made).
#pragma once
#include <cstdint>
#include "engine/object.h"

class jz3Sprite;
class AnimFrame;

class Image : public Object {
public:
    uint32_t fromfile;    // 1: loaded from an image file; 0: made blank by create
    char* filename;       // owned; as the script gave it, or null
    char* alphaname;      // owned; full path of the alpha-channel file, or null
    jz3Sprite* sprite;    // made by makesprite at the first create/load/restore
    int32_t colorkey;
    int32_t share;
    float alpha;          // 0 to 31; 31.0 is opaque
    int32_t blend;        // jz3spritealphaop: 0 normal, 1 translucent, 2 additive
    float fadestep;       // alpha change per tick; 0: no fade
    float fadetarget;
    float x, y;           // position; while a move runs, its start
    float movex, movey;   // target of the move
    int32_t movestep;     // ticks of the move done so far
    int32_t moveframes;   // length of the move in ticks
    uint32_t hover;       // 1 while the mouse is over the object
    AnimFrame* anim;      // animation records; the head is being shown
    int32_t animcount;    // ticks the head record has been shown

    Image();
    ~Image() override;
    int callmethod(int index) override;
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    int setvalue(const void* raw) override;
    int assign(Object* other) override;
    void update() override;

    // The five slots of displayable objects, after the Object slots.
    // Draws the sprite for the render pass (param: the display entry's
    // parameter); 0 stops the pass.
    virtual int render(int param);
    // The object leaves the display list: the area it drew last is repainted.
    virtual int clear();
    // A new sprite of a class defined in the deliverable that made the object,
    // so deleting it frees the memory with the allocator that made it.
    virtual jz3Sprite* makesprite();
    // Ends a running move and places the object.
    virtual int setposition(float x, float y);
    virtual int setfont(const char* path);

    int loadimagefile(const char* name, int share, int colorkey);
    int loadalphafile(const char* name);
    int readanimfile(const char* name);
    void stepanimation();
    void stepmove();
    void stepfade();
};
