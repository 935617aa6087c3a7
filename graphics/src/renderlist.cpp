// Render lists, dirty rectangles and the two frame flushes.
#include "jz3/renderlist.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "jz3/imagefile.h"
#include "platform/msgbox.h"

// Collects the sprites queued for a frame, tracks which screen areas are out of date, and turns
// both into 16-bit pixels in the shared back buffer. Dirty rectangles go into one static list that
// is cut so its entries do not overlap; sprites go into a back and a front chain, drawn in that
// order. An incremental flush fills the dirty areas with the background colour, then draws changed
// sprites whole and the others only inside dirty areas. A full flush repaints everything. Either
// way the drawn nodes become the last-frame chain, which the caller keeps for hit testing.
DirtyRect* jz3DXGClear::s_list = nullptr;
uint8_t jz3DXGClear::s_backr = 0;
uint8_t jz3DXGClear::s_backg = 0;
uint8_t jz3DXGClear::s_backb = 0;

// The back and front chains own the nodes queued for the coming frame. The live chain owns
// nothing: it threads through every existing node, whichever list holds it.
RenderNode* jz3SpriteRender::s_back = nullptr;
RenderNode* jz3SpriteRender::s_front = nullptr;
RenderNode* jz3SpriteRender::s_live = nullptr;

namespace {
bool isempty(const plat::rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Edges are half-open, so rectangles that merely touch do not overlap: one ending at x 10 and one
// starting at x 10 share no pixel.
bool overlaps(const plat::rect& b, const plat::rect& a) {
    return !(b.bottom <= a.top || b.right <= a.left || b.top >= a.bottom || b.left >= a.right);
}

bool contains(const plat::rect& a, const plat::rect& b) {
    return a.top <= b.top && a.left <= b.left && a.bottom >= b.bottom && a.right >= b.right;
}
}  // namespace

// ---------------------------------------------------------------------------
// Dirty rectangles

int jz3DXGClear::subtract(const plat::rect& b, const plat::rect& a, plat::rect out[4]) {
    // Without an overlap the whole of b survives as a single piece.
    if (!overlaps(b, a)) {
        out[0] = b;
        return 1;
    }
    // The bands turn around a like a pinwheel, so they never overlap each other. With b
    // (0,0)-(10,10) and a (3,3)-(6,6) they are (0,0)-(6,3), (6,0)-(10,6), (3,6)-(10,10) and
    // (0,3)-(3,10): 18 + 24 + 28 + 21 = 91 pixels, which is 100 less the 9 of a.
    int n = 0;
    if (b.top < a.top) out[n++] = plat::rect{b.left, b.top, std::min(b.right, a.right), a.top};
    // Equal right edges pass this test and give a band of zero width, so callers must drop empty
    // results.
    if (b.right >= a.right) out[n++] = plat::rect{a.right, b.top, b.right, std::min(b.bottom, a.bottom)};
    if (b.bottom > a.bottom) out[n++] = plat::rect{std::max(a.left, b.left), a.bottom, b.right, b.bottom};
    if (b.left < a.left) out[n++] = plat::rect{b.left, std::max(a.top, b.top), a.left, b.bottom};
    return n;
}

void jz3DXGClear::addrect(const plat::rect* r) {
    if (!r || isempty(*r)) return;
    // The new rectangle is cut against every listed one in turn; what is left
    // covers exactly the part of it that was not dirty yet.
    std::vector<plat::rect> pieces{*r}, next;
    // Stops early once nothing is left, which means the new rectangle was already dirty
    // throughout. With (0,0)-(10,10) listed, adding (5,0)-(15,10) leaves only (10,0)-(15,10).
    for (DirtyRect* e = s_list; e && !pieces.empty(); e = e->nextrect()) {
        next.clear();
        for (const plat::rect& p : pieces) {
            if (contains(e->rect, p)) continue;
            plat::rect bands[4];
            int n = subtract(p, e->rect, bands);
            for (int i = 0; i < n; ++i)
                if (!isempty(bands[i])) next.push_back(bands[i]);
        }
        pieces.swap(next);
    }
    // Only uncovered pieces are added, which keeps the entries free of overlaps. drawdirty()
    // relies on this: a pixel listed twice would have a translucent sprite blended onto it twice.
    for (const plat::rect& p : pieces) jz3listappend(s_list, new DirtyRect(p));
}

// Marks the part of outer that inner does not cover. If the two do not meet, all of outer becomes
// dirty. Empty bands are dropped by addrect().
void jz3DXGClear::addoutside(const plat::rect* inner, const plat::rect* outer) {
    if (!inner || !outer) return;
    plat::rect bands[4];
    int n = subtract(*outer, *inner, bands);
    for (int i = 0; i < n; ++i) addrect(&bands[i]);
}

void jz3DXGClear::freelist() { jz3listdeleteall(s_list); }

int jz3DXGClear::count() { return s_list ? s_list->count() : 0; }

// The colour is converted to the back buffer's format at each fill, so a new one shows only where
// areas are filled afterwards.
void jz3DXGClear::setbackcolor(uint8_t r, uint8_t g, uint8_t b) {
    s_backr = r;
    s_backg = g;
    s_backb = b;
}

// Paints every listed area in the background colour and leaves the list as it is, because
// drawdirty() still needs it. Returns 0 when there is no back buffer or it cannot be locked.
int jz3DXGClear::filldirty() {
    plat::surface* bb = jz3DXGBase::s_backbuffer;
    if (!bb) return 0;
    plat::lockedrect lr;
    if (!bb->lock(&lr, nullptr, 0)) return 0;
    uint16_t color = jz3DXGBase::getcolor(s_backr, s_backg, s_backb);
    // Listed rectangles may reach past the screen, so each is clipped to the smaller of the screen
    // and the surface. A rectangle from x -20 to 30 is filled from 0 to 30.
    int sw = std::min(jz3DXGBase::s_screenwidth, bb->width());
    int sh = std::min(jz3DXGBase::s_screenheight, bb->height());
    for (DirtyRect* e = s_list; e; e = e->nextrect()) {
        int left = std::max(e->rect.left, 0), right = std::min(e->rect.right, sw);
        int top = std::max(e->rect.top, 0), bottom = std::min(e->rect.bottom, sh);
        if (left >= right) continue;
        for (int y = top; y < bottom; ++y) {
            // The pitch counts bytes, so the row is found on a byte pointer before it is treated
            // as 16-bit pixels.
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch);
            std::fill(row + left, row + right, color);
        }
    }
    return bb->unlock();
}

