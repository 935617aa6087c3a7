// The execution context: its lists of frames, calls and records, lookups by
// position, and reset and teardown.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include "engine/process.h"
#include "engine/waiter.h"
#include "interpreter_internal.h"
#include "recordpool.h"
#include "platform/files.h"
#include "platform/msgbox.h"

const char* const textunreadable = "%sを読み込めませんでした。";

void showunreadable(const char* path) {
    if (!path) return;
    std::fprintf(stderr, "cannot read %s: the app does not start\n", plat::hostpath(path).c_str());
    std::vector<char> text(std::strlen(textunreadable) + std::strlen(path) + 1);
    std::snprintf(text.data(), text.size(), textunreadable, path);
    plat::messagebox(text.data(), "ソラン言語");
}

namespace {
// Deletes a whole list, later nodes first, after taking it off its head: a
// destructor that runs meanwhile (an object leaving the display list, a
// waiter leaving the waiter list) never walks a half-deleted list.
template <class T>
void dropall(T*& head) {
    T* h = head;
    head = nullptr;
    if (h) h->deleteall();
}
// The variables of the frames from first to the end of the list, which are
// about to be deleted, sorted by address for lookup.  Most frames hold a
// handful of variables: those need no allocation.
class dyingset {
public:
    explicit dyingset(VariableFrame* first) {
        for (VariableFrame* f = first; f; f = static_cast<VariableFrame*>(f->next))
            for (VariableNode* v = f->variables; v; v = static_cast<VariableNode*>(v->next))
                if (v->object) add(v->object);
        const Object** b = begin();
        std::sort(b, b + n_, std::less<>());
    }
    bool empty() const { return n_ == 0; }
    bool contains(const Object* o) {
        const Object** b = begin();
        return std::binary_search(b, b + n_, o, std::less<>());
    }

private:
    static constexpr size_t inplace = 32;
    const Object* small_[inplace];
    std::vector<const Object*> large_;
    size_t n_ = 0;

    const Object** begin() { return large_.empty() ? small_ : large_.data(); }
    void add(const Object* o) {
        if (n_ < inplace) {
            small_[n_++] = o;
            return;
        }
        if (large_.empty()) large_.assign(small_, small_ + inplace);
        large_.push_back(o);
        ++n_;
    }
};

// An argument-stack entry that names a variable of the frame that ends
// would point at a freed object once the frame is deleted; compiled code
// never leaves one there, damaged code may.  Such entries are taken off the
// stack (their variables are the frame's to delete).
void dropstackentriesinto(Process* p, VariableFrame* f) {
    if (!p->stuck || !*p->stuck || !f->variables) return;
    for (StackNode* n = *p->stuck; n;) {
        auto* next = static_cast<StackNode*>(n->next);
        if (n->kind == stackvariable) {
            for (VariableNode* v = f->variables; v; v = static_cast<VariableNode*>(v->next)) {
                if (v->object == n->object) {
                    jz3listremove(*p->stuck, n);
                    break;
                }
            }
        }
        n = next;
    }
}

// Every reference that outlives the frames from first on and is bound to one
// of their variables is unbound before they are deleted, so that it reads as
// unbound instead of pointing at a freed object: the variables of the frames
// before first, and the waiters' awaited references.  Only frames that hold
// references are looked through.
void unbindinto(Process* p, VariableFrame* first) {
    if (!first) return;
    bool outerrefs = false;
    for (VariableFrame* f = p->frames; f && f != first && !outerrefs; f = static_cast<VariableFrame*>(f->next))
        outerrefs = f->holdsreferences();
    bool awaiting = false;
    for (WaiterNode* n = p->waiters; n && !awaiting; n = static_cast<WaiterNode*>(n->next))
        awaiting = n->waiter && n->waiter->awaited && n->waiter->awaited->referent;
    if (!outerrefs && !awaiting) return;
    dyingset dying(first);
    if (dying.empty()) return;
    for (VariableFrame* f = p->frames; f && f != first; f = static_cast<VariableFrame*>(f->next)) {
        if (!f->holdsreferences()) continue;
        for (VariableNode* v = f->variables; v; v = static_cast<VariableNode*>(v->next)) {
            Object* o = v->object;
            if (o && o->referent && dying.contains(o->referent)) o->referent = nullptr;
        }
    }
    for (WaiterNode* n = p->waiters; n; n = static_cast<WaiterNode*>(n->next)) {
        Object* a = n->waiter ? n->waiter->awaited : nullptr;
        if (a && a->referent && dying.contains(a->referent)) a->referent = nullptr;
    }
}
}  // namespace

// Companion records.  Each record class frees only what it owns.
ModuleRecord::~ModuleRecord() {
    interp::dropmodulecode(this);
    delete[] buffer;
    delete[] name;
    buffer = code = nullptr;
    name = nullptr;
}

