// The script type "Waiter": makes the calling script wait for a number of
// ticks (sleep) or until another object's busy flag drops (waitobject);
// cancel lets it go early.  The base plug-in registers the type with the
// method list of initmethods and makes its objects; the scheduler ticks
// every live waiter once per tick, before the current call is resumed, so a
// released call goes on in the same tick.
#pragma once
#include <cstdint>
#include "engine/object.h"
#include "engine/plugin.h"

class CallFrame;

class Waiter : public Object {
public:
    // Ticks still to sleep; 0.0 when not sleeping.  Moves in steps of 1.0
    // and is compared with 0.0, so a count that is not a positive whole
    // number never runs out.
    float countdown;
    // The call this waiter holds waiting, or null.  Cleared by the engine
    // when that call leaves the call stack.
    CallFrame* waiting;
    // Owned: a reference bound to the variable that waitobject waits for.
    Object* awaited;

    // Type name "Waiter", idle; joins the process's waiters.
    Waiter();
    // A held call is let go (it goes on at the next tick); leaves the
    // process's waiters.
    ~Waiter() override;
    int callmethod(int index) override;
    // Record: countdown (float), the awaited variable's position (16-bit
    // frame index, 65535 when none, then the 32-bit variable index only when
    // there is a frame), the held call's position in the call stack (16-bit,
    // 65535 none).
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    void update() override;

    // The scheduler's per-tick step.
    void tick();
    // Lets the held call go on.
    void release();

    // The method list of "Waiter": cancel (0), sleep (1, a Number),
    // waitobject (2, any object).  initmethods builds it once in this copy
    // and returns its head, for the base plug-in's ObjectTypeEntry; the list
    // belongs here and is freed by freemethods when the plug-in is unloaded.
    static MethodDescriptor* methods;
    static MethodDescriptor* initmethods();
    static void freemethods();
};

// The method handlers, by the script's method names.
int waiter_cancel(Object* self);
int waiter_sleep(Object* self);
int waiter_waitobject(Object* self);
