// Sprites: the drawable objects of every deliverable.  A sprite places a
// texture on the screen at a floating-point position and draws it with one of
// three blend operations, an alpha value, an optional colour key and an
// optional per-pixel alpha map; its font and text colour are used for writing
// into its texture.  The owner calls render once per frame for every sprite it
// wants shown; render clips the sprite to the screen, queues it in a render
// list and records what changed since the last frame, and the frame's present
// draws it.
#pragma once
#include <cstdint>

#include "jz3/api.h"
#include "jz3/font.h"
#include "jz3/texture.h"
#include "platform/gdi.h"
#include "platform/surface.h"

class jz3AlphaMap;
class jz3DXGApp;
class jz3DXGClear;
class jz3SpriteRender;

// Blend operation of a sprite.  Any other value draws nothing.
enum jz3spritealphaop : int32_t {
    jz3alphaop_normal = 0,       // a copy
    jz3alphaop_translucent = 1,  // weight alpha / 32
    jz3alphaop_additive = 2,     // source scaled by alpha / 32, added with saturation
};

// What a sprite looks like on the screen this frame: the record that the
// render lists and the blitters work on, and that render compares with the
// state of the last frame.
struct jz3DrawState {
    int16_t alpha = 31;                               // blend weight 0 to 31; 31 = opaque
    jz3spritealphaop alphaop = jz3alphaop_normal;
    uint16_t colorkey = 0;                            // transparent pixel value
    int fcolorkey = 0;                                // colour key on
    int destx = 0;                                    // screen position of the drawn area
    int desty = 0;                                    //   after clipping
    int srcleft = 0;                                  // the drawn rectangle of the
    int srctop = 0;                                   //   texture after clipping
    int srcright = 0;
    int srcbottom = 0;
    int originx = 0;                                  // blit origin: srcleft and srctop
    int originy = 0;                                  //   whenever the state is blitted

    bool operator==(const jz3DrawState&) const = default;
};

struct jz3TextColor {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
};

// The root of the drawable classes.
class JZ3_API jz3DXGObject {
protected:
    virtual int render();
    virtual void renderinit();

public:
    jz3DXGObject() = default;
    jz3DXGObject(const jz3DXGObject&) = delete;
    jz3DXGObject& operator=(const jz3DXGObject&) = delete;
    virtual ~jz3DXGObject();

    // The application object, set when the application is created.
    static jz3DXGApp* s_app;
};

class JZ3_API jz3Sprite : public jz3DXGObject {
public:
    jz3Texture* texture = nullptr;     // held through the texture manager, never deleted here
    jz3DrawState drawstate;            // alpha ... originy
    int fredraw = 1;                   // draw the sprite whole at the next present
    float x = 0;                       // position of the texture's top-left corner
    float y = 0;
    jz3AlphaMap* alphamap = nullptr;   // owned; the sprite's own alpha map
    jz3Font* font = nullptr;           // owned; none means the default font
    char* fontfile = nullptr;          // owned; the file given to the file form of setfont
    jz3TextColor textcolor;            // colour of text and lines
    int factive = 0;                   // keyboard focus
    jz3DrawState* lastdrawn = nullptr; // owned; the state as of the last render that queued the sprite

    jz3Sprite() = default;

protected:
    // Per-tick hook; does nothing here.
    void renderinit() override;

public:
    ~jz3Sprite() override;

    // A blank texture (shared by name when share is set), cleared to pixel 0.
    virtual int create(const char* name, int width, int height, int colorkey, int share);
    // Clips the sprite to the screen and queues it in the back list, or the
    // front list when front is set.  srcrect (none: the whole texture)
    // selects the part of the texture drawn.  Always 1.
    using jz3DXGObject::render;
    virtual int render(const plat::rect* srcrect, int front);
    virtual void onchar(int character);
    virtual void setactive(int flag);
    virtual void setposition(float x, float y);
    // A font handle owned by the caller; none goes back to the default font.
    virtual void setfont(plat::font* handle);
    // An FNT font file; an empty name goes back to the default font and keeps
    // fontfile as it was.
    virtual void setfont(const char* file);

    // Texture.
    int load(const char* file, int colorkey, int share);
    void updatealphachannel();
    int loadalphachannel(const char* file);
    const char* getname() const;
    int getwidth() const;
    int getheight() const;

    // Drawing state.
    void setblend(jz3spritealphaop op, int16_t alpha);
    void redraw() { fredraw = 1; }
    void settextcolor(uint8_t r, uint8_t g, uint8_t b) { textcolor = jz3TextColor{r, g, b}; }

    // Pixels.
    int fill(uint8_t r, uint8_t g, uint8_t b);
    int fill(uint16_t pixel);
    int textout(int x, int y, const char* text, int length, plat::textsize* size);
    void gettextsize(const char* text, plat::textsize* size, int length);
    int line(int x1, int y1, int x2, int y2);
    // Unscaled copy of srcrect of source (none: the last composed frame in
    // the back buffer) to (x, y) of this texture.
    int copy(jz3Sprite* source, const plat::rect* srcrect, int x, int y);
    // Nearest-pixel scaled copy of srcrect of source to dstrect.
    int copy(jz3Sprite* source, const plat::rect* srcrect, const plat::rect* dstrect);
    // Darkens every pixel: each channel c becomes floor(c * (level + 1) / 32).
    int fade(int level);
    // Writes the texture as a 24-bit bitmap file.  0 when nothing was written.
    int savebmp(const char* file);

    // Rendering and hits.
    void clear(int full);
    void clearmoved();
    int hittest(int x, int y);

    // The screen area of a state: (destx, desty) and the drawn rectangle's size.
    static plat::rect area(const jz3DrawState& state);

    static jz3DXGClear s_clear;             // the dirty rectangles
    static jz3SpriteRender s_render;        // the render lists
    static jz3DXGTextureManager s_texmanager;
};
