// Save slots: writing the running state into "data%03d.dat", the load
// request, and the restore that the scheduler runs after it.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "engine/bytes.h"
#include "engine/events.h"
#include "engine/image.h"
#include "engine/process.h"
#include "engine/saveslots.h"
#include "platform/files.h"
#include "platform/msgbox.h"

const char* const textsavefailed = "データの保存に失敗しました。";
const char* const textloadfailed = "データの読み込みに失敗しました。";
const char* const textpluginmissing = "データの読み込みに失敗しました。\n必要なpluginが足りません。";
const char* const textnoslot = "%sがありません。";
const char* const textopenfailed = "ファイルのオープンに失敗しました";
const char* const captionsave = "ソラン言語";
const char* const captionslot = "OK";

std::string slotpath(const char* basedir, int slot) {
    if (slot < 0 || slot >= slotcount) return {};
    char name[16];
    std::snprintf(name, sizeof name, "data%03d.dat", slot);
    return std::string(basedir ? basedir : "") + name;
}

namespace {

// Fields are gathered and written in one checked write before each object's
// own record (which the object writes itself) and at the end.
class slotout {
public:
    explicit slotout(plat::atomicwriter& w) : w_(w) {}
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    void u8(uint8_t v) { putu8(buf_, v); }
    void u16(uint16_t v) { putu16(buf_, v); }
    void u32(uint32_t v) { putu32(buf_, v); }
    void i32(int32_t v) { puti32(buf_, v); }
    void raw(const void* p, size_t n) { buf_.append(static_cast<const char*>(p), n); }
    // A 16-bit count; more items than it can hold cannot be saved.
    void count16(size_t n) {
        if (n > 65535) ok_ = false;
        u16(static_cast<uint16_t>(n));
    }
    bool flush() {
        if (ok_ && !buf_.empty()) ok_ = w_.write(buf_.data(), buf_.size()) != 0;
        buf_.clear();
        return ok_;
    }
    // The object's own state record.
    void state(Object* o) {
        if (!flush()) return;
        if (!o->savestate(w_.handle())) ok_ = false;
    }
    plat::file* handle() { return w_.handle(); }

private:
    plat::atomicwriter& w_;
    std::string buf_;
    bool ok_ = true;
};

template <class T>
size_t lengthof(T* head) {
    return head ? static_cast<size_t>(head->count()) : 0;
}

void position(Process* p, slotout& out, Object* o) {
    uint16_t frame = notfound;
    int32_t var = -1;
    if (o) p->locate(o, &frame, &var);
    out.u16(frame);
    out.i32(var);
}

PluginRecord* pluginof(Process* p, plat::module* owner) {
    for (PluginRecord* r = p->plugins ? *p->plugins : nullptr; r; r = static_cast<PluginRecord*>(r->next))
        if (owner && r->module == owner) return r;
    return nullptr;
}


// Takes node out of the list without deleting it.
template <class T>
void unlink(T*& head, T* node) {
    if (head == node) {
        head = static_cast<T*>(node->next);
    } else {
        for (T* p = head; p; p = static_cast<T*>(p->next)) {
            if (p->next == node) {
                p->next = node->next;
                break;
            }
        }
    }
    node->next = nullptr;
}

// True when following referents from some variable comes back to where it
// started: such a reference would never resolve.
bool hasreferencecycle(Process* p) {
    std::unordered_map<Object*, int> state;  // 1 on the current walk, 2 done
    std::vector<Object*> walk;
    for (VariableFrame* f = p->frames; f; f = static_cast<VariableFrame*>(f->next)) {
        for (VariableNode* v = f->variables; v; v = static_cast<VariableNode*>(v->next)) {
            walk.clear();
            Object* o = v->object;
            while (o && state[o] == 0) {
                state[o] = 1;
                walk.push_back(o);
                o = o->referent;
            }
            if (o && state[o] == 1) return true;
            for (Object* w : walk) state[w] = 2;
        }
    }
    return false;
}

// Appends to a list through a kept tail, so that a long list is built in
// one pass.
template <class T>
class appender {
public:
    explicit appender(T*& head) : head_(head), tail_(head ? static_cast<T*>(head->last()) : nullptr) {}
    void add(T* node) {
        if (tail_)
            tail_->next = node;
        else
            head_ = node;
        tail_ = node;
    }

private:
    T*& head_;
    T* tail_;
};

// A slot file being written: the process, the output, and the layout of its
// version.
struct slotsave {
    Process* p;
    slotout& out;
    bool newstyle;

