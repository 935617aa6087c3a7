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
    uint16_t frame = 65535;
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

}  // namespace

int Process::save(int slot) {
    std::string path = slotpath(basedir, slot);
    auto failed = [] {
        plat::messagebox(textsavefailed, captionsave);
        return 0;
    };
    if (path.empty()) return failed();
    plat::atomicwriter w;
    if (!w.open(path)) return failed();
    slotout out(w);
    const bool newstyle = version >= 2.2;

    out.u32(static_cast<uint32_t>(std::time(nullptr)));
    size_t nframes = lengthof(frames);
    out.count16(nframes ? nframes - 1 : 0);

    out.count16(lengthof(modules));
    for (ModuleRecord* m = modules; m; m = static_cast<ModuleRecord*>(m->next)) {
        size_t len = m->name ? std::strlen(m->name) : 0;
        // The length is 8 bits: a longer name could not be read back.
        if (len > 255) return failed();
        out.u8(static_cast<uint8_t>(len));
        for (size_t i = 0; i < len; ++i) out.u8(static_cast<uint8_t>(~static_cast<uint8_t>(m->name[i])));
        out.u16(frameindex(m->frame));
    }

    out.count16(lengthof(callstack));
    for (CallFrame* c = callstack; c; c = static_cast<CallFrame*>(c->next)) {
        out.i32(c->waiting);
        out.u16(moduleindex(c->module));
        out.u32(c->pc);
    }

    if (!newstyle) {
        out.count16(lengthof(events));
        for (EventEntry* e = events; e; e = static_cast<EventEntry*>(e->next)) {
            out.u16(e->kind);
            out.u16(moduleindex(e->module));
            out.u32(e->address);
        }
    }

    for (VariableFrame* f = frames ? static_cast<VariableFrame*>(frames->next) : nullptr; f && out.ok();
         f = static_cast<VariableFrame*>(f->next)) {
        out.u32(static_cast<uint32_t>(lengthof(f->variables)));
        for (VariableNode* v = f->variables; v && out.ok(); v = static_cast<VariableNode*>(v->next)) {
            Object* o = v->object;
            uint16_t type = o ? typeindex(o->typename_) : 65535;
            if (type == 65535) return failed();  // it could not be made again
            out.u16(type);
            out.i32(o->isref);
            if (o->isref)
                position(this, out, o->referent);
            else
                out.state(o);
        }
    }

    StackNode* stack = stuck ? *stuck : nullptr;
    out.count16(lengthof(stack));
    for (StackNode* n = stack; n && out.ok(); n = static_cast<StackNode*>(n->next)) {
        out.i32(n->kind);
        if (n->kind == stackvariable) {
            position(this, out, n->object);
        } else {
            uint16_t type = n->object ? typeindex(n->object->typename_) : 65535;
            if (type == 65535) return failed();
            out.u16(type);
            out.state(n->object);
        }
    }

    out.count16(lengthof(objects));
    for (ObjectRecord* r = objects; r; r = static_cast<ObjectRecord*>(r->next)) {
        position(this, out, r->object);
        if (!newstyle) {
            for (const HandlerSlot& h : r->slots) {
                out.u16(moduleindex(h.module));
                out.u32(h.address);
                out.i32(h.value);
                out.u16(frameindex(h.frame));
            }
        }
    }

    out.count16(lengthof(display));
    for (DisplayEntry* d = display; d; d = static_cast<DisplayEntry*>(d->next)) {
        position(this, out, d->object);
        out.i32(d->visible);
        out.i32(d->param);
    }

    if (newstyle) {
        out.count16(lengthof(events));
        for (EventEntry* e = events; e && out.ok(); e = static_cast<EventEntry*>(e->next)) {
            PluginRecord* owner = pluginof(this, e->owner);
            if (!owner) return failed();
            out.u16(e->kind);
            out.u16(moduleindex(e->module));
            out.u32(e->address);
            out.i32(e->polledfirst);
            out.raw(owner->name, sizeof owner->name);
            if (saveeventdataproc save = findsaveeventdata(e->owner)) {
                if (!out.flush() || !save(out.handle(), e)) return failed();
            }
        }
    }

    // The slot file is replaced only once all of it has been written.
    if (!out.flush() || !w.commit()) return failed();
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
    uint8_t b[4];
    if (f->read(b, 4) != 4) return 1;
    std::time_t t = static_cast<std::time_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                             (uint32_t(b[3]) << 24));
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

