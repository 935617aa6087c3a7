// A test plug-in: registers a few types and functions, and exposes its copy
// of the engine's globals and a static counter.  One source, built in several
// variants (PROBE_VARIANT) under the file names the host scans for.
#include <cstring>
#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/export.h"
#include "engine/plugin.h"
#include "probe.h"

#ifndef PROBE_VARIANT
#error PROBE_VARIANT must name the variant
#endif

namespace {
// Variants: 1 base, 2 upper-case file name, 3 base under another letter case,
// 4 null lists, 5 second plug-in, 6 app folder plug-in.
constexpr int myorigin = PROBE_VARIANT;

int counter = 0;

// A minimal script string: enough for type checks and constants.
class TestString : public Object {
public:
    char text[64] = {};
    TestString() { typename_ = "String"; }
    int setvalue(const void* raw) override {
        if (!raw) return 0;
        std::strncpy(text, static_cast<const char*>(raw), sizeof text - 1);
        return 1;
    }
    int assign(Object* other) override {
        if (!sametypename(other->typename_, "String")) return 0;
        std::memcpy(text, static_cast<TestString*>(other)->text, sizeof text);
        return 1;
    }
};

MethodDescriptor* probemethods = nullptr;

class Probe : public ProbeObject {
public:
    Probe(const char* name) : ProbeObject(name, myorigin) {}
    int callmethod(int index) override { return callmethodin(probemethods, index, this); }
};

int popcount(int expected, const char* method) {
    Number count;
    if (!pop(&count)) return 0;
    return checkargcount(ftoi(count.value), expected, "Probe", method);
}

int pushnumber(float v) {
    auto* n = new Number;
    n->value = v;
    return push(n, stacknumber);
}

// Probe.origin(): pushes the number of the plug-in that made the object.
int probe_origin(Object* self) {
    if (!popcount(0, "origin")) return 0;
    return pushnumber(static_cast<float>(static_cast<ProbeObject*>(self)->origin));
}
// Probe.stop(): stops the interpreter.
int probe_stop(Object*) { return 0; }

// probe(): pushes this plug-in's number.
[[maybe_unused]] int fn_probe() {
    if (!popcount(0, "probe")) return 0;
    return pushnumber(static_cast<float>(myorigin));
}
// counter(): pushes the static counter after adding 1.
[[maybe_unused]] int fn_counter() {
    if (!popcount(0, "counter")) return 0;
    return pushnumber(static_cast<float>(++counter));
}

ObjectTypeEntry* types = nullptr;
FunctionDescriptor* functions = nullptr;

[[maybe_unused]] void addtype(const char* name) { addnode(types, new ObjectTypeEntry(name, probemethods)); }
[[maybe_unused]] void addfunction(const char* name, FunctionHandler h) { addnode(functions, new FunctionDescriptor(name, nullptr, h)); }

// The lists are built when the library is loaded; the host frees the type
// and function nodes, the plug-in its method list when it is unloaded.
__attribute__((constructor)) void build() {
    addnode(probemethods, new MethodDescriptor(0, "origin", nullptr, probe_origin));
    addnode(probemethods, new MethodDescriptor(1, "stop", nullptr, probe_stop));
#if PROBE_VARIANT == 1
    addtype("Number");
    addtype("String");
    addtype("Probe");
    addfunction("probe", fn_probe);
    addfunction("counter", fn_counter);
#elif PROBE_VARIANT == 2
    addtype("Upper");
    addfunction("upper", fn_probe);
#elif PROBE_VARIANT == 3
    addtype("Dup");
    addfunction("dup", fn_probe);
#elif PROBE_VARIANT == 5
    addtype("Probe");
    addtype("Second");
    addfunction("probe", fn_probe);
    addfunction("counter", fn_counter);
#elif PROBE_VARIANT == 6
    addtype("AppType");
    addtype("Probe");
    addfunction("apponly", fn_probe);
#endif
}

__attribute__((destructor)) void unbuild() { freelist(probemethods); }
}  // namespace

#if PROBE_VARIANT != 4
PLUGIN_EXPORT ObjectTypeEntry* getobjectlist() { return types; }
PLUGIN_EXPORT FunctionDescriptor* getfunclist() { return functions; }

PLUGIN_EXPORT Object* createobject(const char* name) {
    if (sametypename(name, "Number")) return new Number;
    if (sametypename(name, "String")) return new TestString;
    return new Probe(name);
}
#else
PLUGIN_EXPORT ObjectTypeEntry* getobjectlist() { return nullptr; }
PLUGIN_EXPORT FunctionDescriptor* getfunclist() { return nullptr; }
#endif

PLUGIN_EXPORT void probe_globals(Process*** process, StackNode**** cell) {
    *process = &currentprocess;
    *cell = &stackcell;
}
PLUGIN_EXPORT int probe_counter() { return ++counter; }
