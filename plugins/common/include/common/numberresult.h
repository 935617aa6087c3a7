// Results that a handler hands back through a by-reference Number argument
// (a script's "Number&" parameter): the argument is popped into a Number
// marked as a reference, so that pop binds it to the caller's variable, and
// the value is written through whatever that reference finally denotes.
#pragma once
#include "engine/argstack.h"
#include "engine/object.h"

// Pops the by-reference Number on top of the stack and stores value in the
// variable it names.  1 on success; 0 when pop failed (after its message).
// An empty stack leaves nothing bound and stores nothing, like pop itself.
inline int storenumberresult(float value) {
    Number ref;
    ref.isref = 1;
    if (!pop(&ref)) return 0;
    if (Object* target = ref.resolve(); target && target != &ref) target->setvalue(&value);
    return 1;
}