namespace {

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

// The restore, step by step; every read is bounded by the file's end, and
// every lookup by position goes through tables built on the way, so that
// no file, however long, costs more than a pass over it.
class restorer {
public:
    restorer(Process* p, const uint8_t* data, size_t size) : p_(p), in_(data, size), end_(in_.limit()) {}

    int run();
    const char* message = textloadfailed;
    // Records made here (not reused), compared by address only.
    std::unordered_set<ObjectRecord*> created;

private:
    Process* p_;
    ByteReader in_;
    const uint8_t* end_;
    std::vector<ModuleRecord*> modules_;              // by saved index
    std::vector<VariableFrame*> frames_;               // by index in the frame list
    std::vector<std::vector<Object*>> variables_;      // by frame, then variable

    ModuleRecord* moduleat(uint16_t index) { return index < modules_.size() ? modules_[index] : nullptr; }
    VariableFrame* frameat(uint16_t index) { return index < frames_.size() ? frames_[index] : nullptr; }
    Object* variableat(uint16_t frame, int32_t var) {
        if (frame >= variables_.size() || var < 0 || static_cast<size_t>(var) >= variables_[frame].size())
            return nullptr;
        return variables_[frame][var];
    }
    bool position(uint16_t& frame, int32_t& var) { return in_.u16(frame) && in_.i32(var); }
    // The fix-ups: every reference that a record named before its variable
    // existed is bound (or left unbound when the variable never came).
    void settle() {
        for (UnresolvedRef* u = p_->unresolved; u; u = static_cast<UnresolvedRef*>(u->next))
            if (u->target) *u->target = variableat(u->frame, u->variable);
        jz3listdeleteall(p_->unresolved);
    }
    // An object reads its own record; the reader goes on after it.
    bool state(Object* o) {
        const uint8_t* at = in_.pos();
        const uint8_t* next = o->loadstate(at, end_);
        if (!next || next < at || next > end_) return false;
        in_ = ByteReader(next, end_);
        return true;
    }
    Object* make(uint16_t type) {
        auto* t = p_->types ? static_cast<UsedTypeNode*>(p_->types->nth(type)) : nullptr;
        if (!t || !t->entry) return nullptr;
        return createobjectbyname(t->entry->typename_);
    }
};

int restorer::run() {
    Process* p = p_;
    const bool newstyle = p->version >= 2.2;
    // The globals' frame stays through the load; the saved frames follow it.
    if (!p->frames) return 0;

    uint32_t time;
    uint16_t nframes;
    if (!in_.u32(time) || !in_.u16(nframes)) return 0;
    // Every saved frame has at least its variable count in the file.
    if (size_t(nframes) * 4 > in_.left()) return 0;
    for (VariableFrame* f = p->frames; f; f = static_cast<VariableFrame*>(f->next)) {
        frames_.push_back(f);
        variables_.emplace_back();
        for (VariableNode* v = f->variables; v; v = static_cast<VariableNode*>(v->next))
            variables_.back().push_back(v->object);
    }
    const size_t firstsaved = frames_.size();
    {
        appender<VariableFrame> add(p->frames);
        for (int i = 0; i < nframes; ++i) {
            auto* f = new VariableFrame;
            add.add(f);
            frames_.push_back(f);
            variables_.emplace_back();
        }
    }

    uint16_t nmodules;
    if (!in_.u16(nmodules)) return 0;
    for (int i = 0; i < nmodules; ++i) {
        uint8_t len;
        std::string name;
        uint16_t frame;
        if (!in_.u8(len) || !in_.text(name, len) || !in_.u16(frame)) return 0;
        for (char& c : name) c = static_cast<char>(~static_cast<uint8_t>(c));
        name.resize(std::strlen(name.c_str()));
        // A module that cannot be opened would shift every later module
        // index: the calls would run the wrong code.
        ModuleRecord* m = p->openmodule(name.c_str(), frame == 65535 ? nullptr : frameat(frame), 0);
        if (!m) return 0;
        modules_.push_back(m);
    }

    uint16_t ncalls;
    if (!in_.u16(ncalls)) return 0;
    {
        appender<CallFrame> add(p->callstack);
        for (int i = 0; i < ncalls; ++i) {
            int32_t waiting;
            uint16_t module;
            uint32_t pc;
            if (!in_.i32(waiting) || !in_.u16(module) || !in_.u32(pc)) return 0;
            ModuleRecord* m = moduleat(module);
            if (!m) return 0;  // a call without code cannot go on
            add.add(new CallFrame(m, pc, waiting));
        }
    }

    if (!newstyle) {
        uint16_t nevents;
        if (!in_.u16(nevents)) return 0;
        appender<EventEntry> add(p->events);
        for (int i = 0; i < nevents; ++i) {
            uint16_t kind, module;
            uint32_t address;
            if (!in_.u16(kind) || !in_.u16(module) || !in_.u32(address)) return 0;
            ModuleRecord* m = moduleat(module);
            if (!m) continue;  // no code to run it in
            auto* e = new EventEntry;
            e->kind = kind;
            e->module = m;
            e->address = address;
            add.add(e);
        }
    }

    if (p->generalloaded) readgeneralfile(p, true);

    for (size_t fi = firstsaved; fi < frames_.size(); ++fi) {
        VariableFrame* f = frames_[fi];
        appender<VariableNode> add(f->variables);
        uint32_t count;
        if (!in_.u32(count)) return 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t type;
            int32_t isref;
            if (!in_.u16(type) || !in_.i32(isref)) return 0;
            Object* o = make(type);
            if (!o) return 0;
            add.add(new VariableNode(o));
            variables_[fi].push_back(o);
            o->isref = isref;
            if (isref) {
                uint16_t frame;
                int32_t var;
                if (!position(frame, var)) return 0;
                if (frame == 65535) continue;
                if (Object* target = variableat(frame, var)) {
                    if (!o->bind(target)) return 0;  // it would denote itself
                } else {
                    // Declared later: bound once every variable exists.
                    p->addunresolved(&o->referent, frame, var);
                }
            } else if (!state(o)) {
                return 0;
            }
        }
    }