// The screen rectangle also stays in the dirty list until the next flush has finished, so
// everything on screen counts as out of date.
int jz3DXGClear::clearall() {
    plat::rect screen{0, 0, jz3DXGBase::s_screenwidth, jz3DXGBase::s_screenheight};
    addrect(&screen);
    return filldirty();
}

// ---------------------------------------------------------------------------
// Render nodes

RenderNode::RenderNode(jz3Sprite* s) : sprite(s) {
    // Each node enters the live chain at its head, so forget() can find it later without knowing
    // which list owns it.
    livenext_ = jz3SpriteRender::s_live;
    if (livenext_) livenext_->liveprev_ = this;
    jz3SpriteRender::s_live = this;
}

RenderNode::~RenderNode() {
    // A node without a predecessor is the head, so the head pointer has to move on instead.
    if (liveprev_) liveprev_->livenext_ = livenext_;
    else jz3SpriteRender::s_live = livenext_;
    if (livenext_) livenext_->liveprev_ = liveprev_;
}

namespace {
// Deletes every node of the chain that holds sprite.
void dropsprite(RenderNode*& head, jz3Sprite* sprite) {
    // link is the place that points at the current node, so removing the head needs no special
    // case. After a removal it stays put, which also catches the same sprite queued twice in a
    // row.
    RenderNode** link = &head;
    while (*link) {
        RenderNode* n = *link;
        if (n->sprite == sprite) {
            *link = n->nextnode();
            n->next = nullptr;
            delete n;
        } else {
            link = reinterpret_cast<RenderNode**>(&n->next);
        }
    }
}
}  // namespace

// Must run before a sprite's memory goes away. Queued nodes are deleted outright; nodes in other
// chains, such as the last frame, only lose their sprite pointer because their owner still walks
// them. Readers therefore have to skip nodes with a null sprite.
void jz3SpriteRender::forget(jz3Sprite* sprite) {
    if (!sprite) return;
    dropsprite(s_back, sprite);
    dropsprite(s_front, sprite);
    for (RenderNode* n = s_live; n; n = n->livenext_)
        if (n->sprite == sprite) n->sprite = nullptr;
}

void jz3SpriteRender::freelists() {
    jz3listdeleteall(s_back);
    jz3listdeleteall(s_front);
}

// ---------------------------------------------------------------------------
// Blits