    // A variable position: 16-bit frame index, 32-bit variable index.
    void position(Object* o) { ::position(p, out, o); }
    // A type number that can be made again by the restore; false when the
    // object's type is not among the app's types.
    bool type(Object* o) {
        uint16_t t = o ? p->typeindex(o->typename_) : notfound;
        if (t == notfound) return false;
        out.u16(t);
        return true;
    }
};

// A slot file being read back, on a process that the load request has reset
// (so that frame 0 alone survives once general has loaded).  Every read is
// bounded by the file's end, and every lookup by position goes through
// tables built on the way, so that no file, however long, costs more than a
// pass over it.
class slotrestore {
public:
    slotrestore(Process* p, const uint8_t* data, size_t size)
        : p(p), newstyle(p->version >= 2.2), in(data, size), end(in.limit()) {}

    Process* p;
    const bool newstyle;
    ByteReader in;
    const uint8_t* end;
    // The failure message.
    const char* message = textloadfailed;
    // Records made here (not reused), compared by address only.
    std::unordered_set<ObjectRecord*> created;

    std::vector<ModuleRecord*> modules;              // by saved index
    std::vector<VariableFrame*> frames;              // by index in the frame list
    std::vector<std::vector<Object*>> variables;     // by frame, then variable
    size_t firstsaved = 0;                           // the first frame the file holds

