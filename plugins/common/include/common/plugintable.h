// A plug-in's whole vocabulary as one table: each script type with its
// method list and factory, each global function with its signature and
// handler.  From the table, TQ_PLUGIN_ENTRY generates the three registration
// exports the host looks up (getobjectlist, getfunclist, createobject) and
// builds and frees the lists when the library is loaded and unloaded, so a
// type name is written once per plug-in.
//
//   const MethodSpec soundmethods[] = {
//       {0, "load", {"String"}, sound_load},
//       {1, "play", {"Number"}, sound_play},
//   };
//   const TypeSpec types[] = {
//       {"Sound", makeobject<Sound>, &Sound::methods, soundmethods},
//   };
//   const FunctionSpec functions[] = {
//       {"getcursorpos", {"Number&", "Number&"}, getcursorpos},
//   };
//   PluginTable table(types, functions);
//   TQ_PLUGIN_ENTRY(table)
//
// Method indexes are written out because they are part of the script
// interface: compiled modules call methods by number.  The lists keep the
// table's order, which is the order scripts and obj.lst see.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <deque>
#include <new>
#include <span>
#include <string>

#include "engine/export.h"
#include "engine/object.h"
#include "engine/plugin.h"

// Parameter type names in script argument order ("Number", "String",
// "Address", "Object" or a type's name); a trailing '&' marks a
// by-reference parameter.  Unused places stay null.
using ParamList = std::array<const char*, 16>;

struct MethodSpec {
    int32_t index;
    const char* name;
    ParamList params;
    MethodHandler handler;
};

struct FunctionSpec {
    const char* name;
    ParamList params;
    FunctionHandler handler;
};

// One script type.  Its method list is either built from `methods` into
// `*head` (the static head the type's callmethod reads), or, for lists that
// shared code builds for every plug-in that compiles it in (Image, Waiter),
// taken from `build` and freed by `release`.  A type without methods leaves
// both empty.
struct TypeSpec {
    const char* name;
    Object* (*make)();
    MethodDescriptor** head = nullptr;
    std::span<const MethodSpec> methods = {};
    MethodDescriptor* (*build)() = nullptr;
    void (*release)() = nullptr;
};

template <class T>
Object* makeobject() {
    return new (std::nothrow) T;
}

// A parameter type name without its reference marker.  The node points at
// the name and does not own it: the names scripts use by reference are
// literals here; any other is kept for as long as the library is loaded.
inline const char* paramtypename(const char* p, size_t n) {
    static constexpr const char* known[] = {"Number", "String", "Address", "Object", "Image"};
    for (const char* k : known)
        if (std::strlen(k) == n && std::strncmp(p, k, n) == 0) return k;
    static std::deque<std::string> others;
    return others.emplace_back(p, n).c_str();
}

// The parameter chain of one signature: each type name as the table writes
// it, a trailing '&' becoming the by-reference flag.
inline ParamTypeNode* makeparams(const ParamList& params) {
    ParamTypeNode* head = nullptr;
    for (const char* p : params) {
        if (!p) break;
        size_t n = std::strlen(p);
        const bool byref = n && p[n - 1] == '&';
        const char* type = byref ? paramtypename(p, n - 1) : p;
        addnode(head, new ParamTypeNode(type, byref ? 1 : 0));
    }
    return head;
}

inline void buildmethods(MethodDescriptor*& head, std::span<const MethodSpec> methods) {
    for (const MethodSpec& m : methods) addnode(head, new MethodDescriptor(m.index, m.name, makeparams(m.params), m.handler));
}

class PluginTable {
public:
    constexpr PluginTable(std::span<const TypeSpec> types, std::span<const FunctionSpec> functions)
        : typespecs(types), functionspecs(functions) {}

    // At load: the functions in table order, then each type's method list,
    // finished before its entry is appended.  The entries and descriptors
    // are not freed here: the host links them into its merged chains and
    // deletes them there, through this library's own destructors.
    void attach() {
        for (const FunctionSpec& f : functionspecs)
            addnode(functionlist, new FunctionDescriptor(f.name, makeparams(f.params), f.handler));
        for (const TypeSpec& t : typespecs) {
            MethodDescriptor* methods = nullptr;
            if (t.build) {
                methods = t.build();
            } else if (t.head) {
                if (!*t.head) buildmethods(*t.head, t.methods);
                methods = *t.head;
            }
            addnode(typelist, new ObjectTypeEntry(t.name, methods));
        }
    }

    // At unload: the method lists this table built or was handed.
    void detach() {
        for (const TypeSpec& t : typespecs) {
            if (t.release) t.release();
            else if (t.head) freelist(*t.head);
        }
    }

    FunctionDescriptor* funclist() const { return functionlist; }
    ObjectTypeEntry* objectlist() const { return typelist; }

    // A new object of one of the table's types, by the byte-exact name.
    Object* create(const char* name) const {
        if (!name) return nullptr;
        for (const TypeSpec& t : typespecs)
            if (sametypename(name, t.name)) return t.make ? t.make() : nullptr;
        return nullptr;
    }

private:
    std::span<const TypeSpec> typespecs;
    std::span<const FunctionSpec> functionspecs;
    FunctionDescriptor* functionlist = nullptr;
    ObjectTypeEntry* typelist = nullptr;
};

// The table of the plug-in this copy of the code is linked into, set when
// the library is loaded; null where the code runs without its entry (unit
// tests and benchmarks link a plug-in's code without it).
inline const PluginTable* loadedtable = nullptr;

// The plug-in's module handle, which the host writes into every node of its
// lists when it binds them: from the first global function, else from the
// first type; null before the host bound the lists or without an entry.
inline plat::module* pluginmodule() {
    if (!loadedtable) return nullptr;
    if (FunctionDescriptor* f = loadedtable->funclist()) return f->module;
    ObjectTypeEntry* t = loadedtable->objectlist();
    return t ? t->module : nullptr;
}

// The registration exports of a plug-in and its load and unload steps, from
// its table.  Use once, at namespace scope, in the plug-in's entry file.
#define TQ_PLUGIN_ENTRY(table)                                                       \
    __attribute__((constructor)) static void tqplugin_attach() {                     \
        loadedtable = &(table);                                                      \
        (table).attach();                                                            \
    }                                                                                \
    __attribute__((destructor)) static void tqplugin_detach() { (table).detach(); }  \
    PLUGIN_EXPORT FunctionDescriptor* getfunclist() { return (table).funclist(); }   \
    PLUGIN_EXPORT ObjectTypeEntry* getobjectlist() { return (table).objectlist(); }  \
    PLUGIN_EXPORT Object* createobject(const char* name) { return (table).create(name); }