int jz3SpriteRender::prepare(BlitContext* c, jz3Sprite* sprite, jz3DrawState* state) {
    // On success both the back buffer and the texture are left locked, and blit() unlocks them
    // after drawing. On failure neither stays locked.
    int w = state->srcright - state->srcleft, h = state->srcbottom - state->srctop;
    state->originx = state->srcleft;
    state->originy = state->srctop;
    plat::rect dst{state->destx, state->desty, state->destx + w, state->desty + h};
    plat::surface* bb = jz3DXGBase::s_backbuffer;
    plat::lockedrect out;
    if (!bb || !bb->lock(&out, &dst, 0)) {
        char text[128];
        std::snprintf(text, sizeof text, "バックバッファのロックに失敗しました。\n(%d,%d)-(%d,%d)", dst.left, dst.top,
                      dst.right, dst.bottom);
        plat::messagebox(text, "jz3DXGDll");
        return 0;
    }
    jz3Texture* t = sprite->texture;
    plat::rect src{state->srcleft, state->srctop, state->srcright, state->srcbottom};
    plat::lockedrect in;
    if (!t->lock(&in, plat::lock_readonly, &src)) {
        // The back buffer was locked first and has to be given back before leaving.
        bb->unlock();
        return 0;
    }
    c->sprite = sprite;
    c->width = w;
    c->height = h;
    c->src = static_cast<const uint16_t*>(in.bits);
    c->dst = static_cast<uint16_t*>(out.bits);
    // Pitches arrive in bytes but the blitters step through 16-bit pixels: 1280 bytes become 640.
    c->srcpitch = in.pitch / 2;
    c->dstpitch = out.pitch / 2;
    c->surface = t->surface;
    c->format = jz3DXGBase::s_d3dpp.backbufferformat;
    c->alpha = state->alpha;
    c->colorkey = state->colorkey;
    const jz3AlphaMap* map = sprite->alphamap;
    if (map && map->hasvalues()) {
        c->alphamap = map->map;
        c->alphawidth = map->width;
        c->alphaheight = map->height;
    } else {
        c->alphamap = nullptr;
        c->alphawidth = 0;
        c->alphaheight = 0;
    }
    c->originx = state->originx;
    c->originy = state->originy;
    return 1;
}

// Returns 1 also when there is nothing to draw, such as an empty source rectangle, so 0 is kept
// for real failures.
int jz3SpriteRender::blit(jz3Sprite* sprite, jz3DrawState* state) {
    jz3Texture* t = sprite ? sprite->texture : nullptr;
    // A sprite that lost its texture since it was queued has nothing to draw.
    if (!t || !t->surface) return 1;
    if (state->srcleft >= state->srcright || state->srctop >= state->srcbottom) return 1;
    const jz3BlitterTable& table = blitters();
    jz3BlitFunc slot = nullptr;
    switch (state->alphaop) {
    case jz3alphaop_normal:
        if (!state->fcolorkey) {
            if (!sprite->alphamap || !sprite->alphamap->hasvalues()) {
                // A plain copy is the display's own rectangle copy.
                plat::rect src{state->srcleft, state->srctop, state->srcright, state->srcbottom};
                plat::point at{state->destx, state->desty};
                plat::surface* bb = jz3DXGBase::s_backbuffer;
                return bb && plat::copyrects(t->surface, &src, 1, bb, &at) ? 1 : 0;
            }
            // Reached only with an alpha map that holds values, since the plain case has returned
            // above.
            slot = table.copy;
        } else {
            slot = table.copykey;
        }
        break;
    case jz3alphaop_translucent: slot = state->fcolorkey ? table.translucentkey : table.translucent; break;
    case jz3alphaop_additive: slot = state->fcolorkey ? table.additivekey : table.additive; break;
    default: return 1;  // unknown operations draw nothing
    }
    BlitContext c;
    if (!prepare(&c, sprite, state)) return 0;
    slot(&c);
    t->unlock();
    jz3DXGBase::s_backbuffer->unlock();
    return 1;
}

// ---------------------------------------------------------------------------
// Render lists and flushes

void jz3SpriteRender::queue(jz3Sprite* sprite, int front) {
    // Nothing checks for a sprite that is already queued; queueing it twice gives it two turns in
    // the frame.
    jz3listappend(front ? s_front : s_back, new RenderNode(sprite));
}

void jz3SpriteRender::markredraws() {
    for (RenderNode* n = s_back; n; n = n->nextnode())
        if (n->sprite && n->sprite->fredraw) n->sprite->clearmoved();
}