CallFrame::~CallFrame() {
    if (currentprocess) {
        currentprocess->releasewaiters(this);
        currentprocess->changed();
    }
}
TQ_POOLED_RECORD(CallFrame)

VariableNode::~VariableNode() {
    delete object;
    object = nullptr;
}
TQ_POOLED_RECORD(VariableNode)

VariableFrame::VariableFrame() : serial(currentprocess ? ++currentprocess->framesmade : 0) {}

VariableFrame::~VariableFrame() {
    // The later variables first: a reference declared after its referent is
    // gone before the referent.
    scanned = nullptr;
    dropall(variables);
    if (currentprocess) currentprocess->changed();
}
TQ_POOLED_RECORD(VariableFrame)

int VariableFrame::countreferences() {
    for (VariableNode* v = scanned ? static_cast<VariableNode*>(scanned->next) : variables; v;
         v = static_cast<VariableNode*>(v->next)) {
        if (v->object && v->object->isref) ++references;
        scanned = v;
    }
    return references > 0;
}

DisplayEntry::~DisplayEntry() = default;
ObjectRecord::~ObjectRecord() = default;
LockedFrameNode::~LockedFrameNode() = default;
WaiterNode::~WaiterNode() = default;
UnresolvedRef::~UnresolvedRef() = default;

Process::Process()
    : app(nullptr), plugins(nullptr), basedir(nullptr), modules(nullptr), callstack(nullptr), frames(nullptr),
      stuck(nullptr), types(nullptr), functions(nullptr), input(nullptr), unloading(0), oldmodules(nullptr),
      unresolved(nullptr), objects(nullptr), hover(nullptr), lasthover(nullptr), version(0.0), reserved(0),
      exitflag(0), display(nullptr), events(nullptr), lockedframes(nullptr), yield(0), generalloaded(0),
      dropmodule(nullptr), loadslot(-1), rendered(0), waiters(nullptr), calldepth(0) {
    stuck = new StackNode*(nullptr);
    setstuck(stuck);
    setprocess(this);
    plugins = &pluginlist;
}

Process::~Process() {
    teardown();
    if (currentprocess == this) currentprocess = nullptr;
}

namespace {
template <class T>
uint16_t indexof(T* head, T* node) {
    if (!node) return notfound;
    uint32_t i = 0;
    for (T* n = head; n && i < notfound; n = static_cast<T*>(n->next), ++i)
        if (n == node) return static_cast<uint16_t>(i);
    return notfound;
}
}  // namespace

int32_t Process::countcalls() {
    callcount = 0;
    calltail = nullptr;
    for (CallFrame* c = callstack; c; c = static_cast<CallFrame*>(c->next)) {
        calltail = c;
        ++callcount;
    }
    callstamp = liststamp;
    return callcount;
}

int32_t Process::countframes() {
    framecount = 0;
    frametail = nullptr;
    for (VariableFrame* f = frames; f; f = static_cast<VariableFrame*>(f->next)) {
        frametail = f;
        ++framecount;
    }
    framestamp = liststamp;
    return framecount;
}

void Process::appendcall(CallFrame* call) {
    const int32_t n = callsonstack();
    if (n) calltail->next = call;
    else callstack = call;
    calltail = call;
    callcount = n + 1;
    callstamp = liststamp;
}

namespace {
// Unlinks last, the last node of the list at head, and returns the node that
// is now last (null when the list is now empty).
template <class Node>
Node* unlinklast(Node*& head, Node* last) {
    if (head == last) {
        head = nullptr;
        return nullptr;
    }
    Node* before = head;
    while (before->next != last) before = static_cast<Node*>(before->next);
    before->next = nullptr;
    return before;
}
}  // namespace

void Process::dropcall() {
    CallFrame* c = currentcall();
    if (!c) return;
    const int32_t n = callcount;
    CallFrame* before = unlinklast(callstack, c);
    const uint64_t stamp = liststamp;
    delete c;
    keepframes(stamp);
    calltail = before;
    callcount = n - 1;
    callstamp = liststamp;
}

VariableFrame* Process::pushframe() {
    auto* f = new VariableFrame;
    const int32_t n = framesinlist();
    if (n) frametail->next = f;
    else frames = f;
    frametail = f;
    framecount = n + 1;
    framestamp = liststamp;
    return f;
}

