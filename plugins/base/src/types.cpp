// Module, Display, Clickable and Edit.
#include <string>
#include "base/base.h"
#include "common/imagemethods.h"
#include "engine/argstack.h"
#include "engine/bytes.h"
#include "engine/convert.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "jz3/app.h"
#include "jz3/edit.h"
#include "platform/files.h"

MethodDescriptor* Module::methods = nullptr;
MethodDescriptor* Display::methods = nullptr;
MethodDescriptor* Clickable::methods = nullptr;
MethodDescriptor* Edit::methods = nullptr;

// ---------------------------------------------------------------------------
// Module

// The loaded module is left running: ending it is exitmodule's work.
Module::~Module() = default;

int Module::callmethod(int index) { return callmethodin(methods, index, this); }

CallFrame* Module::findcall() const {
    Process* p = currentprocess;
    if (!p || !module) return nullptr;
    // The record may be gone (dropped by an unload, or by a load or reset):
    // only a record still listed is looked for.
    bool listed = false;
    for (ModuleRecord* m = p->modules; m && !listed; m = static_cast<ModuleRecord*>(m->next)) listed = m == module;
    if (!listed) return nullptr;
    for (CallFrame* c = p->callstack; c; c = static_cast<CallFrame*>(c->next))
        if (c->module == module) return c;
    return nullptr;
}

int Module::savestate(plat::file* f) {
    Process* p = currentprocess;
    std::string rec;
    CallFrame* c = findcall();
    putu16(rec, p && c ? p->callframeindex(c) : 65535);
    putu16(rec, p && caller ? p->frameindex(caller) : 65535);
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

const uint8_t* Module::loadstate(const uint8_t* p, const uint8_t* end) {
    ByteReader in(p, end);
    uint16_t call = 0, frame = 0;
    if (!in.u16(call) || !in.u16(frame)) return nullptr;
    Process* pr = currentprocess;
    module = nullptr;
    caller = nullptr;
    if (pr && call != 65535 && pr->callstack)
        if (auto* c = static_cast<CallFrame*>(pr->callstack->nth(call))) module = c->module;
    if (pr && frame != 65535 && pr->frames) caller = static_cast<VariableFrame*>(pr->frames->nth(frame));
    return in.pos();
}

int module_loadmodule(Object* self) {
    auto* m = static_cast<Module*>(self);
    Process* p = currentprocess;
    if (!popexactcount(1)) return 0;
    String name;
    if (!pop(&name)) return 0;
    if (!p) return 0;
    CallFrame* running = m->findcall();
    if (!running) {
        // First load, or the module loaded before has returned: the new one
        // runs at once, inside this call.
        VariableFrame* current = p->currentframe();
        CallFrame* c = p->pushmodule(name.str());
        if (!c) return 0;
        m->caller = current;
        m->module = c->module;
        return c->module->run();
    }
    // The module loaded before still runs: it is ended, and the new one
    // starts when the interpreter next resumes.
    if (!p->unloadmodule(running, m->caller)) return 0;
    m->module = nullptr;
    CallFrame* c = p->pushmodule(name.str());
    if (!c) return 0;
    m->module = c->module;
    return 1;
}

int module_exitmodule(Object* self) {
    auto* m = static_cast<Module*>(self);
    if (!popexactcount(0)) return 0;
    Process* p = currentprocess;
    CallFrame* running = m->findcall();
    if (running) {
        if (!p->unloadmodule(running, m->caller)) return 0;
    }
    // Nothing running: there is nothing to end.
    m->module = nullptr;
    m->caller = nullptr;
    return 1;
}

// ---------------------------------------------------------------------------
// Display

namespace {
void shakescreen(int dx, int dy) {
    if (currentprocess && currentprocess->app) currentprocess->app->shake(dx, dy);
}
}  // namespace

Display::~Display() { shakescreen(0, 0); }

int Display::callmethod(int index) { return callmethodin(methods, index, this); }

// n ticks of shaking: n - 1 ticks of random offsets within half the
// amplitudes either way, then the rest position.
void Display::update() {
    if (framesleft == 0) return;
    if (framesleft > 0) --framesleft;  // a negative count shakes until stopped
    if (framesleft == 0) {
        shakescreen(0, 0);
        return;
    }
    const double k = 1.0 / 32767.1;
    const double r1 = baserand(), r2 = baserand();
    const double ax = xamplitude, ay = yamplitude;
    shakescreen(ftoi(r1 * k * ax - ax * 0.5), ftoi(r2 * k * ay - ay * 0.5));
}

int display_shake(Object* self) {
    auto* d = static_cast<Display*>(self);
    if (!popexactcount(3)) return 0;
    float ay, ax, frames;
    if (!popfloat(ay) || !popfloat(ax) || !popfloat(frames)) return 0;
    d->framesleft = ftoi(frames);
    d->xamplitude = ftoi(ax);
    d->yamplitude = ftoi(ay);
    shakescreen(0, 0);
    return 1;
}

// ---------------------------------------------------------------------------
// Clickable and Edit

int Clickable::callmethod(int index) { return callmethodin(methods, index, this); }
int Edit::callmethod(int index) { return callmethodin(methods, index, this); }

namespace {
// The text entry of an Edit: a class of this plug-in, so that deleting it
// frees it with the allocator that made it.
class EditSprite : public jz3DXGEdit {};
}  // namespace

jz3Sprite* Edit::makesprite() { return new EditSprite; }

int clickable_render(Object* self) {
    auto* o = static_cast<Image*>(self);
    if (!o->sprite) return 0;
    if (!popexactcount(1)) return 0;
    float param;
    if (!popfloat(param)) return 0;
    // Listed for hit tests only: its area reacts, nothing is drawn.
    if (currentprocess) currentprocess->adddisplay(o, 0, ftoi(param));
    return 1;
}

int edit_gettext(Object* self) {
    auto* o = static_cast<Image*>(self);
    if (!popexactcount(1)) return 0;
    String out;
    out.isref = 1;
    if (!pop(&out)) return 0;
    if (!o->sprite) return 0;
    const char* text = static_cast<jz3DXGEdit*>(o->sprite)->text;
    Object* target = out.resolve();
    if (target == &out) return 0;
    target->setvalue(text ? text : "");
    return 1;
}
