// The test program as its own plug-in: the object types and functions of the
// interpreter tests, registered in-process.
#include "fakeplugin.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/clock.h"

// Native functions and object types that the scripts under test call, all working on
// currentprocess. A handler takes its arguments off the process's stack, first the count and then
// the values from the last one back, and returns 1 for success or 0 to fail the call. registerfake
// hangs type and function descriptors on a process in a fixed order, and unregisterfake frees
// them. The log of recorded values and Probe's method list are shared by all processes in the
// program.
std::vector<float> recorded;

namespace {

// Pops the count and returns it truncated, or -1 when the top is not a Number.
int popcount() {
    Number n;
    n.value = -1;
    if (!pop(&n)) return -1;
    return ftoi(n.value);
}

// Two levels to test: there may be no stack at all, or one whose head is null.
bool stackempty() { return !currentprocess->stuck || !*currentprocess->stuck; }

// A count of -1 skips the loop and pushes 0. A count larger than the stack adds up what is there:
// 1 and 2 under a count of 5 give 3.
int fn_sum() {
    int n = popcount();
    float total = 0;
    for (int i = 0; i < n && !stackempty(); ++i) {
        Number a;
        if (!pop(&a)) return 0;
        total += a.value;
    }
    auto* r = new Number;
    r->value = total;
    return push(r, stacknumber);
}

// With 1, 2, 3 pushed and a count of 3, the log gains 3, 2, 1. Values logged before a failing pop
// stay in it.
int fn_record() {
    int n = popcount();
    for (int i = 0; i < n && !stackempty(); ++i) {
        Number a;
        if (!pop(&a)) return 0;
        recorded.push_back(a.value);
    }
    return 1;
}

int fn_fail() { return 0; }
// This and the next three handlers return 1: the run stops through the state they set, not as a
// failure.
int fn_wait() {
    currentprocess->setwaiting(1);
    return 1;
}
int fn_exit() {
    currentprocess->exit();
    return 1;
}
int fn_unload() {
    currentprocess->unloading = 1;
    return 1;
}
int fn_yield() {
    currentprocess->yield = 1;
    return 1;
}
int fn_nop() { return 1; }
int fn_loadpending() {
    // What a load request does to the running process: the modules are set
    // aside (still alive) and everything else is reset.
    Process* p = currentprocess;
    p->oldmodules = p->modules;
    // Cleared before reset(), so that reset() finds no modules in the list.
    p->modules = nullptr;
    p->reset();
    return 1;
}
int fn_runsub() {
    CallFrame* c = currentprocess->pushmodule("sub");
    if (!c) return 0;
    // The nested run's result becomes the function's own, so a failure in sub fails the caller
    // too.
    return c->module->run();
}
int fn_lag() {
    // A call that takes its argument's milliseconds on the platform clock.
    if (popcount() != 1) return 0;
    Number a;
    if (!pop(&a)) return 0;
    plat::advanceclock(uint32_t(ftoi(a.value)));
    return 1;
}
int fn_untyped() {
    VariableFrame* f = currentprocess->currentframe();
    if (!f) return 0;
    auto* o = new Number;
    o->typename_ = nullptr;
    jz3listappend(f->variables, new VariableNode(o));
    return 1;
}

// Takes exactly one argument. On failure value and calls keep their old contents, but the count is
// already off the stack.
int m_set(Object* o) {
    int n = popcount();
    if (n != 1) return 0;
    Number a;
    if (!pop(&a)) return 0;
    static_cast<Probe*>(o)->value = a.value;
    ++static_cast<Probe*>(o)->calls;
    return 1;
}
int m_fail(Object*) { return 0; }
int m_wait(Object*) {
    currentprocess->setwaiting(1);
    return 1;
}
int m_count(Object* o) {
    ++static_cast<Probe*>(o)->calls;
    return 1;
}

// Built on first use and kept until the program exits, so unregisterfake must not free it.
MethodDescriptor* probemethods = nullptr;
struct MethodsFree {
    ~MethodsFree() { jz3listdeleteall(probemethods); }
} methodsfree;

MethodDescriptor* methods() {
    if (!probemethods) {
        addnode(probemethods, new MethodDescriptor(0, "set", nullptr, m_set));
        addnode(probemethods, new MethodDescriptor(1, "fail", nullptr, m_fail));
        addnode(probemethods, new MethodDescriptor(2, "wait", nullptr, m_wait));
        addnode(probemethods, new MethodDescriptor(3, "count", nullptr, m_count));
    }
    return probemethods;
}

struct FunctionEntry {
    const char* name;
    FunctionHandler handler;
};
// The position is the function number, so new entries belong at the end.
const FunctionEntry functiontable[] = {
    {"sum", fn_sum},         {"record", fn_record}, {"fail", fn_fail},   {"wait", fn_wait},
    {"exit", fn_exit},       {"unload", fn_unload}, {"yield", fn_yield}, {"nop", fn_nop},
    {"loadpending", fn_loadpending}, {"untyped", fn_untyped}, {"runsub", fn_runsub},
    {"lag", fn_lag},
};

plat::module* self() {
    // A null path gives the handle of the running program itself, opened once.
    static void* h = ::dlopen(nullptr, RTLD_NOW);
    return static_cast<plat::module*>(h);
}

}  // namespace

std::vector<std::string> fakefunctionnames() {
    std::vector<std::string> v;
    for (auto& f : functiontable) v.push_back(f.name);
    return v;
}

void registerfake(Process* p, const std::vector<std::string>& types) {
    for (auto& t : types) {
        auto* e = new ObjectTypeEntry(nullptr, t == "Probe" ? methods() : nullptr);
        // The entry outlives the caller's string, so it gets its own copy. Function names are
        // literals and need none.
        char* n = new char[t.size() + 1];
        std::memcpy(n, t.c_str(), t.size() + 1);
        e->typename_ = n;
        e->module = self();
        jz3listappend(p->types, new UsedTypeNode(e));
    }
    for (auto& f : functiontable)
        jz3listappend(p->functions, new UsedFunctionNode(new FunctionDescriptor(f.name, nullptr, f.handler)));
}

void unregisterfake(Process* p) {
    // Entries go first, while the nodes still lead to them.
    for (auto* t = p->types; t; t = static_cast<UsedTypeNode*>(t->next)) {
        delete[] t->entry->typename_;
        delete t->entry;
    }
    jz3listdeleteall(p->types);
    for (auto* f = p->functions; f; f = static_cast<UsedFunctionNode*>(f->next)) delete f->function;
    jz3listdeleteall(p->functions);
}

int Probe::callmethod(int index) { return callmethodin(methods(), index, this); }

// The test program is its own plug-in: the host creates objects through
// this export.
PLUGIN_EXPORT Object* createobject(const char* name) {
    if (!name) return nullptr;
    if (!std::strcmp(name, "Number")) return new Number;
    if (!std::strcmp(name, "String")) return new TestString;
    if (!std::strcmp(name, "Probe")) return new Probe;
    if (!std::strcmp(name, "Other")) return new Other;
    return nullptr;
}

