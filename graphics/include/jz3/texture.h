// Textures: blocks of 16-bit pixels in the back buffer's format that the
// library draws into with the processor.  Image readers fill them, sprites
// write text, boxes and copies into them, and the blitters read them while
// composing the back buffer.  Every sprite texture belongs to the one
// process-wide texture manager, which shares textures by name, keeps them
// alive by reference count and carries their pixels across a device reset.
#pragma once
#include <cstdint>

#include "jz3/api.h"
#include "jz3/listnode.h"
#include "platform/gdi.h"
#include "platform/surface.h"

class jz3AlphaMap;
class jz3DXGDI;

// 0: a device texture; any other value: an image surface in system memory.
// Sprite textures are always made with 1.
using jz3TextureType = int;

// How the back buffer is set up; the screen fills it when it makes the
// device, and every texture takes its pixel format from here.
struct jz3PresentParams {
    int backbufferwidth = 0;
    int backbufferheight = 0;
    int backbufferformat = 0;  // plat::fmt_r5g6b5 (23) or plat::fmt_x1r5g5b5 (24)
    int backbuffercount = 0;
    int windowed = 0;
};

// The statics that the screen, the textures and the sprites share.  The
// device and its presenter belong to the screen object; what is here is what
// drawing code needs: the back buffer, its format and the screen size.
class JZ3_API jz3DXGBase {
public:
    static jz3PresentParams s_d3dpp;     // present parameters of the device
    static plat::surface* s_backbuffer;  // the back buffer; none until the screen exists
    static int s_screenwidth;            // 640 until the screen is created
    static int s_screenheight;           // 480 until the screen is created
    static int s_fwindowed;              // 1 in window mode, 0 in full screen
    static int s_fcanmmx;                // 1 when the processor has MMX

    // Packs 8-bit channels into a pixel of the back buffer's format:
    // R5G6B5 (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3); X1R5G5B5
    // (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); any other format 0.
    static uint16_t getcolor(uint8_t r, uint8_t g, uint8_t b);
};

class JZ3_API jz3Texture : public jz3DXGBase {
public:
    jz3TextureType type = 0;
    plat::surface* surface = nullptr;  // owned; none while released
    char* name = nullptr;              // owned; key in the texture manager
    int width = 0;                     // pixels per row
    int height = 0;                    // rows
    int format = 0;                    // 23 or 24
    int fmodified = 1;                 // pixels changed since the last present
    jz3AlphaMap* alphamap = nullptr;   // owned; alpha plane that came with a CMP image
    uint16_t* backupbits = nullptr;    // owned; width * height pixels kept over a device reset

    jz3Texture() = default;
    jz3Texture(const jz3Texture&) = delete;
    jz3Texture& operator=(const jz3Texture&) = delete;

    virtual ~jz3Texture();
    // Puts the backed-up pixels back after the surface was made again.
    virtual void restore2();
    // Keeps a copy of the pixels before the surface is released.
    virtual int backup();
    virtual int fill(uint16_t pixel);
    // Writes text through the shared GDI surface; pure black pixels of the
    // text (the key) leave the texture unchanged.  size receives the text's
    // extent (may be none); font none means the default font.
    virtual int textout(int x, int y, const char* text, int length, plat::textsize* size, plat::font* font,
                        uint8_t r, uint8_t g, uint8_t b);
    // Fills the box with corners (x1, y1) and (x2, y2), both included.
    virtual int line(int x1, int y1, int x2, int y2, uint8_t r, uint8_t g, uint8_t b);
    // Called once per frame before drawing; movie textures copy a frame here.
    virtual int update();

    // Makes the surface; format 0 means the back buffer's format.  1, or 0
    // after a message (the size fields then keep their old values).
    int create(int width, int height, jz3TextureType type, int format);
    // Drops the surface; the pixels are lost.
    void release();
    // Makes the surface again from the stored size, type and format and puts
    // the backup back.  0 when there is no backup or the surface cannot be made.
    int restore();
    // Direct access to the pixels of rect (none: all).  Every successful lock
    // is followed by exactly one unlock.  0 without a message when there is
    // no surface.
    int lock(plat::lockedrect* locked, unsigned flags, const plat::rect* rect);
    void unlock();

    // The shared memory bitmap that text is drawn into.
    static jz3DXGDI s_gdi;
};

// The texture class that the texture manager makes.
class JZ3_API jz3ImageTexture : public jz3Texture {
public:
    ~jz3ImageTexture() override;
    void restore2() override;
    int backup() override;
};

// One texture held by the manager.
class JZ3_API TextureEntry : public jz3ListNode {
public:
    jz3Texture* texture = nullptr;  // owned: deleting the entry deletes the texture
    int refcount = 0;               // holders of a shared entry
    int shared = 0;                 // 1 when the entry may be found again by name

    TextureEntry() = default;
    explicit TextureEntry(int share) : shared(share) {}
    ~TextureEntry() override;
    TextureEntry* nextentry() const { return static_cast<TextureEntry*>(next); }
};

class JZ3_API jz3DXGTextureManager {
public:
    TextureEntry* list = nullptr;  // in the order the entries were made

    jz3DXGTextureManager() = default;
    jz3DXGTextureManager(const jz3DXGTextureManager&) = delete;
    jz3DXGTextureManager& operator=(const jz3DXGTextureManager&) = delete;
    ~jz3DXGTextureManager();

    // A blank texture; with share set an existing shared texture of that name
    // and type is returned instead, unchanged.  The texture is returned even
    // when its surface could not be made.
    jz3Texture* create(const char* name, int width, int height, jz3TextureType type, int share);
    // An image read from path; with share set an existing shared texture of
    // that path and type is returned (marked modified) and nothing is read.
    // None when the image cannot be read.
    jz3Texture* load(const char* path, jz3TextureType type, int share);
    // Gives one holder's use back; the texture is deleted with its last holder.
    void release(jz3Texture* texture);

    // The three steps of a device reset, in this order.
    int backupall();
    void releaseall();
    int restoreall();
    // Deletes every entry and its texture.
    void freeall();

    // The per-frame walks: update of every texture, in list order, before the
    // frame is drawn; every texture unmarked after the frame was shown.
    void updateall();
    void clearmodified();
    int count() const;
};