// The area is marked dirty before drawing so that unchanged sprites later in the order repaint
// themselves where they lie over this one.
int jz3SpriteRender::drawwhole(jz3Sprite* sprite) {
    plat::rect a = jz3Sprite::area(sprite->drawstate);
    jz3DXGClear::addrect(&a);
    return blit(sprite, &sprite->drawstate);
}

int jz3SpriteRender::drawdirty(jz3Sprite* sprite) {
    const jz3DrawState& own = sprite->drawstate;
    plat::rect a = jz3Sprite::area(own);
    // The pieces are gathered first: blits do not change the dirty list, but
    // the list must be read as it stands when this sprite's turn comes.
    std::vector<plat::rect> pieces;
    for (DirtyRect* d = jz3DXGClear::s_list; d; d = d->nextrect()) {
        const plat::rect& r = d->rect;
        if (!(a.top < r.bottom && a.left < r.right && a.bottom > r.top && a.right > r.left)) continue;
        // Pieces are stored relative to the sprite's destination corner, so the same offsets serve
        // both screen and source. For a sprite at x 100 with srcleft 32, a dirty span from 120 to
        // 140 gives 20 to 40: destx becomes 120 and the source runs from 52 to 72.
        pieces.push_back(plat::rect{std::max(a.left, r.left) - own.destx, std::max(a.top, r.top) - own.desty,
                                    std::min(a.right, r.right) - own.destx, std::min(a.bottom, r.bottom) - own.desty});
    }
    for (const plat::rect& p : pieces) {
        jz3DrawState part = own;
        part.destx = own.destx + p.left;
        part.desty = own.desty + p.top;
        part.srcleft = own.srcleft + p.left;
        part.srctop = own.srctop + p.top;
        part.srcright = own.srcleft + p.right;
        part.srcbottom = own.srctop + p.bottom;
        if (!blit(sprite, &part)) return 0;
    }
    return 1;
}

int jz3SpriteRender::drawlist(RenderNode* chain, int full) {
    int ok = 1;
    for (RenderNode* n = chain; n; n = n->nextnode()) {
        jz3Sprite* s = n->sprite;
        if (!s) continue;
        if (full) {
            if (!blit(s, &s->drawstate)) ok = 0;
            continue;
        }
        // A texture whose pixels changed, such as a movie frame, forces a whole draw even if the
        // sprite itself did not change.
        bool changed = s->fredraw || (s->texture && s->texture->fmodified);
        if (!(changed ? drawwhole(s) : drawdirty(s))) ok = 0;
        s->fredraw = 0;
    }
    return ok;
}

RenderNode* jz3SpriteRender::mergelists() {
    // Back nodes come first and front nodes after, matching the drawing order. Hit testing depends
    // on it: the last match in the chain is the sprite on top.
    RenderNode* merged = s_back;
    jz3listappend(merged, s_front);
    s_back = nullptr;
    s_front = nullptr;
    return merged;
}

namespace {
void replacelastframe(RenderNode*& lastframe) {
    // The old chain is freed before the merged one takes its place. The queues and the dirty list
    // are then empty for the next frame.
    jz3listdeleteall(lastframe);
    lastframe = jz3SpriteRender::mergelists();
    jz3DXGClear::freelist();
}
}  // namespace

int jz3SpriteRender::flushincremental(RenderNode*& lastframe, int* changed) {
    if (changed) *changed = 0;
    // Comes before the dirty list is tested, so that areas added here are still filled in this
    // frame.
    markredraws();
    if (jz3DXGClear::s_list && !jz3DXGClear::filldirty()) {
        // Nothing is drawn this frame.  The dirty areas stay for the next
        // frame, whose renders queue every shown sprite again: the lists of
        // this frame are dropped so no sprite is listed (and blended) twice.
        freelists();
        return 0;
    }
    drawlist(s_back, 0);
    drawlist(s_front, 0);
    // Sprites drawn whole added their areas, and unchanged ones were drawn
    // only inside listed areas: an empty list means no pixel was written.
    if (changed) *changed = jz3DXGClear::s_list ? 1 : 0;
    replacelastframe(lastframe);
    return 1;
}

int jz3SpriteRender::flushfull(RenderNode*& lastframe, int& fullredraw, int* changed) {
    if (changed) *changed = 1;
    // Everything is repainted over a cleared screen, so the sprites need no comparison with the
    // dirty list.
    jz3DXGClear::clearall();
    drawlist(s_back, 1);
    drawlist(s_front, 1);
    fullredraw = 0;
    replacelastframe(lastframe);
    return 1;
}
