// The message-window plug-in tqpTXWS: the registries of the types "TXW" and
// "CS" and of the global function showmsgboxes, the windows shown on the
// screen, and the reference events of typed text.
//
// A reference event's record in a save slot (little-endian, 8 bytes):
//   object index  32-bit position of the window's record in Process::objects;
//                 0xFFFFFFFF when the entry has no window (it never fires)
//   id            32-bit, the reference's id
#include <algorithm>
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
#include "messagewindow.h"
#include "platform/files.h"

int32_t defaultvisible = 1;

namespace {

// The windows whose render method ran (and that were not cleared since), in
// the order of their last render.
std::vector<MessageWindow*> shown;

const FunctionSpec functions[] = {
    {"showmsgboxes", {"Number"}, showmsgboxes},
};

const MethodSpec windowmethods[] = {
    {0, "create", {"String", "Number", "Number", "Number", "Number"}, txw_create},
    {1, "load", {"String", "Number", "Number"}, txw_load},
    {2, "setposition", {"Number", "Number"}, image_setposition},
    {3, "render", {"Number"}, txw_render},
    {4, "clear", {}, txw_clear},
    {5, "textout", {"Number", "Number", "String"}, image_textout},
    {6, "setfont", {"String"}, txw_setfont},
    {7, "settextcolor", {"Number", "Number", "Number"}, txw_settextcolor},
    {8, "setblend", {"Number", "Number"}, image_setblend},
    {9, "fill", {"Number", "Number", "Number"}, txw_fill},
    {10, "fade", {"Number", "Number"}, image_fade},
    {11, "onLclick", {"Address", "Number"}, image_onLclick},
    {12, "onRclick", {"Address", "Number"}, image_onRclick},
    {13, "onmouseover", {"Address", "Number"}, image_onmouseover},
    {14, "onmouseleave", {"Address", "Number"}, image_onmouseleave},
    {15, "settext", {"String"}, txw_settext},
    {16, "addtext", {"String"}, txw_addtext},
    {17, "cleartext", {}, txw_cleartext},
    {18, "setspeed", {"Number"}, txw_setspeed},
    {19, "setspace", {"Number", "Number"}, txw_setspace},
    {20, "showall", {}, txw_showall},
    {21, "move", {"Number", "Number", "Number"}, image_move},
    {22, "setrubifont", {"String"}, txw_setrubifont},
    {23, "rubi", {"String", "String"}, txw_rubi},
    {24, "refstart", {"Number"}, txw_refstart},
    {25, "refend", {}, txw_refend},
};

const MethodSpec buttonmethods[] = {
    {0, "create", {"String", "Number", "Number", "Number", "Number"}, image_create},
    {1, "load", {"String", "Number", "Number"}, image_load},
    {2, "loadanim", {"String"}, image_loadanim},
    {3, "setposition", {"Number", "Number"}, image_setposition},
    {4, "render", {"Number"}, image_render},
    {5, "clear", {}, image_clear},
    {6, "textout", {"Number", "Number", "String"}, image_textout},
    {7, "setfont", {"String"}, image_setfont},
    {8, "settextcolor", {"Number", "Number", "Number"}, image_settextcolor},
    {9, "setblend", {"Number", "Number"}, image_setblend},
    {10, "fill", {"Number", "Number", "Number"}, image_fill},
    {11, "onLclick", {"Address", "Number"}, image_onLclick},
    {12, "onRclick", {"Address", "Number"}, image_onRclick},
    {13, "onmouseover", {"Address", "Number"}, image_onmouseover},
    {14, "onmouseleave", {"Address", "Number"}, image_onmouseleave},
    {15, "settext", {"Number", "Number", "String"}, cs_settext},
};

const TypeSpec types[] = {
    {"TXW", makeobject<MessageWindow>, &MessageWindow::methods, windowmethods},
    {"CS", makeobject<TextButton>, &TextButton::methods, buttonmethods},
};

constinit PluginTable table(types, functions);

}  // namespace

TQ_PLUGIN_ENTRY(table)

MethodDescriptor* MessageWindow::methods = nullptr;
MethodDescriptor* TextButton::methods = nullptr;

plat::module* txwsmodule() {
    // The host writes the plug-in's handle into every node of its lists.
    FunctionDescriptor* f = table.funclist();
    return f ? f->module : nullptr;
}

void addshown(MessageWindow* w) { shown.push_back(w); }
void removeshown(MessageWindow* w) { std::erase(shown, w); }
bool isshown(const MessageWindow* w) { return std::find(shown.begin(), shown.end(), w) != shown.end(); }

PLUGIN_EXPORT int showmsgboxes() {
    if (!popexact(1)) return 0;
    float v;
    if (!popfloat(v)) return 0;
    for (MessageWindow* w : shown) {
        if (w->sprite) {
            w->sprite->clear(1);
            w->sprite->redraw();
        }
        w->visible = ftoi(v);
        defaultvisible = w->visible;
    }
    return 1;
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
