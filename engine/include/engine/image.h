// The displayable script object: the base of every script type that is drawn
// (Image itself, Clickable, Edit, the message window, the text button, ...).
//
// Its code (plugins/common) is compiled into the base plug-in and into every
// plug-in whose types derive from it; the engine only uses the sprite and the
// five slots below.  Field order and widths are shared by every deliverable
// (one plug-in's event checks read and write Image::hover on objects that
// another plug-in made, and a saved record is read back by whichever plug-in
// owns the type).
#pragma once
#include <cstdint>
#include "engine/object.h"
#include "jz3/listnode.h"

class jz3Sprite;
class AnimFrame;
class EventEntry;
class MethodDescriptor;
class VariableFrame;

class Image : public Object {
public:
    uint32_t fromfile = 0;       // 1: loaded from an image file; 0: made blank by create
    char* filename = nullptr;    // owned; as the script gave it, or null
    char* alphaname = nullptr;   // owned; full path of the alpha-channel file, or null
    jz3Sprite* sprite = nullptr; // made by makesprite at the first create/load/restore
    int32_t colorkey = 0;
    int32_t share = 0;
    float alpha = 31.0f;         // 0 to 31; 31.0 is opaque
    int32_t blend = 0;           // jz3spritealphaop: 0 normal, 1 translucent, 2 additive
    float fadestep = 0;          // alpha change per tick; 0: no fade
    float fadetarget = 0;
    float x = 0, y = 0;          // position; while a move runs, its start
    float movex = 0, movey = 0;  // target of the move
    int32_t movestep = 0;        // ticks of the move done so far
    int32_t moveframes = 0;      // length of the move in ticks
    uint32_t hover = 0;          // 1 while the mouse is over the object
    AnimFrame* anim = nullptr;   // animation records; the head is being shown
    int32_t animcount = 0;       // ticks the head record has been shown
    // Owned; the image file whose load failed last, until another image is
    // loaded or made, or null.  A failed load keeps the old picture; an
    // animation frame that names this file is not loaded again, so the
    // file's message is shown once.
    char* failedname = nullptr;

    Image();
    ~Image() override;
    int callmethod(int index) override;
    // Writes the object's saved record (see imagesave.cpp for the layout).
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    int setvalue(const void* raw) override;
    int assign(Object* other) override;
    // Per tick: busy cleared, then the animation, move and fade steps, then
    // the sprite's own per-tick hook.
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

    // The sprite, made on first use together with the object's record in
    // the Process (the record is what saves and event checks walk).
    jz3Sprite* ensuresprite();
    // Loads an image file (relative to the app folder) into the sprite,
    // making the sprite and the object's record first when there is none.
    // 1 on success; on failure the object keeps the image it had.
    int loadimagefile(const char* name, int share, int colorkey);
    // 1 when an animation frame naming this image file has nothing to load:
    // it is the image shown, or the one whose load failed last.
    int hasframeimage(const char* name) const;
    // Loads an alpha-channel file (relative to the app folder); the result
    // of the sprite's load, 0 when there is no sprite.
    int loadalphafile(const char* name);
    // Replaces the animation list with the records of an animation file
    // (relative to the app folder) and shows its first frame; a null name
    // only clears the list.  1 on success.
    int readanimfile(const char* name);
    void stepanimation();
    void stepmove();
    void stepfade();

    // The engine's part of every displayable object's life, whichever
    // deliverable's code makes it (engine code, called by each copy's Image
    // constructor and destructor).  enterprocess names the type "Image" and
    // makes the object known to this copy's process as displayable.
    // leaveprocess takes it off the display list, drops its object record
    // and deletes its sprite, deletes every event entry whose data block
    // begins with it, and forgets it as displayable; the sprite is deleted
    // also without a process.
    void enterprocess();
    void leaveprocess();

    // The sprite's per-tick hook (the text entry's caret blink).
    static void spritetick(jz3Sprite* sprite);

    // The script method list of "Image", built once per deliverable.
    static MethodDescriptor* methods;
    static MethodDescriptor* initmethods();
    static void freemethods();
};

// Kinds of AnimFrame.
enum : uint32_t {
    animframe = 0,     // a frame: show name's image for duration + 1 ticks
    animcontinue = 1,  // go on with the animation file in name
};

// One animation record.  Every field a record does not set is zero.
class AnimFrame : public jz3ListNode {
public:
    uint32_t kind = 0;
    char name[260] = {};   // at most 259 characters, terminated
    int32_t colorkey = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // source rectangle in the image
    int32_t blend = 0;
    int32_t alpha = 0;     // 0 to 31
    int32_t duration = 0;  // ticks

    AnimFrame() = default;
    ~AnimFrame() override;
};

// The data block of a sprite event (kinds 8 to 11).  Every event data block
// that belongs to an object begins with that object's address.  Blocks are
// allocated with std::malloc, so the base plug-in, which owns every sprite
// event whichever plug-in registered it, can free them.
struct SpriteEventData {
    Object* object;        // the displayable object the event belongs to
    uint16_t value;        // pushed when the event fires
    VariableFrame* frame;  // the frame current when the event was registered
    int32_t x, y;          // the mouse position last seen by a mouse-over check
};

// Deletes from the event list every entry whose data block begins with the
// object, of the given kind or, with kind -1, of every kind.
void removeobjectevents(EventEntry** events, Object* object, int kind);
