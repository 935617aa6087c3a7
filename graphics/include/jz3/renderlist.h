// Render lists and dirty rectangles.
//
// The library does not redraw the whole screen every frame.  Between two
// presents every shown sprite queues itself in the back or the front list
// (jz3Sprite::render), and every screen area that must be repainted is
// collected in one list of dirty rectangles that never overlap.  The present
// then runs one of two flushes on the back buffer: the full flush paints the
// background and every queued sprite; the incremental flush paints the
// background only inside the dirty rectangles, draws changed sprites whole,
// and redraws unchanged sprites only where they cross a dirty rectangle.
// Because the rectangles never overlap, no pixel of a translucent or additive
// sprite is blended twice in one frame.  After the flush the frame's sprites,
// back list first, become the screen's last-frame list, which the input code
// uses to find the sprite under the mouse.
//
// A sprite that is destroyed while it is listed leaves the back and front
// lists at once; in a last-frame list its node stays but its sprite becomes
// none, so whoever walks that list must skip nodes without a sprite.
#pragma once
#include <cstdint>

#include "jz3/api.h"
#include "jz3/blitters.h"
#include "jz3/listnode.h"
#include "jz3/sprite.h"
#include "platform/surface.h"

// One dirty screen rectangle (right and bottom exclusive).
class JZ3_API DirtyRect : public jz3ListNode {
public:
    plat::rect rect;

    explicit DirtyRect(const plat::rect& r) : rect(r) {}
    DirtyRect* nextrect() const { return static_cast<DirtyRect*>(next); }
};

// The dirty list: rectangles in the order they were added, none empty, no
// two overlapping.
class JZ3_API jz3DXGClear {
public:
    static DirtyRect* s_list;
    // Background colour of repainted areas; black when the library is loaded.
    static uint8_t s_backr;
    static uint8_t s_backg;
    static uint8_t s_backb;

    // Adds the parts of r that no listed rectangle covers.
    static void addrect(const plat::rect* r);
    // Adds the parts of outer that lie outside inner.
    static void addoutside(const plat::rect* inner, const plat::rect* outer);
    // Deletes every rectangle.
    static void freelist();
    // Paints every dirty rectangle (clipped to the screen) in the background
    // colour.  0 when the back buffer cannot be locked.
    static int filldirty();
    // Makes the whole screen dirty and paints it.
    static int clearall();
    static void setbackcolor(uint8_t r, uint8_t g, uint8_t b);
    static int count();

    // The pieces of b outside a, in band order (top, right, bottom, left);
    // b itself when they do not overlap.  Returns the number written to out.
    static int subtract(const plat::rect& b, const plat::rect& a, plat::rect out[4]);
};

// One sprite of a render list or of the last-frame list; the sprite is not
// owned.  It is none once the sprite was destroyed.
class JZ3_API RenderNode : public jz3ListNode {
public:
    jz3Sprite* sprite = nullptr;

    explicit RenderNode(jz3Sprite* s);
    ~RenderNode() override;
    RenderNode* nextnode() const { return static_cast<RenderNode*>(next); }

private:
    // Every live node is also on one registry chain, so a dying sprite can
    // be found in lists whose head this code does not hold.
    RenderNode* liveprev_ = nullptr;
    RenderNode* livenext_ = nullptr;
    friend class jz3SpriteRender;
};

// The render lists and the blits that the flushes make.  The static object
// jz3Sprite::s_render holds the lists; the screen's blitter object, made with
// the device from jz3blitselect(), is the one whose table the flush uses.
class JZ3_API jz3SpriteRender {
public:
    // The blitter table; none means the plain table.
    const jz3BlitterTable* table = nullptr;

    jz3SpriteRender() = default;
    explicit jz3SpriteRender(const jz3BlitterTable& t) : table(&t) {}
    jz3SpriteRender(const jz3SpriteRender&) = delete;
    jz3SpriteRender& operator=(const jz3SpriteRender&) = delete;
    ~jz3SpriteRender() = default;

    const jz3BlitterTable& blitters() const { return table ? *table : jz3blitplain(); }

    // Draws state's source rectangle of the sprite's texture at its
    // destination in the back buffer.  1, or 0 when a lock or copy failed.
    int blit(jz3Sprite* sprite, jz3DrawState* state);
    // Locks the back buffer and the texture and fills the context.
    int prepare(BlitContext* context, jz3Sprite* sprite, jz3DrawState* state);

    static RenderNode* s_back;
    static RenderNode* s_front;

    static void queue(jz3Sprite* sprite, int front);
    // Every back-list sprite marked for redraw makes its current area dirty.
    static void markredraws();
    int drawlist(RenderNode* chain, int full);
    int drawwhole(jz3Sprite* sprite);
    int drawdirty(jz3Sprite* sprite);
    // The back list followed by the front list; both are empty afterwards.
    static RenderNode* mergelists();

    // The two frame flushes of the present.  lastframe is the screen's
    // last-frame list: replaced by this frame's sprites when the flush
    // completes.  The full flush clears fullredraw.  changed, when given, is
    // set to whether the flush may have changed a pixel of the back buffer
    // (every pixel it writes lies in the dirty list: the areas painted in
    // the background colour and those of sprites drawn whole), so a frame
    // without it can keep what is on screen.
    int flushincremental(RenderNode*& lastframe, int* changed = nullptr);
    int flushfull(RenderNode*& lastframe, int& fullredraw, int* changed = nullptr);
    // The flush the present runs: full when fullredraw is set.
    int flush(RenderNode*& lastframe, int& fullredraw, int* changed = nullptr) {
        return fullredraw ? flushfull(lastframe, fullredraw, changed) : flushincremental(lastframe, changed);
    }

    // Takes a dying sprite out of the render lists and clears it from every
    // other list's nodes.
    static void forget(jz3Sprite* sprite);
    // Empties both render lists.
    static void freelists();

private:
    friend class RenderNode;
    static RenderNode* s_live;  // every live node, through their registry links
};
