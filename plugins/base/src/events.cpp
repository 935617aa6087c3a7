// The event checks of the entries this plug-in owns: presses, releases,
// keys, the joystick, display-mode changes, and the sprite events of every
// Image-derived object whichever plug-in made it.  Also the sprite events'
// records in save slots.
//
// A sprite event's record in a slot file (little-endian):
//   present       32-bit; 0: no data, and the record is these 4 bytes
//   object index  32-bit position of the object's record in Process::objects
//   value         16-bit
//   frame index   32-bit position of the data's frame in Process::frames
//   x, y          32-bit signed each
#include <cstdlib>
#include <string>
#include "base/base.h"
#include "common/imagemethods.h"
#include "common/plugintable.h"
#include "engine/bytes.h"
#include "engine/events.h"
#include "engine/export.h"
#include "engine/image.h"
#include "engine/process.h"
#include "jz3/inputstate.h"
#include "platform/files.h"
#include "platform/modules.h"

namespace {

// The display mode the display-mode checks saw last, one for all of them;
// -1 until the first check.
int lastmode = -1;

bool pushxy(const jz3InputState* in) {
    pushnumber(static_cast<float>(in->mousex));
    pushnumber(static_cast<float>(in->mousey));
    return true;
}

// The state goes on, so one press or release fires only one entry a tick.
bool take(jz3ButtonState& state, jz3ButtonState from, jz3ButtonState to) {
    if (state != from) return false;
    state = to;
    return true;
}

// The object of a sprite event's data when its frame may still run
// handlers; null otherwise.
Image* liveobject(Process* p, const EventEntry* e) {
    if (!e->data) return nullptr;
    auto* d = static_cast<SpriteEventData*>(e->data);
    if (!d->object || !p->isframelive(d->frame)) return nullptr;
    return static_cast<Image*>(d->object);
}

template <class T>
int positionof(T* head, const void* item) {
    int i = 0;
    for (T* n = head; n; n = static_cast<T*>(n->next), ++i)
        if (n == item) return i;
    return -1;
}

}  // namespace

PLUGIN_EXPORT int checkevent(EventEntry* e) {
    Process* p = currentprocess;
    if (!e || !p || e->kind > RightRelease) return 0;
    jz3InputState* in = p->input;
    switch (e->kind) {
    case LeftPress:
    case RightPress:
        if (!in || !take(e->kind == LeftPress ? in->lbutton : in->rbutton, BUTTON_PRESSED, BUTTON_HELD)) return 0;
        return pushxy(in);
    case LeftRelease:
    case RightRelease:
        if (!in || !take(e->kind == LeftRelease ? in->lbutton : in->rbutton, BUTTON_RELEASED, BUTTON_UP)) return 0;
        return pushxy(in);
    case DisplayModeChange: {
        int mode = p->getdisplaymode();
        if (lastmode < 0) lastmode = mode;
        bool changed = mode != lastmode;
        lastmode = mode;
        return changed ? 1 : 0;
    }
    case KeyPress:
    case Direction:
    case ButtonPress: {
        int value = e->kind == KeyPress ? pressedkey(in) : e->kind == Direction ? presseddirection(in) : pressedbutton(in);
        if (value < 0) return 0;
        pushnumber(static_cast<float>(value));
        return 1;
    }
    case SpriteLeftClick:
    case SpriteRightClick: {
        if (!in || !p->hover) return 0;
        Image* o = liveobject(p, e);
        if (!o || p->hover->object != o) return 0;
        jz3ButtonState& b = e->kind == SpriteLeftClick ? in->lbutton : in->rbutton;
        if (!take(b, BUTTON_PRESSED, BUTTON_HELD)) return 0;
        pushnumber(static_cast<SpriteEventData*>(e->data)->value);
        return 1;
    }
    case SpriteMouseOver: {
        if (!in || !p->hover) return 0;
        Image* o = liveobject(p, e);
        if (!o || p->hover->object != o) return 0;
        auto* d = static_cast<SpriteEventData*>(e->data);
        uint32_t was = o->hover;
        o->hover = 1;
        // Fires when the mouse has just come onto the object, then in every
        // tick in which it moved on it.
        if (was != 0 && d->x == in->mousex && d->y == in->mousey) return 0;
        d->x = in->mousex;
        d->y = in->mousey;
        pushnumber(d->value);
        return 1;
    }
    case SpriteMouseLeave: {
        if (!p->lasthover) return 0;
        Image* o = liveobject(p, e);
        if (!o || p->lasthover->object != o || o->hover == 0) return 0;
        o->hover = 0;
        pushnumber(static_cast<SpriteEventData*>(e->data)->value);
        return 1;
    }
    default:
        return 0;
    }
}

PLUGIN_EXPORT int saveeventdata(plat::file* f, EventEntry* e) {
    if (!e || e->kind < SpriteLeftClick || e->kind > RightRelease) return 1;
    std::string rec;
    Process* p = currentprocess;
    auto* d = static_cast<SpriteEventData*>(e->data);
    int object = -1, frame = -1;
    if (d && p) {
        for (ObjectRecord* r = p->objects; r && object < 0; r = static_cast<ObjectRecord*>(r->next))
            if (r->object == d->object) object = positionof(p->objects, r);
        frame = positionof(p->frames, d->frame);
    }
    if (object >= 0 && frame >= 0) {
        putu32(rec, 1);
        putu32(rec, static_cast<uint32_t>(object));
        putu16(rec, d->value);
        putu32(rec, static_cast<uint32_t>(frame));
        puti32(rec, d->x);
        puti32(rec, d->y);
    } else {
        putu32(rec, 0);
    }
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

PLUGIN_EXPORT int32_t loadeventdata(const uint8_t* p, const uint8_t* end, EventEntry* e) {
    if (!e || e->kind < SpriteLeftClick || e->kind > RightRelease) return 0;
    ByteReader in(p, end);
    uint32_t present = 0;
    if (!in.u32(present)) return -1;
    if (present == 0) return 4;
    uint32_t object = 0, frame = 0;
    uint16_t value = 0;
    int32_t x = 0, y = 0;
    if (!in.u32(object) || !in.u16(value) || !in.u32(frame) || !in.i32(x) || !in.i32(y)) return -1;
    Process* pr = currentprocess;
    ObjectRecord* r = pr && pr->objects && object <= INT32_MAX
                          ? static_cast<ObjectRecord*>(pr->objects->nth(static_cast<int>(object)))
                          : nullptr;
    // A record that names no restored object leaves the entry without
    // data: its event never fires.
    if (!r || !r->object) return 22;
    auto* d = static_cast<SpriteEventData*>(std::malloc(sizeof(SpriteEventData)));
    if (!d) return 22;
    d->object = r->object;
    d->value = value;
    d->frame = pr->frames && frame <= INT32_MAX ? static_cast<VariableFrame*>(pr->frames->nth(static_cast<int>(frame)))
                                                 : nullptr;
    d->x = x;
    d->y = y;
    if (e->data) deleteeventdata(e->data);
    e->data = d;
    return 22;
}

PLUGIN_EXPORT void deleteeventdata(void* data) { std::free(data); }

plat::module* basemodule() {
    // The host writes the plug-in's handle into every node of its lists.
    if (plat::module* m = pluginmodule()) return m;
    Process* p = currentprocess;
    for (PluginRecord* r = p && p->plugins ? *p->plugins : nullptr; r; r = static_cast<PluginRecord*>(r->next))
        if (plat::getprocaddress(r->module, "checkevent") == reinterpret_cast<void*>(&checkevent)) return r->module;
    return nullptr;
}