void Process::popframe() {
    VariableFrame* f = currentframe();
    if (!f) return;
    const int32_t n = framecount;
    for (ModuleRecord* m = modules; m; m = static_cast<ModuleRecord*>(m->next))
        if (m->frame == f) m->frame = nullptr;
    for (ModuleRecord* m = oldmodules; m; m = static_cast<ModuleRecord*>(m->next))
        if (m->frame == f) m->frame = nullptr;
    for (LockedFrameNode* l = lockedframes; l; l = static_cast<LockedFrameNode*>(l->next)) {
        if (l->frame == f) {
            jz3listremove(lockedframes, l);
            break;
        }
    }
    unbindinto(this, f);
    dropstackentriesinto(this, f);
    VariableFrame* before = unlinklast(frames, f);
    const uint64_t stamp = liststamp;
    delete f;
    keepcalls(stamp);
    frametail = before;
    framecount = n - 1;
    framestamp = liststamp;
}

uint32_t Process::advance(uint16_t n) {
    CallFrame* c = currentcall();
    if (!c) return 0;
    uint32_t at = c->pc;
    c->pc += n;
    return at;
}

uint32_t Process::pc() {
    CallFrame* c = currentcall();
    return c ? c->pc : 0;
}

void Process::jump(uint32_t offset) {
    if (CallFrame* c = currentcall()) c->pc = offset;
}

int Process::iswaiting() {
    CallFrame* c = currentcall();
    return (c && c->waiting) || yield;
}

CallFrame* Process::setwaiting(int flag) {
    CallFrame* c = currentcall();
    if (c) c->waiting = flag;
    return c;
}

void Process::exit() { exitflag = 1; }

EventEntry** Process::eventlist() { return &events; }

uint16_t Process::moduleindex(ModuleRecord* module) { return indexof(modules, module); }
uint16_t Process::frameindex(VariableFrame* frame) { return indexof(frames, frame); }
uint16_t Process::callframeindex(CallFrame* call) { return indexof(callstack, call); }

int Process::locate(Object* object, uint16_t* frame, int32_t* variable) {
    uint32_t fi = 0;
    for (VariableFrame* f = frames; f && fi < notfound; f = static_cast<VariableFrame*>(f->next), ++fi) {
        int32_t vi = 0;
        for (VariableNode* v = f->variables; v; v = static_cast<VariableNode*>(v->next), ++vi) {
            if (v->object == object) {
                if (frame) *frame = static_cast<uint16_t>(fi);
                if (variable) *variable = vi;
                return 1;
            }
        }
    }
    if (frame) *frame = notfound;
    if (variable) *variable = -1;
    return 0;
}

Object* Process::variable(uint16_t frame, int32_t variable) {
    if (variable < 0 || !frames) return nullptr;
    auto* f = static_cast<VariableFrame*>(frames->nth(frame));
    if (!f || !f->variables) return nullptr;
    auto* v = static_cast<VariableNode*>(f->variables->nth(variable));
    return v ? v->object : nullptr;
}

void Process::addunresolved(Object** target, uint16_t frame, int32_t variable) {
    jz3listappend(unresolved, new UnresolvedRef(target, frame, variable));
}

void Process::lockframe() {
    if (VariableFrame* f = currentframe()) jz3listappend(lockedframes, new LockedFrameNode(f));
}

WaiterNode* Process::addwaiter(Waiter* waiter, CallFrame** held) {
    auto* n = new WaiterNode(waiter, held);
    jz3listappend(waiters, n);
    return n;
}

void Process::removewaiter(Waiter* waiter) {
    for (WaiterNode* n = waiters; n; n = static_cast<WaiterNode*>(n->next)) {
        if (n->waiter == waiter) {
            jz3listremove(waiters, n);
            return;
        }
    }
}

void Process::releasewaiters(CallFrame* call) {
    for (WaiterNode* n = waiters; n; n = static_cast<WaiterNode*>(n->next))
        if (n->held && *n->held == call) *n->held = nullptr;
}

void Process::clearstack() { ::clearstack(stuck); }

void Process::reset() {
    unloading = 0;
    exitflag = 0;
    dropall(lockedframes);
    clearstack();
    if (generalloaded && frames) {
        // Frame 0 holds general's globals, which live as long as the app.
        auto* rest = static_cast<VariableFrame*>(frames->next);
        unbindinto(this, rest);
        frames->next = nullptr;
        dropall(rest);
    } else {
        dropall(frames);
    }
    dropall(events);
    dropall(callstack);
    dropall(modules);
    dropall(display);
    dropall(unresolved);
    lasthover = nullptr;
    hover = nullptr;
    changed();
}

void Process::teardown() {
    dropall(modules);
    dropall(oldmodules);
    dropmodule = nullptr;
    dropall(frames);
    reset();
    if (stuck) {
        ::clearstack(stuck);
        if (stackcell == stuck) stackcell = nullptr;
        delete stuck;
        stuck = nullptr;
    }
    dropall(waiters);
    // Records of objects that outlived every frame: nothing can use them now.
    dropall(objects);
}
