// The script type "Waiter".
#include "engine/waiter.h"
#include "engine/argstack.h"
#include "engine/bytes.h"
#include "engine/process.h"
#include "platform/files.h"

MethodDescriptor* Waiter::methods = nullptr;

Waiter::Waiter() : countdown(0.0f), waiting(nullptr), awaited(nullptr) {
    typename_ = "Waiter";
    // The process clears waiting when the held call leaves the call stack.
    if (currentprocess) currentprocess->addwaiter(this, &waiting);
}

// Releases first, because a held call whose waiter is gone would have nothing left to clear its
// waiting flag. The awaited reference is owned here; the object it denotes is not.
Waiter::~Waiter() {
    release();
    delete awaited;
    awaited = nullptr;
    if (currentprocess) currentprocess->removewaiter(this);
}

int Waiter::callmethod(int index) { return callmethodin(methods, index, this); }

// Lets the held call run on. With no call held it does nothing, so it can be called repeatedly.
void Waiter::release() {
    if (waiting) waiting->waiting = 0;
    waiting = nullptr;
}

// Empty because the scheduler calls tick() on registered waiters separately; counting here as well
// would shorten a sleep.
void Waiter::update() {}

namespace {
// True when every step from the awaited reference to the object it denotes
// is a live variable: a variable whose frame has gone must not be read.
bool awaitedalive(Process* p, Object* awaited) {
    int steps = 0;
    // Each step is located before its own referent is read, so the walk stops at the first dead
    // variable.
    for (Object* o = awaited->referent; o; o = o->referent) {
        if (!p || !p->locate(o, nullptr, nullptr)) return false;
        if (++steps > 65536) return false;
    }
    return true;
}
}  // namespace

// An awaited object takes precedence over the countdown. After sleep(3) the countdown goes 2, 1, 0
// and the third call releases. The scheduler runs this before it resumes the current call, so a
// released call can go on in the same tick.
void Waiter::tick() {
    if (awaited) {
        // With no call held (it has left the call stack) there is nothing
        // to wait for.
        if (waiting && awaitedalive(currentprocess, awaited) && awaited->resolve()->busy) return;
        release();
        delete awaited;
        awaited = nullptr;
        return;
    }
    if (countdown == 0.0f) return;
    countdown -= 1.0f;
    if (countdown == 0.0f) release();
}

// Writes the countdown, the awaited variable's frame, its index only when a frame was found, then
// the held call's index. loadstate() reads in this same order.
int Waiter::savestate(plat::file* f) {
    Process* p = currentprocess;
    std::string rec;
    putf32(rec, countdown);
    uint16_t frame = notfound;
    int32_t var = -1;
    if (awaited && awaited->referent && p) p->locate(awaited->referent, &frame, &var);
    putu16(rec, frame);
    if (frame != notfound) puti32(rec, var);
    putu16(rec, p ? p->callframeindex(waiting) : notfound);
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

const uint8_t* Waiter::loadstate(const uint8_t* p, const uint8_t* end) {
    Process* process = currentprocess;
    ByteReader in(p, end);
    float count;
    uint16_t frame;
    if (!in.f32(count) || !in.u16(frame)) return nullptr;
    int32_t var = -1;
    if (frame != notfound && !in.i32(var)) return nullptr;
    uint16_t call;
    if (!in.u16(call)) return nullptr;

    // Everything has been read by now, so a truncated record leaves the waiter unchanged.
    delete awaited;
    awaited = nullptr;
    countdown = count;
    if (frame != notfound) {
        awaited = new Object;
        awaited->isref = 1;
        Object* target = process ? process->variable(frame, var) : nullptr;
        if (target)
            awaited->bind(target);
        else if (process)
            process->addunresolved(&awaited->referent, frame, var);
    }
    waiting = nullptr;
    // The call stack must already be restored for the index to find its call; otherwise waiting
    // stays null and the next tick() drops any awaited object.
    if (process && call != notfound && process->callstack)
        waiting = static_cast<CallFrame*>(process->callstack->nth(call));
    return in.pos();
}

namespace {
// The argument count, which must be exactly the given one.
bool count(float expected) {
    Number n;
    if (!pop(&n)) return false;
    return n.value == expected;
}
}  // namespace

int waiter_cancel(Object* self) {
    auto* w = static_cast<Waiter*>(self);
    if (!count(0.0f)) return 0;
    w->release();
    delete w->awaited;
    w->awaited = nullptr;
    w->countdown = 0.0f;
    return 1;
}

int waiter_sleep(Object* self) {
    auto* w = static_cast<Waiter*>(self);
    if (!count(1.0f)) return 0;
    Number ticks;
    if (!pop(&ticks)) return 0;
    // A leftover awaited object would make tick() ignore the new countdown.
    delete w->awaited;
    w->awaited = nullptr;
    w->countdown = ticks.value;
    w->waiting = currentprocess ? currentprocess->setwaiting(1) : nullptr;
    return 1;
}

int waiter_waitobject(Object* self) {
    auto* w = static_cast<Waiter*>(self);
    if (!count(1.0f)) return 0;
    auto* ref = new Object;
    ref->isref = 1;
    // Binds to the variable the caller pushed; a constant fails with its
    // message.
    if (!pop(ref)) {
        delete ref;
        return 0;
    }
    // Changed only after the pop succeeded, so a failed call keeps the earlier wait. A leftover
    // countdown would resume once the awaited object was done.
    w->countdown = 0.0f;
    delete w->awaited;
    w->awaited = ref;
    w->waiting = currentprocess ? currentprocess->setwaiting(1) : nullptr;
    return 1;
}

// Builds the shared list on the first call only; later calls return the same one.
MethodDescriptor* Waiter::initmethods() {
    if (!methods) {
        addnode(methods, new MethodDescriptor(0, "cancel", nullptr, waiter_cancel));
        addnode(methods, new MethodDescriptor(1, "sleep", new ParamTypeNode("Number", 0), waiter_sleep));
        addnode(methods, new MethodDescriptor(2, "waitobject", new ParamTypeNode("Object", 0), waiter_waitobject));
    }
    return methods;
}

void Waiter::freemethods() { freelist(methods); }
