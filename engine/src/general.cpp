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
    for (UsedTypeNode* t = types; t && i < 65535; t = static_cast<UsedTypeNode*>(t->next), ++i)
        if (t->entry && sametypename(t->entry->typename_, typename_)) return static_cast<uint16_t>(i);
    return 65535;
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
            uint16_t type = v->object ? typeindex(v->object->typename_) : 65535;
            // A global that could not be read back would make the whole file
            // useless at the next start.
            if (type == 65535) {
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

int Process::readgeneral() {
    std::string path = generalpath(basedir);
    if (!plat::fileexists(path)) return 1;
    std::vector<uint8_t> data;
    if (!plat::readall(path, data)) return 0;
    const uint8_t* end = data.data() + data.size();
    ByteReader in(data.data(), end);
    int32_t count;
    if (!in.i32(count)) return 0;
    int32_t have = frames && frames->variables ? frames->variables->count() : 0;
    if (count != have) return 0;
    for (VariableNode* v = frames ? frames->variables : nullptr; v; v = static_cast<VariableNode*>(v->next)) {
        uint16_t type;
        if (!in.u16(type) || !v->object || type != typeindex(v->object->typename_)) return 0;
        const uint8_t* at = in.pos();
        const uint8_t* next = v->object->loadstate(at, end);
        if (!next || next < at || next > end) return 0;
        in = ByteReader(next, end);
    }
    return 1;
}
