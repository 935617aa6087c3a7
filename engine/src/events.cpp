// Event entries: registration, lookup, running handlers, and the module
// unload that the Module type asks for.
#include <cstring>
#include <utility>
#include "engine/events.h"
#include "engine/process.h"
#include "jz3/inputstate.h"
#include "platform/modules.h"

checkeventproc findcheckevent(plat::module* owner) {
    return owner ? reinterpret_cast<checkeventproc>(plat::getprocaddress(owner, "checkevent")) : nullptr;
}
saveeventdataproc findsaveeventdata(plat::module* owner) {
    return owner ? reinterpret_cast<saveeventdataproc>(plat::getprocaddress(owner, "saveeventdata")) : nullptr;
}
loadeventdataproc findloadeventdata(plat::module* owner) {
    return owner ? reinterpret_cast<loadeventdataproc>(plat::getprocaddress(owner, "loadeventdata")) : nullptr;
}

int pressedkey(const jz3InputState* in) {
    if (!in || !in->keys) return -1;
    const int n = in->keycount < 256 ? in->keycount : 256;
    for (int i = 0; i < n; ++i)
        if (in->keys[i].state == BUTTON_PRESSED) return i;
    return -1;
}

int presseddirection(const jz3InputState* in) {
    if (!in) return -1;
    const std::pair<jz3ButtonState, int> dirs[] = {{in->joydown, 3}, {in->joyup, 1}, {in->joyright, 2}, {in->joyleft, 0}};
    for (auto [state, value] : dirs)
        if (state == BUTTON_PRESSED) return value;
    return -1;
}

int pressedbutton(const jz3InputState* in) {
    if (!in) return -1;
    for (int i = 0; i < 9; ++i)
        if (in->joybutton[i] == BUTTON_PRESSED) return i;
    return -1;
}

EventEntry* Process::findevent(plat::module* owner, int kind, ModuleRecord* module, void* data) {
    EventEntry* found = nullptr;
    // The list is in registration order: the last match is the newest.
    for (EventEntry* e = events; e; e = static_cast<EventEntry*>(e->next)) {
        if (e->owner == owner && e->kind == kind && e->data == data && (!module || e->module == module)) found = e;
    }
    return found;
}

namespace {
// Hands a data block that no entry keeps back to its owner (an entry's
// destructor frees its data through the owner's deleteeventdata).
void releasedata(plat::module* owner, void* data) {
    if (!data) return;
    auto* e = new EventEntry;
    e->owner = owner;
    e->data = data;
    delete e;
}
}  // namespace

int Process::setevent(plat::module* owner, int kind, uint32_t address, int polledfirst, void* data) {
    plat::module* o = nullptr;
    if (version >= 2.2) {
        o = owner;
        if (!o && plugins && *plugins) o = (*plugins)->module;
    }
    CallFrame* c = currentcall();
    if (!c || !c->module) {
        // An entry must name the module its handler runs in.
        releasedata(o, data);
        return 0;
    }
    if (EventEntry* old = findevent(o, kind, c->module, data)) {
        // A registration that passes the block the old entry holds keeps it
        // alive for the new entry (or for the release below).
        if (data) old->data = nullptr;
        jz3listremove(events, old);
    }
    if (address == 0) {
        releasedata(o, data);
        return 1;
    }
    auto* e = new EventEntry;
    e->owner = o;
    e->kind = static_cast<uint16_t>(kind);
    e->module = c->module;
    e->address = address;
    e->polledfirst = polledfirst;
    e->data = data;
    jz3listappend(events, e);
    return 1;
}

namespace {
int pushnumber(float v) {
    auto* n = new Number;
    n->value = v;
    return push(n, stacknumber);
}

// The common end of a handler's run: its result is dropped off the stack
// (unless a load has reset everything meanwhile) and the yield is over.
void afterhandler(Process* p) {
    if (p->oldmodules) return;
    Object discard;
    pop(&discard);
    p->yield = 0;
}
}  // namespace

int Process::runhandler(EventEntry* entry, int value) {
    if (!entry || !entry->module) return 0;
    // The entry may be deleted while its handler runs.
    ModuleRecord* m = entry->module;
    uint32_t address = entry->address;
    if (version < 2.2) {
        switch (entry->kind) {
        case LeftPress:
        case RightPress:
            if (input) {
                pushnumber(static_cast<float>(input->mousex));
                pushnumber(static_cast<float>(input->mousey));
            }
            break;
        case KeyPress:
        case Direction:
        case ButtonPress:
            pushnumber(static_cast<float>(value));
            break;
        default:
            break;
        }
    }
    appendcall(new CallFrame(m, address, 0));
    pushframe();
    if (!m->run()) return 0;
    afterhandler(this);
    return 1;
}

int Process::runslothandler(ObjectRecord* record, int slot) {
    if (!record || slot < 0 || slot > 3) return 0;
    HandlerSlot h = record->slots[slot];  // the record may go while it runs
    if (!h.module) return 0;
    // The slot's value is pushed as the 4 bytes of a float.
    auto* n = new Number;
    std::memcpy(&n->value, &h.value, 4);
    push(n, stacknumber);
    appendcall(new CallFrame(h.module, h.address, 0));
    pushframe();
    if (!h.module->run()) return 0;
    if (!oldmodules) {
        afterhandler(this);
        if (input) {
            input->lbutton = BUTTON_HELD;
            input->rbutton = BUTTON_HELD;
        }
    }
    return 1;
}

int Process::unloadmodule(CallFrame* call, VariableFrame* frame) {
    if (!call || !callstack || call == callstack) return 0;
    bool oncallstack = false;
    for (CallFrame* c = callstack; c && !oncallstack; c = static_cast<CallFrame*>(c->next)) oncallstack = c == call;
    if (!oncallstack) return 0;
    // Popping "every frame after" a frame that is not in the list would pop
    // them all, general's globals included.
    if (frameindex(frame) == notfound) return 0;

    ModuleRecord* m = call->module;
    // Cut the call stack before call: call and every later one go.
    CallFrame* before = callstack;
    while (before->next != call) before = static_cast<CallFrame*>(before->next);
    before->next = nullptr;
    call->deleteall();
    changed();
    dropmodule = m;
    while (currentframe() && currentframe() != frame) popframe();
    unloading = 1;
    return 1;
}

int Process::isframelive(VariableFrame* frame) {
    if (!lockedframes) return 1;
    uint16_t at = frameindex(frame);
    if (at == notfound) return 0;
    for (LockedFrameNode* l = lockedframes; l; l = static_cast<LockedFrameNode*>(l->next)) {
        uint16_t locked = frameindex(l->frame);
        if (locked != notfound && at < locked) return 0;
    }
    return 1;
}

void Process::clearhandlerslots(ModuleRecord* module) {
    if (!module) return;
    for (ObjectRecord* r = objects; r; r = static_cast<ObjectRecord*>(r->next)) {
        for (HandlerSlot& h : r->slots) {
            if (h.module == module) h = HandlerSlot{};
        }
    }
}
