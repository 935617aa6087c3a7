// The per-tick scheduler: what the run scene does once per tick of the
// fixed-rate loop.
#include <vector>
#include "engine/events.h"
#include "engine/image.h"
#include "engine/process.h"
#include "engine/saveslots.h"
#include "engine/waiter.h"
#include "engine/watchdog.h"
#include "jz3/inputstate.h"
#include "jz3/sprite.h"
#include "platform/files.h"
#include "platform/msgbox.h"

namespace {

// Runs the interpreter on the current call unless there is none (or it has
// no code to run).
int resume(Process* p) {
    CallFrame* c = p->currentcall();
    if (!c || !c->module) return 1;
    return c->module->run();
}

// The record under the mouse: the last hit entry of the display list in
// drawing order, entries with a non-zero param taking precedence over those
// with param 0.  Only objects with a record take part; the visible flag is
// not looked at.  With leave set (the old-style pass), every record that is
// not hit and still marked hovered is unmarked, and its mouse-leave handler
// runs at once: *ran is set and *result holds its result.
ObjectRecord* pick(Process* p, bool leave, bool* ran, int* result) {
    ObjectRecord* picked = nullptr;
    int pickedparam = 0;
    if (!p->input) return nullptr;
    const int x = p->input->mousex, y = p->input->mousey;
    for (DisplayEntry* e = p->display; e; e = static_cast<DisplayEntry*>(e->next)) {
        ObjectRecord* r = e->object ? p->findobject(e->object) : nullptr;
        if (!r) continue;
        jz3Sprite* s = e->object->sprite;
        if (s && s->hittest(x, y)) {
            if (e->param != 0 || !picked || pickedparam == 0) {
                picked = r;
                pickedparam = e->param;
            }
        } else if (leave && r->hover && p->isframelive(r->slots[slotmouseleave].frame)) {
            r->hover = 0;
            if (r->slots[slotmouseleave].module) {
                *ran = true;
                *result = p->runslothandler(r, slotmouseleave);
                return nullptr;
            }
        }
    }
    return picked;
}

// The new-style dispatch: each owner plug-in's checkevent decides whether
// its entries fired.  Polled-first entries go first; within a pass the
// newest entry first.
int poll(Process* p) {
    for (int pass = 0; pass < 2; ++pass) {
        const bool first = pass == 0;
        int n = p->events ? p->events->count() : 0;
        for (int at = n - 1; at >= 0; --at) {
            // Handlers change the list: each position is fetched afresh.
            auto* e = p->events ? static_cast<EventEntry*>(p->events->nth(at)) : nullptr;
            if (!e || (e->polledfirst != 0) != first) continue;
            checkeventproc check = findcheckevent(e->owner);
            if (!check || !check(e)) continue;
            int r = p->runhandler(e, 0);
            if (p->unloading || p->oldmodules) return r;
        }
    }
    return 1;
}

// The built-in dispatch of apps below 2.2: at most one handler per tick.
int classicdispatch(Process* p) {
    // Display mode changes.
    int mode = p->getdisplaymode();
    if (p->lastdisplaymode < 0) p->lastdisplaymode = mode;
    if (mode != p->lastdisplaymode) {
        p->lastdisplaymode = mode;
        if (EventEntry* e = p->findevent(nullptr, DisplayModeChange, nullptr, nullptr)) return p->runhandler(e, 0);
    }
    jz3InputState* in = p->input;
    if (!in) return 1;

    bool ran = false;
    int result = 1;
    ObjectRecord* picked = pick(p, true, &ran, &result);
    if (ran) return result;

    auto slotready = [p](ObjectRecord* r, int slot) {
        return r && r->slots[slot].module && p->isframelive(r->slots[slot].frame);
    };
    // Presses: the object under the mouse first, else a press entry.
    struct press {
        jz3ButtonState* state;
        int slot;
        int kind;
    };
    for (press b : {press{&in->lbutton, slotleftclick, LeftPress}, press{&in->rbutton, slotrightclick, RightPress}}) {
        if (*b.state != BUTTON_PRESSED) continue;
        if (slotready(picked, b.slot)) {
            *b.state = BUTTON_HELD;
            return p->runslothandler(picked, b.slot);
        }
        if (EventEntry* e = p->findevent(nullptr, b.kind, nullptr, nullptr)) {
            *b.state = BUTTON_HELD;
            return p->runhandler(e, 0);
        }
    }
    // Mouse over: when the mouse has just come onto the object, or has
    // moved on it both across and down.
    if (slotready(picked, slotmouseover)) {
        int was = picked->hover;
        picked->hover = 1;
        if (was == 0 || (in->mousex != picked->lastx && in->mousey != picked->lasty)) {
            picked->lastx = in->mousex;
            picked->lasty = in->mousey;
            return p->runslothandler(picked, slotmouseover);
        }
    }
    // Keys, stick directions and joystick buttons: the first pressed in
    // this tick.
    struct rule {
        EventKind kind;
        int (*pressed)(const jz3InputState*);
    };
    for (rule r : {rule{KeyPress, pressedkey}, rule{Direction, presseddirection}, rule{ButtonPress, pressedbutton}}) {
        if (EventEntry* e = p->findevent(nullptr, r.kind, nullptr, nullptr)) {
            int value = r.pressed(in);
            if (value >= 0) return p->runhandler(e, value);
        }
    }
    return 1;
}

// A pending load: the set-aside code goes, then the slot file is restored.
int pendingload(Process* p) {
    // The restore reads the persistent globals back: they must be on disk.
    p->flushgeneral();
    for (ModuleRecord* m = p->oldmodules; m; m = static_cast<ModuleRecord*>(m->next)) p->clearhandlerslots(m);
    ModuleRecord* old = p->oldmodules;
    p->oldmodules = nullptr;
    if (old) old->deleteall();
    int slot = p->loadslot;
    p->loadslot = -1;

    std::vector<uint8_t> data;
    std::string path = slotpath(p->basedir, slot);
    if (path.empty() || !plat::readall(path, data)) {
        plat::messagebox(textopenfailed, captionslot);
        // Nothing is left to run: the app ends rather than standing still.
        p->reset();
        p->exit();
        return 0;
    }
    if (!p->restore(data.data(), data.size())) return 0;
    CallFrame* c = p->currentcall();
    if (c && !c->waiting) return resume(p);
    return 1;
}

// A pending unload: the dropped module and its entries go, then the
// current call goes on (a new module pushed in place of the dropped one
// starts here).  A call that waits stays waiting: resuming it would run its
// next instruction before its wait is over.
int pendingunload(Process* p) {
    if (ModuleRecord* m = p->dropmodule) {
        p->dropmodule = nullptr;
        for (EventEntry* e = p->events; e;) {
            auto* next = static_cast<EventEntry*>(e->next);
            if (e->module == m) jz3listremove(p->events, e);
            e = next;
        }
        // A module that a remaining call still runs stays.
        bool running = false;
        for (CallFrame* c = p->callstack; c && !running; c = static_cast<CallFrame*>(c->next)) running = c->module == m;
        bool listed = false;
        for (ModuleRecord* r = p->modules; r && !listed; r = static_cast<ModuleRecord*>(r->next)) listed = r == m;
        if (!running && listed) {
            p->clearhandlerslots(m);
            jz3listremove(p->modules, m);
        }
    }
    p->unloading = 0;
    CallFrame* c = p->currentcall();
    if (c && c->waiting) return 1;
    return resume(p);
}

int tick(Process* p) {
    if (p->oldmodules) {
        if (!p->rendered) return 1;
        return pendingload(p);
    }
    if (p->unloading) return pendingunload(p);

    for (VariableFrame* f = p->frames; f; f = static_cast<VariableFrame*>(f->next))
        for (VariableNode* v = f->variables; v; v = static_cast<VariableNode*>(v->next))
            if (v->object) v->object->update();

    for (WaiterNode* n = p->waiters; n;) {
        auto* next = static_cast<WaiterNode*>(n->next);
        if (n->waiter) n->waiter->tick();
        n = next;
    }

    CallFrame* c = p->currentcall();
    if (c && !c->waiting) {
        if (!resume(p)) return 0;
        p->yield = 0;
    }

    if (p->version >= 2.2) {
        ObjectRecord* picked = pick(p, false, nullptr, nullptr);
        if (picked != p->hover) p->lasthover = p->hover;
        p->hover = picked;
        if (!p->events) return 1;
        return poll(p);
    }
    return classicdispatch(p);
}

}  // namespace

int Process::runframe() {
    int r;
    {
        WatchedRun watched(this);
        r = tick(this);
    }
    // The persistent globals changed in this tick are written once.
    flushgeneral();
    return r;
}
