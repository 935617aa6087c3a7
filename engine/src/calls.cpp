// Opening modules and running script calls on the call stack.
#include "engine/process.h"
#include "engine/watchdog.h"

ModuleRecord* Process::openmodule(const char* name, VariableFrame* frame, int makeframe) {
    auto* m = new ModuleRecord;
    if (!m->load(this, name, frame, makeframe)) {
        delete m;
        return nullptr;
    }
    jz3listappend(modules, m);
    return m;
}

CallFrame* Process::pushmodule(const char* name) {
    ModuleRecord* m = openmodule(name, nullptr, 1);
    if (!m) return nullptr;
    auto* c = new CallFrame(m, 0, 0);
    appendcall(c);
    return c;
}

int Process::start() {
    generalloaded = 0;
    auto* m = new ModuleRecord;
    jz3listappend(modules, m);
    if (!m->load(this, "general", nullptr, 1)) {
        // Nothing may run on a module that did not load.
        jz3listremove(modules, m);
        return 0;
    }
    generalloaded = 1;
    WatchedRun watched(this);
    return runmodule(m);
}

int Process::runmodule(ModuleRecord* module) {
    if (!module) return 0;
    appendcall(new CallFrame(module, 0, 0));
    return module->run() ? 1 : 0;
}

namespace {
// Takes the argument count off the stack, as popping it into a fresh Number
// and dropping that would.  A count that is not a Number goes through pop,
// which reports it.
void dropcount(Process* p) {
    StackNode** cell = p->stuck;
    if (!cell || !*cell) return;
    const StackTop top = stacktop(*cell);
    if (!top.node->object || !sametypename(top.node->object->typename_, "Number")) {
        Number count;
        pop(&count);
        return;
    }
    unlinktop(cell, top);
    if (top.node->kind != stackvariable) delete top.node->object;
    delete top.node;
}

// A script-function call: the call is entered, then the function runs.
int callin(Process* p, ModuleRecord* module, uint32_t target) {
    if (!module) return 0;  // never run a call without code
    p->entercall(module, target);
    return module->run() ? 1 : 0;
}
}  // namespace

void Process::entercall(ModuleRecord* module, uint32_t target, bool counted) {
    appendcall(new CallFrame(module, target, 0));
    pushframe();
    if (counted) dropcount(this);
}

int Process::call(uint32_t target) {
    ModuleRecord* m = nullptr;
    if (generalloaded) {
        if (CallFrame* c = currentcall()) m = c->module;
    } else {
        m = modules;
    }
    return callin(this, m, target);
}

int Process::callmain(uint32_t target) {
    return callin(this, modules ? static_cast<ModuleRecord*>(modules->nth(1)) : nullptr, target);
}

CallFrame* Process::leavecall() {
    popframe();
    dropcall();
    // Event handlers live only while their module still has a call running.
    for (EventEntry* e = events; e;) {
        auto* next = static_cast<EventEntry*>(e->next);
        bool live = false;
        for (CallFrame* c = callstack; c && !live; c = static_cast<CallFrame*>(c->next)) live = c->module == e->module;
        if (!live) jz3listremove(events, e);
        e = next;
    }
    return currentcall();
}

int Process::endcall() {
    CallFrame* c = leavecall();
    if (!c || c->waiting) return 1;
    if (!c->module) return 0;
    if (!c->module->run()) return 0;
    yield = 0;
    return 1;
}
