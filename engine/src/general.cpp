// The persistent globals: the variables of module general (frame 0), kept in
// "general.dat" of the app folder across runs.
#include <string>
#include <vector>
#include "engine/bytes.h"
#include "engine/process.h"
#include "engine/saveslots.h"
#include "platform/files.h"
#include "platform/msgbox.h"

std::string generalpath(const char* basedir) { return std::string(basedir ? basedir : "") + "general.dat"; }

uint16_t Process::typeindex(const char* typename_) {
    uint32_t i = 0;
    for (UsedTypeNode* t = types; t && i < notfound; t = static_cast<UsedTypeNode*>(t->next), ++i)
        if (t->entry && sametypename(t->entry->typename_, typename_)) return static_cast<uint16_t>(i);
    return notfound;
}

int Process::isglobal(Object* object) {
    if (!generalloaded || !modules || !frames || !object) return 0;
    auto* last = static_cast<ModuleRecord*>(modules->last());
    if (last->isgeneral) return 0;
    for (VariableNode* v = frames->variables; v; v = static_cast<VariableNode*>(v->next))
        if (v->object == object) return 1;
    return 0;
}

int Process::writegeneral() {
    // While general is the only call its globals are still being set up.
    if (callstack && !callstack->next) return 1;
    // Written once at the end of the tick, however often globals change.
    generaldirty = 1;
    return 1;
}

int Process::flushgeneral() {
    if (!generaldirty) return 1;
    generaldirty = 0;
    if (!basedir || !frames) return 1;

    plat::atomicwriter w;
    bool ok = w.open(generalpath(basedir)) != 0;
    if (ok) {
        std::string rec;
        int32_t count = frames->variables ? frames->variables->count() : 0;
        puti32(rec, count);
        ok = w.write(rec.data(), rec.size()) != 0;
        for (VariableNode* v = frames->variables; ok && v; v = static_cast<VariableNode*>(v->next)) {
            uint16_t type = v->object ? typeindex(v->object->typename_) : notfound;
            // A global that could not be read back would make the whole file
            // useless at the next start.
            if (type == notfound) {
                ok = false;
                break;
            }
            rec.clear();
            putu16(rec, type);
            ok = w.write(rec.data(), rec.size()) && v->object->savestate(w.handle());
        }
    }
    // The old file is replaced only by a complete new one.
    if (ok) ok = w.commit() != 0;
    if (!ok) {
        plat::messagebox(textsavefailed, captionsave);
        return 0;
    }
    return 1;
}

int readgeneraldata(Process* p, const uint8_t* data, size_t size, bool deferrefs) {
    UnresolvedRef* before = p->unresolved ? static_cast<UnresolvedRef*>(p->unresolved->last()) : nullptr;
    int ok = 1;
    ByteReader in(data, size);
    const uint8_t* end = in.limit();
    VariableNode* vars = p->frames ? p->frames->variables : nullptr;
    int32_t count;
    if (!in.i32(count) || count != (vars ? vars->count() : 0)) ok = 0;
    for (VariableNode* v = vars; ok && v; v = static_cast<VariableNode*>(v->next)) {
        uint16_t type;
        if (!in.u16(type) || !v->object || type != p->typeindex(v->object->typename_)) {
            ok = 0;
            break;
        }
        const uint8_t* at = in.pos();
        const uint8_t* next = v->object->loadstate(at, end);
        if (!next || next < at || next > end) {
            ok = 0;
            break;
        }
        in = ByteReader(next, end);
    }
    if (!deferrefs) {
        // References to variables that do not exist yet are settled now: no
        // restore follows that would bind them later.
        UnresolvedRef* added = before ? static_cast<UnresolvedRef*>(before->next) : p->unresolved;
        if (before)
            before->next = nullptr;
        else
            p->unresolved = nullptr;
        for (UnresolvedRef* u = added; u; u = static_cast<UnresolvedRef*>(u->next))
            if (u->target) *u->target = p->variable(u->frame, u->variable);
        jz3listdeleteall(added);
    }
    return ok;
}

int readgeneralfile(Process* p, bool deferrefs) {
    std::string path = generalpath(p->basedir);
    if (!plat::fileexists(path)) return 1;
    std::vector<uint8_t> data;
    if (!plat::readall(path, data)) return 0;
    return readgeneraldata(p, data.data(), data.size(), deferrefs);
}

int Process::readgeneral() {
    if (readgeneralfile(this, false)) return 1;
    // Main does not start: the player is told which file stands in the way.
    showunreadable(generalpath(basedir).c_str());
    return 0;
}
