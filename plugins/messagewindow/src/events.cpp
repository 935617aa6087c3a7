// The reference events of typed text: the check of a window's regions
// under the mouse, and the events' records in save slots.
//
// A reference event's record in a save slot (little-endian, 8 bytes):
//   object index  32-bit position of the window's record in Process::objects;
//                 0xFFFFFFFF when the entry has no window (it never fires)
//   id            32-bit, the reference's id
#include <cstdlib>
#include <string>
#include <vector>

#include "common/imagemethods.h"
#include "common/plugintable.h"
#include "engine/argstack.h"
#include "engine/bytes.h"
#include "engine/convert.h"
#include "engine/events.h"
#include "engine/export.h"
#include "engine/process.h"
#include "jz3/inputstate.h"
#include "messagewindow/messagewindow.h"
#include "platform/files.h"

plat::module* txwsmodule() {
    return pluginmodule();
}

PLUGIN_EXPORT int checkevent(EventEntry* e) {
    Process* p = currentprocess;
    if (!e || !p || !defaultvisible || e->kind != 0 || !e->data) return 0;
    auto* d = static_cast<RefEventData*>(e->data);
    MessageWindow* w = d->window;
    if (!w || !isshown(w) || !w->sprite) return 0;
    TextWindowSprite* s = w->textwindow();
    if (!s->refs || !p->input) return 0;
    jz3InputState* in = p->input;
    const int32_t mx = ftoi(double(in->mousex) - double(w->x));
    const int32_t my = ftoi(double(in->mousey) - double(w->y));
    // The last region first: the one opened later answers first.
    std::vector<RefRegion*> regions;
    for (RefRegion* r = s->refs; r; r = static_cast<RefRegion*>(r->next)) regions.push_back(r);
    for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
        RefRegion* r = *it;
        if (r->flags == 7 || r->id != d->id) continue;
        const bool inside = r->left <= mx && mx <= r->right && r->top <= my && my <= r->bottom;
        if (inside) {
            r->hover = 1;
            // The press stays for the other entries of this tick.
            if (!(r->flags & 1) && in->lbutton == BUTTON_PRESSED) {
                pushnumber(0);
                return 1;
            }
            if (!(r->flags & 2) && (mx != r->lastx || my != r->lasty)) {
                r->lastx = mx;
                r->lasty = my;
                pushnumber(1);
                return 1;
            }
        } else if (r->hover) {
            r->hover = 0;
            if (!(r->flags & 4)) {
                pushnumber(2);
                return 1;
            }
        }
    }
    return 0;
}

PLUGIN_EXPORT int saveeventdata(plat::file* f, EventEntry* e) {
    if (!e) return 1;
    auto* d = static_cast<RefEventData*>(e->data);
    Process* p = currentprocess;
    int index = -1, at = 0;
    if (d && d->window && p)
        for (ObjectRecord* r = p->objects; r && index < 0; r = static_cast<ObjectRecord*>(r->next), ++at)
            if (r->object == d->window) index = at;
    // An entry whose window is gone is written as one without a window, so
    // that it does not stop every later save.
    std::string rec;
    putu32(rec, index < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(index));
    putu32(rec, d ? d->id : 0);
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

PLUGIN_EXPORT int32_t loadeventdata(const uint8_t* at, const uint8_t* end, EventEntry* e) {
    if (!e) return -1;
    ByteReader in(at, end);
    uint32_t index = 0, id = 0;
    if (!in.u32(index) || !in.u32(id)) return -1;
    Process* p = currentprocess;
    MessageWindow* w = nullptr;
    if (p && p->objects && index <= INT32_MAX) {
        auto* r = static_cast<ObjectRecord*>(p->objects->nth(static_cast<int>(index)));
        // Only a message window's record names a window.
        if (r && r->object && sametypename(r->object->typename_, "TXW")) w = static_cast<MessageWindow*>(r->object);
    }
    auto* d = static_cast<RefEventData*>(std::malloc(sizeof(RefEventData)));
    if (!d) return -1;
    d->window = w;
    d->id = id;
    if (e->data) deleteeventdata(e->data);
    e->data = d;
    return 8;
}

PLUGIN_EXPORT void deleteeventdata(void* data) { std::free(data); }