    ModuleRecord* moduleat(uint16_t index) { return index < modules.size() ? modules[index] : nullptr; }
    VariableFrame* frameat(uint16_t index) { return index < frames.size() ? frames[index] : nullptr; }
    Object* variableat(uint16_t frame, int32_t var) {
        if (frame >= variables.size() || var < 0 || static_cast<size_t>(var) >= variables[frame].size())
            return nullptr;
        return variables[frame][var];
    }
    bool position(uint16_t& frame, int32_t& var) { return in.u16(frame) && in.i32(var); }
    // The fix-ups: every reference that a record named before its variable
    // existed is bound (or left unbound when the variable never came).
    void settle() {
        for (UnresolvedRef* u = p->unresolved; u; u = static_cast<UnresolvedRef*>(u->next))
            if (u->target) *u->target = variableat(u->frame, u->variable);
        jz3listdeleteall(p->unresolved);
    }
    // An object reads its own record; the reader goes on after it.
    bool state(Object* o) {
        const uint8_t* at = in.pos();
        const uint8_t* next = o->loadstate(at, end);
        if (!next || next < at || next > end) return false;
        in = ByteReader(next, end);
        return true;
    }
    // A new object of the type at a saved type number.
    Object* make(uint16_t type) {
        auto* t = p->types ? static_cast<UsedTypeNode*>(p->types->nth(type)) : nullptr;
        if (!t || !t->entry) return nullptr;
        return createobjectbyname(t->entry->typename_);
    }
};

// ---- The sections, each written and read side by side ----

// Time and frame count: 32-bit save time, 16-bit number of frames after
// frame 0.  The restore pushes that many frames after the ones that stayed.
bool savehead(slotsave& s) {
    s.out.u32(static_cast<uint32_t>(std::time(nullptr)));
    size_t nframes = lengthof(s.p->frames);
    s.out.count16(nframes ? nframes - 1 : 0);
    return true;
}
bool restorehead(slotrestore& r) {
    // The globals' frame stays through the load; the saved frames follow it.
    if (!r.p->frames) return false;
    uint32_t time;
    uint16_t nframes;
    if (!r.in.u32(time) || !r.in.u16(nframes)) return false;
    // Every saved frame has at least its variable count in the file.
    if (size_t(nframes) * 4 > r.in.left()) return false;
    for (VariableFrame* f = r.p->frames; f; f = static_cast<VariableFrame*>(f->next)) {
        r.frames.push_back(f);
        r.variables.emplace_back();
        for (VariableNode* v = f->variables; v; v = static_cast<VariableNode*>(v->next))
            r.variables.back().push_back(v->object);
    }
    r.firstsaved = r.frames.size();
    appender<VariableFrame> add(r.p->frames);
    for (int i = 0; i < nframes; ++i) {
        auto* f = new VariableFrame;
        add.add(f);
        r.frames.push_back(f);
        r.variables.emplace_back();
    }
    return true;
}

// Modules: 16-bit count; each: 8-bit name length, the name's bytes
// inverted, 16-bit index of the module's frame (65535 none).
bool savemodules(slotsave& s) {
    s.out.count16(lengthof(s.p->modules));
    for (ModuleRecord* m = s.p->modules; m; m = static_cast<ModuleRecord*>(m->next)) {
        size_t len = m->name ? std::strlen(m->name) : 0;
        // The length is 8 bits: a longer name could not be read back.
        if (len > 255) return false;
        s.out.u8(static_cast<uint8_t>(len));
        for (size_t i = 0; i < len; ++i) s.out.u8(static_cast<uint8_t>(~static_cast<uint8_t>(m->name[i])));
        s.out.u16(s.p->frameindex(m->frame));
    }
    return true;
}
bool restoremodules(slotrestore& r) {
    uint16_t nmodules;
    if (!r.in.u16(nmodules)) return false;
    for (int i = 0; i < nmodules; ++i) {
        uint8_t len;
        std::string name;
        uint16_t frame;
        if (!r.in.u8(len) || !r.in.text(name, len) || !r.in.u16(frame)) return false;
        for (char& c : name) c = static_cast<char>(~static_cast<uint8_t>(c));
        name.resize(std::strlen(name.c_str()));
        // A module that cannot be opened would shift every later module
        // index: the calls would run the wrong code.
        ModuleRecord* m = r.p->openmodule(name.c_str(), frame == notfound ? nullptr : r.frameat(frame), 0);
        if (!m) return false;
        r.modules.push_back(m);
    }
    return true;
}

// Calls: 16-bit count; each: 32-bit waiting flag, 16-bit module index,
// 32-bit program counter.
bool savecalls(slotsave& s) {
    s.out.count16(lengthof(s.p->callstack));
    for (CallFrame* c = s.p->callstack; c; c = static_cast<CallFrame*>(c->next)) {
        s.out.i32(c->waiting);
        s.out.u16(s.p->moduleindex(c->module));
        s.out.u32(c->pc);
    }
    return true;
}
bool restorecalls(slotrestore& r) {
    uint16_t ncalls;
    if (!r.in.u16(ncalls)) return false;
    appender<CallFrame> add(r.p->callstack);
    for (int i = 0; i < ncalls; ++i) {
        int32_t waiting;
        uint16_t module;
        uint32_t pc;
        if (!r.in.i32(waiting) || !r.in.u16(module) || !r.in.u32(pc)) return false;
        ModuleRecord* m = r.moduleat(module);
        if (!m) return false;  // a call without code cannot go on
        add.add(new CallFrame(m, pc, waiting));
    }
    return true;
}

// Event entries (after the calls below 2.2, at the end from 2.2 on): 16-bit
// count; each: 16-bit kind, 16-bit module index, 32-bit handler address;
// from 2.2 on also the 32-bit polled-first flag, the owner plug-in's
// 256-byte name field and what the owner's saveeventdata writes.  Below 2.2
// entries have no owner and no data.
bool saveevents(slotsave& s) {
    s.out.count16(lengthof(s.p->events));
    for (EventEntry* e = s.p->events; e && s.out.ok(); e = static_cast<EventEntry*>(e->next)) {
        PluginRecord* owner = nullptr;
        if (s.newstyle && !(owner = pluginof(s.p, e->owner))) return false;
        s.out.u16(e->kind);
        s.out.u16(s.p->moduleindex(e->module));
        s.out.u32(e->address);
        if (!owner) continue;
        s.out.i32(e->polledfirst);
        s.out.raw(owner->name, sizeof owner->name);
        if (saveeventdataproc save = findsaveeventdata(e->owner)) {
            if (!s.out.flush() || !save(s.out.handle(), e)) return false;
        }
    }
    return true;
}
bool restoreevents(slotrestore& r) {
    uint16_t nevents;
    if (!r.in.u16(nevents)) return false;
    appender<EventEntry> add(r.p->events);
    for (int i = 0; i < nevents; ++i) {
        uint16_t kind, module;
        uint32_t address;
        if (!r.in.u16(kind) || !r.in.u16(module) || !r.in.u32(address)) return false;
        int32_t polledfirst = 0;
        PluginRecord* owner = nullptr;
        if (r.newstyle) {
            char name[256];
            if (!r.in.i32(polledfirst) || !r.in.bytes(name, sizeof name)) return false;
            for (PluginRecord* pr = r.p->plugins ? *r.p->plugins : nullptr; pr && !owner;
                 pr = static_cast<PluginRecord*>(pr->next))
                if (strncmp(pr->name, name, sizeof name) == 0) owner = pr;
            if (!owner) {
                r.message = textpluginmissing;
                return false;
            }
        }
        auto* e = new EventEntry;
        e->owner = owner ? owner->module : nullptr;
        e->kind = kind;
        e->module = r.moduleat(module);
        e->address = address;
        e->polledfirst = polledfirst;
        if (loadeventdataproc load = owner ? findloadeventdata(owner->module) : nullptr) {
            const uint8_t* at = r.in.pos();
            int32_t used = load(at, r.end, e);
            if (used < 0 || static_cast<size_t>(used) > r.in.left()) {
                delete e;
                return false;
            }
            r.in.skip(static_cast<size_t>(used));
        }
        // An entry whose module is gone has no code to run its handler.
        if (!e->module) {
            delete e;
            continue;
        }
        add.add(e);
    }
    return true;
}

// Variables of every frame after frame 0: 32-bit count; each: 16-bit type
// number, 32-bit reference flag, then the referent's position (a reference)
// or the object's own state record.  The restore reads the persistent
// globals first, as references may name them.
bool savevariables(slotsave& s) {
    VariableFrame* first = s.p->frames ? static_cast<VariableFrame*>(s.p->frames->next) : nullptr;
    for (VariableFrame* f = first; f && s.out.ok(); f = static_cast<VariableFrame*>(f->next)) {
        s.out.u32(static_cast<uint32_t>(lengthof(f->variables)));
        for (VariableNode* v = f->variables; v && s.out.ok(); v = static_cast<VariableNode*>(v->next)) {
            Object* o = v->object;
            if (!s.type(o)) return false;  // it could not be made again
            s.out.i32(o->isref);
            if (o->isref)
                s.position(o->referent);
            else
                s.out.state(o);
        }
    }
    return true;
}
bool restorevariables(slotrestore& r) {
    if (r.p->generalloaded) readgeneralfile(r.p, true);
    for (size_t fi = r.firstsaved; fi < r.frames.size(); ++fi) {
        appender<VariableNode> add(r.frames[fi]->variables);
        uint32_t count;
        if (!r.in.u32(count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t type;
            int32_t isref;
            if (!r.in.u16(type) || !r.in.i32(isref)) return false;
            Object* o = r.make(type);
            if (!o) return false;
            add.add(new VariableNode(o));
            r.variables[fi].push_back(o);
            o->isref = isref;
            if (isref) {
                uint16_t frame;
                int32_t var;
                if (!r.position(frame, var)) return false;
                if (frame == notfound) continue;
                if (Object* target = r.variableat(frame, var)) {
                    if (!o->bind(target)) return false;  // it would denote itself
                } else {
                    // Declared later: bound once every variable exists.
                    r.p->addunresolved(&o->referent, frame, var);
                }
            } else if (!r.state(o)) {
                return false;
            }
        }
    }
    r.settle();
    return !hasreferencecycle(r.p);
}

// The argument stack, bottom first: 16-bit count; each: 32-bit kind; kind 2:
// the variable's position; other kinds: 16-bit type number and the state
// record.
bool savestack(slotsave& s) {
    StackNode* stack = s.p->stuck ? *s.p->stuck : nullptr;
    s.out.count16(lengthof(stack));
    for (StackNode* n = stack; n && s.out.ok(); n = static_cast<StackNode*>(n->next)) {
        s.out.i32(n->kind);
        if (n->kind == stackvariable) {
            s.position(n->object);
        } else {
            if (!s.type(n->object)) return false;
            s.out.state(n->object);
        }
    }
    return true;
}
bool restorestack(slotrestore& r) {
    uint16_t nstack;
    if (!r.in.u16(nstack)) return false;
    if (!r.p->stuck) return false;
    appender<StackNode> add(*r.p->stuck);
    for (int i = 0; i < nstack; ++i) {
        int32_t kind;
        if (!r.in.i32(kind)) return false;
        Object* o;
        if (kind == stackvariable) {
            uint16_t frame;
            int32_t var;
            if (!r.position(frame, var)) return false;
            o = r.variableat(frame, var);
            if (!o) return false;
        } else {
            uint16_t type;
            if (!r.in.u16(type)) return false;
            o = r.make(type);
            if (!o) return false;
            if (!r.state(o)) {
                delete o;
                return false;
            }
        }
        add.add(new StackNode(o, kind));
    }
    // What the stack's objects asked to be bound is bound now too: no entry
    // may stay behind for a later restore to write through.
    r.settle();
    return true;
}

// Object records in Process::objects order: 16-bit count; each: the
// object's position; below 2.2 also the four handler slots, each a 16-bit
// module index (65535 empty), 32-bit address, 32-bit value and 16-bit frame
// index.
bool saveobjects(slotsave& s) {
    s.out.count16(lengthof(s.p->objects));
    for (ObjectRecord* r = s.p->objects; r; r = static_cast<ObjectRecord*>(r->next)) {
        s.position(r->object);
        if (s.newstyle) continue;
        for (const HandlerSlot& h : r->slots) {
            s.out.u16(s.p->moduleindex(h.module));
            s.out.u32(h.address);
            s.out.i32(h.value);
            s.out.u16(s.p->frameindex(h.frame));
        }
    }
    return true;
}
bool restoreobjects(slotrestore& r) {
    Process* p = r.p;
    // The records in saved order (plug-ins find objects by their record's
    // position); records that objects already have are reused.
    uint16_t nrecords;
    if (!r.in.u16(nrecords)) return false;
    std::unordered_map<Object*, ObjectRecord*> existing;
    for (ObjectRecord* o = p->objects; o; o = static_cast<ObjectRecord*>(o->next)) existing.emplace(o->object, o);
    // The records placed so far go back in front of the others also when
    // the file breaks off in the middle.
    struct merge {
        Process* p;
        ObjectRecord* rebuilt = nullptr;
        ~merge() {
            if (!rebuilt) return;
            if (p->objects) rebuilt->last()->next = p->objects;
            p->objects = rebuilt;
        }
    } placedrecords{p};
    appender<ObjectRecord> add(placedrecords.rebuilt);
    std::unordered_set<Object*> placed;
    for (int i = 0; i < nrecords; ++i) {
        uint16_t frame;
        int32_t var;
        if (!r.position(frame, var)) return false;
        HandlerSlot slots[4];
        if (!r.newstyle) {
            for (HandlerSlot& h : slots) {
                uint16_t module, hframe;
                uint32_t address;
                int32_t value;
                if (!r.in.u16(module) || !r.in.u32(address) || !r.in.i32(value) || !r.in.u16(hframe)) return false;
                if (ModuleRecord* m = r.moduleat(module)) {
                    h.module = m;
                    h.address = address;
                }
                h.value = value;
                h.frame = r.frameat(hframe);
            }
        }
        Object* o = r.variableat(frame, var);
        if (!o) continue;
        // Only a displayable object may have a record: hit tests and
        // plug-ins use it as an Image.
        if (!p->isdisplayable(o)) return false;
        if (!placed.insert(o).second) continue;
        ObjectRecord* rec;
        if (auto at = existing.find(o); at != existing.end()) {
            rec = at->second;
            existing.erase(at);
            unlink(p->objects, rec);
        } else {
            rec = new ObjectRecord(static_cast<Image*>(o));
            r.created.insert(rec);
        }
        if (!r.newstyle)
            for (int k = 0; k < 4; ++k) rec->slots[k] = slots[k];
        add.add(rec);
    }
    return true;
}

// The display list in drawing order: 16-bit count; each: the object's
// position, 32-bit visible flag, 32-bit param.
bool savedisplay(slotsave& s) {
    s.out.count16(lengthof(s.p->display));
    for (DisplayEntry* d = s.p->display; d; d = static_cast<DisplayEntry*>(d->next)) {
        s.position(d->object);
        s.out.i32(d->visible);
        s.out.i32(d->param);
    }
    return true;
}
bool restoredisplay(slotrestore& r) {
    uint16_t ndisplay;
    if (!r.in.u16(ndisplay)) return false;
    appender<DisplayEntry> add(r.p->display);
    std::unordered_set<Object*> shown;
    for (int i = 0; i < ndisplay; ++i) {
        uint16_t frame;
        int32_t var;
        int32_t visible, param;
        if (!r.position(frame, var) || !r.in.i32(visible) || !r.in.i32(param)) return false;
        Object* o = r.variableat(frame, var);
        if (!o) continue;
        // The render pass and the hit tests use every entry as an Image.
        if (!r.p->isdisplayable(o)) return false;
        // One entry per object, as the display list keeps it.
        if (!shown.insert(o).second) continue;
        add.add(new DisplayEntry(static_cast<Image*>(o), visible, param));
    }
    return true;
}

// The order of the sections in a slot file, for both directions.
enum sectionversions { allversions, below22, from22 };
struct slotsection {
    bool (*save)(slotsave&);
    bool (*restore)(slotrestore&);
    sectionversions versions;
    bool in(bool newstyle) const { return versions == allversions || (versions == from22) == newstyle; }
};
constexpr slotsection slotsections[] = {
    {savehead, restorehead, allversions},
    {savemodules, restoremodules, allversions},
    {savecalls, restorecalls, allversions},
    {saveevents, restoreevents, below22},
    {savevariables, restorevariables, allversions},
    {savestack, restorestack, allversions},
    {saveobjects, restoreobjects, allversions},
    {savedisplay, restoredisplay, allversions},
    {saveevents, restoreevents, from22},
};

}  // namespace

int Process::save(int slot) {
    std::string path = slotpath(basedir, slot);
    plat::atomicwriter w;
    bool ok = !path.empty() && w.open(path);
    if (ok) {
        slotout out(w);
        slotsave s{this, out, version >= 2.2};
        for (const slotsection& section : slotsections)
            if (ok && section.in(s.newstyle)) ok = section.save(s);
        // The slot file is replaced only once all of it has been written.
        ok = ok && out.flush() && w.commit();
    }
    if (!ok) {
        plat::messagebox(textsavefailed, captionsave);
        return 0;
    }
    return 1;
}

int Process::load(int slot) {
    std::string path = slotpath(basedir, slot);
    plat::file* f = path.empty() ? nullptr : plat::openfile(path, "rb");
    if (!f) {
        if (path.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "data%03d.dat", slot);
            path = std::string(basedir ? basedir : "") + name;
        }
        std::vector<char> text(path.size() + 64);
        std::snprintf(text.data(), text.size(), textnoslot, path.c_str());
        plat::messagebox(text.data(), captionslot);
        return 0;
    }
    plat::closefile(f);
    // The running code stays in memory until the restore: the interpreter
    // is still inside it.
    if (oldmodules)
        jz3listappend(oldmodules, modules);
    else
        oldmodules = modules;
    modules = nullptr;
    loadslot = slot;
    reset();
    rendered = 0;
    return 1;
}