    settle();
    if (hasreferencecycle(p)) return 0;

    uint16_t nstack;
    if (!in_.u16(nstack)) return 0;
    if (!p->stuck) return 0;
    {
        appender<StackNode> add(*p->stuck);
        for (int i = 0; i < nstack; ++i) {
            int32_t kind;
            if (!in_.i32(kind)) return 0;
            Object* o;
            if (kind == stackvariable) {
                uint16_t frame;
                int32_t var;
                if (!position(frame, var)) return 0;
                o = variableat(frame, var);
                if (!o) return 0;
            } else {
                uint16_t type;
                if (!in_.u16(type)) return 0;
                o = make(type);
                if (!o) return 0;
                if (!state(o)) {
                    delete o;
                    return 0;
                }
            }
            add.add(new StackNode(o, kind));
        }
    }
    // What the stack's objects asked to be bound is bound now too: no entry
    // may stay behind for a later restore to write through.
    settle();

    // The object records in saved order (plug-ins find objects by their
    // record's position); records that objects already have are reused.
    uint16_t nrecords;
    if (!in_.u16(nrecords)) return 0;
    std::unordered_map<Object*, ObjectRecord*> existing;
    for (ObjectRecord* r = p->objects; r; r = static_cast<ObjectRecord*>(r->next)) existing.emplace(r->object, r);
    {
        // The records placed so far go back in front of the others also
        // when the file breaks off in the middle.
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
            if (!position(frame, var)) return 0;
            HandlerSlot slots[4];
            if (!newstyle) {
                for (HandlerSlot& h : slots) {
                    uint16_t module, hframe;
                    uint32_t address;
                    int32_t value;
                    if (!in_.u16(module) || !in_.u32(address) || !in_.i32(value) || !in_.u16(hframe)) return 0;
                    if (ModuleRecord* m = moduleat(module)) {
                        h.module = m;
                        h.address = address;
                    }
                    h.value = value;
                    h.frame = frameat(hframe);
                }
            }
            Object* o = variableat(frame, var);
            if (!o) continue;
            // Only a displayable object may have a record: hit tests and
            // plug-ins use it as an Image.
            if (!p->isdisplayable(o)) return 0;
            if (!placed.insert(o).second) continue;
            ObjectRecord* r;
            if (auto at = existing.find(o); at != existing.end()) {
                r = at->second;
                existing.erase(at);
                unlink(p->objects, r);
            } else {
                r = new ObjectRecord(static_cast<Image*>(o));
                created.insert(r);
            }
            if (!newstyle)
                for (int k = 0; k < 4; ++k) r->slots[k] = slots[k];
            add.add(r);
        }
    }

    uint16_t ndisplay;
    if (!in_.u16(ndisplay)) return 0;
    {
        appender<DisplayEntry> add(p->display);
        std::unordered_set<Object*> shown;
        for (int i = 0; i < ndisplay; ++i) {
            uint16_t frame;
            int32_t var;
            int32_t visible, param;
            if (!position(frame, var) || !in_.i32(visible) || !in_.i32(param)) return 0;
            Object* o = variableat(frame, var);
            if (!o) continue;
            // The render pass and the hit tests use every entry as an Image.
            if (!p->isdisplayable(o)) return 0;
            // One entry per object, as the display list keeps it.
            if (!shown.insert(o).second) continue;
            add.add(new DisplayEntry(static_cast<Image*>(o), visible, param));
        }
    }

    if (newstyle) {
        uint16_t nevents;
        if (!in_.u16(nevents)) return 0;
        appender<EventEntry> add(p->events);
        for (int i = 0; i < nevents; ++i) {
            uint16_t kind, module;
            uint32_t address;
            int32_t polledfirst;
            char name[256];
            if (!in_.u16(kind) || !in_.u16(module) || !in_.u32(address) || !in_.i32(polledfirst) ||
                !in_.bytes(name, sizeof name))
                return 0;
            PluginRecord* owner = nullptr;
            for (PluginRecord* r = p->plugins ? *p->plugins : nullptr; r && !owner;
                 r = static_cast<PluginRecord*>(r->next))
                if (strncmp(r->name, name, sizeof name) == 0) owner = r;
            if (!owner) {
                message = textpluginmissing;
                return 0;
            }
            auto* e = new EventEntry;
            e->owner = owner->module;
            e->kind = kind;
            e->module = moduleat(module);
            e->address = address;
            e->polledfirst = polledfirst;
            if (loadeventdataproc load = findloadeventdata(owner->module)) {
                const uint8_t* at = in_.pos();
                int32_t used = load(at, end_, e);
                if (used < 0 || static_cast<size_t>(used) > in_.left()) {
                    delete e;
                    return 0;
                }
                in_.skip(static_cast<size_t>(used));
            }
            // An entry whose module is gone has no code to run its handler.
            if (!e->module) {
                delete e;
                continue;
            }
            add.add(e);
        }
    }
    settle();
    return 1;
}

}  // namespace

int Process::restore(const uint8_t* data, size_t size) {
    restorer r(this, data, size);
    if (r.run()) return 1;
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