int Process::getsavedate(int slot, char* text, const char* format) {
    if (!text) return 1;
    text[0] = 0;
    std::string path = slotpath(basedir, slot);
    if (path.empty() || !format) return 1;
    plat::fileptr f = plat::openfileptr(path, "rb");
    if (!f) return 1;
    // The slot starts with the time it was written.
    uint8_t b[4];
    uint32_t written = 0;
    if (f->read(b, 4) != 4 || !ByteReader(b, sizeof b).u32(written)) return 1;
    std::time_t t = static_cast<std::time_t>(written);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 1;
    if (std::strftime(text, 256, format, &tm) == 0) text[0] = 0;
    return 1;
}

void Process::deletesaves() {
    for (int slot = 0; slot < slotcount; ++slot) {
        std::string path = slotpath(basedir, slot);
        if (plat::fileexists(path)) plat::deletefile(path);
    }
    // A change still waiting to be written would bring the file back.
    generaldirty = 0;
    std::string general = generalpath(basedir);
    if (plat::fileexists(general)) plat::deletefile(general);
}

int Process::restore(const uint8_t* data, size_t size) {
    changed();
    slotrestore r(this, data, size);
    bool ok = true;
    for (const slotsection& section : slotsections)
        if (ok && section.in(r.newstyle)) ok = section.restore(r);
    changed();
    if (ok) {
        r.settle();
        return 1;
    }
    // A half-rebuilt app must not run: everything restored so far goes and
    // the app ends.
    plat::messagebox(r.message, captionsave);
    jz3listdeleteall(unresolved);
    reset();
    // Records made for objects that the reset has just deleted would be left
    // pointing at nothing.
    for (ObjectRecord* o = objects; o;) {
        auto* next = static_cast<ObjectRecord*>(o->next);
        if (r.created.count(o) && !locate(o->object, nullptr, nullptr)) {
            if (hover == o) hover = nullptr;
            if (lasthover == o) lasthover = nullptr;
            jz3listremove(objects, o);
        }
        o = next;
    }
    exit();
    return 0;
}
