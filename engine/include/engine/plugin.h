// The plug-in interface: the registration records a plug-in builds to publish
// its vocabulary, the exports the host looks up by name, and the host side
// that loads, binds and frees the plug-ins at every app start.
//
// The records' field order is shared by every deliverable.  Each record is a
// jz3ListNode built by the plug-in that registers it and destroyed through its
// virtual destructor, so the plug-in's own code frees it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "engine/export.h"
#include "engine/object.h"
#include "jz3/listnode.h"

namespace plat {
struct module;
class file;
}
class Process;
class StackNode;
class EventEntry;

// One parameter of a registered function or method: type name ("Number",
// "String", "Address" for a code address popped as a Number, "Object" for any
// type, or an object type's name) and the by-reference flag.  A parameter list
// is a chain of these in script argument order.  The engine never reads them:
// they are the published signature for the script compiler.
class ParamTypeNode : public jz3ListNode {
public:
    const char* typename_ = nullptr;  // not owned
    int32_t byref = 0;

    ParamTypeNode() = default;
    ParamTypeNode(const char* typename_, int32_t byref) : typename_(typename_), byref(byref) {}
    ~ParamTypeNode() override;
};

using FunctionHandler = int (*)();
using MethodHandler = int (*)(Object* object);

// A global script function.  The descriptor owns its parameter list.
class FunctionDescriptor : public jz3ListNode {
public:
    const char* name = nullptr;         // not owned
    ParamTypeNode* params = nullptr;    // owned
    int32_t reserved = 0;
    FunctionHandler handler = nullptr;  // 1 continue, 0 stop the interpreter
    plat::module* module = nullptr;     // written by the host when it binds

    FunctionDescriptor() = default;
    FunctionDescriptor(const char* name, ParamTypeNode* params, FunctionHandler handler)
        : name(name), params(params), handler(handler) {}
    ~FunctionDescriptor() override;
};

// A script method of an object type.  The descriptor owns its parameter list.
class MethodDescriptor : public jz3ListNode {
public:
    int32_t index = 0;
    const char* name = nullptr;       // not owned
    ParamTypeNode* params = nullptr;  // owned
    int32_t reserved = 0;
    MethodHandler handler = nullptr;

    MethodDescriptor() = default;
    MethodDescriptor(int32_t index, const char* name, ParamTypeNode* params, MethodHandler handler)
        : index(index), name(name), params(params), handler(handler) {}
    ~MethodDescriptor() override;
};

// A registered object type.  The method list is not owned by the entry: a
// plug-in keeps it in a static head of its own and frees it when it is
// unloaded.
class ObjectTypeEntry : public jz3ListNode {
public:
    const char* typename_ = nullptr;     // not owned
    MethodDescriptor* methods = nullptr;  // not owned
    plat::module* module = nullptr;       // written by the host when it binds

    ObjectTypeEntry() = default;
    ObjectTypeEntry(const char* typename_, MethodDescriptor* methods) : typename_(typename_), methods(methods) {}
    ~ObjectTypeEntry() override;
};

// Script method dispatch, the glue every type's callmethod uses: method
// number n is the n-th descriptor of the list by position; its handler's
// result is the call's result.  0 when there is no such method.
int callmethodin(MethodDescriptor* methods, int n, Object* object);

// Appends a parameter, function, method or type node to a list head (helpers
// for the plug-ins that build their lists).
template <class T>
inline T* addnode(T*& head, T* node) {
    jz3listappend(head, node);
    return node;
}

// The exports of a plug-in, looked up by these names.
using getobjectlistproc = ObjectTypeEntry* (*)();
using getfunclistproc = FunctionDescriptor* (*)();
using setstuckproc = void (*)(StackNode** cell);
using setprocessproc = void (*)(Process* process);
using createobjectproc = Object* (*)(const char* typename_);
using checkeventproc = int (*)(EventEntry* entry);
using deleteeventdataproc = void (*)(void* data);

// One loaded plug-in.  The destructor unloads the library; everything made by
// its code must be destroyed before.
class PluginRecord : public jz3ListNode {
public:
    plat::module* module = nullptr;
    // File name without folder, exactly as given to loadplugin; save files
    // identify event owners by these 256 bytes.
    char name[256] = {};

    PluginRecord() = default;
    ~PluginRecord() override;
};

// An object type of the running app, in obj.lst order; a type number in
// bytecode and save files counts in this list from 0.
class UsedTypeNode : public jz3ListNode {
public:
    ObjectTypeEntry* entry = nullptr;
    // After the documented field: the createobject export of the entry's
    // plug-in, once looked up (looked 1).
    Object* (*make)(const char* typename_) = nullptr;
    int32_t looked = 0;

    explicit UsedTypeNode(ObjectTypeEntry* entry = nullptr) : entry(entry) {}
    ~UsedTypeNode() override;
};

// A global function of the running app, in obj.lst order.
class UsedFunctionNode : public jz3ListNode {
public:
    FunctionDescriptor* function = nullptr;

    explicit UsedFunctionNode(FunctionDescriptor* function = nullptr) : function(function) {}
    ~UsedFunctionNode() override;
};

// The host side, in the program's copy of the engine.
//
// pluginlist: the loaded plug-ins in load order (the base plug-in first);
// Process::plugins points at this head.  mergedtypes, mergedfunctions: the
// registration lists of all loaded plug-ins, linked together in load order.
extern PluginRecord* pluginlist;
extern ObjectTypeEntry* mergedtypes;
extern FunctionDescriptor* mergedfunctions;

// Loads the plug-in set for an app folder (ending in a backslash): the base
// plug-in "plugin\zbpBase.Dll", then every "plugin\*.dll" of the current
// directory, then every "*.dll" of the app folder's "plugin\" folder, each
// folder sorted byte-wise.  0 when the base plug-in is missing (after its
// message; nothing is loaded) or a folder scan failed.
int loadplugins(const char* appdir);
// LoadLibrary of folder + name; appends a PluginRecord on success (1).
int loadplugin(const char* folder, const char* name);
// A file found by a scan: skipped when it is the base plug-in under any
// letter case, else loaded (a library that fails to load is skipped).
void addpluginfile(const char* folder, const char* name);
// The merged type and function chains: each plug-in's list in load order,
// with the plug-in's module written into every node.
void mergeobjectlists();
void mergefunclists();
// App start: frees the previous set, loads a new one for the app folder,
// hands each plug-in (in load order) the stack cell and the Process, then
// merges the lists.  HostApp::bindplugins calls it.
void bindplugins(Process* process, const char* appdir);
// Deletes the merged chains (through the plug-ins' own destructors), then the
// plug-in records, which unloads the libraries.  HostApp::freeplugins calls
// it; also from the application object's destructor.
void freeplugins();

// Deletes every node of a list through its virtual destructor and clears the
// head.
template <class T>
inline void freelist(T*& head) {
    jz3listdeleteall(head);
}

// Reads the app folder's "obj.lst" and selects from the merged chains, by
// name, the app's types into Process::types and functions into
// Process::functions.  0 when the file is missing or names something no
// plug-in registers (no message), or when it cannot be read, is short or is
// malformed (showunreadable); the app does not start.  RunScene::readobjlist
// calls it.
int readobjlist(Process* process, const char* appdir);
// The same on a file image in memory (the fuzz target's entry), without a
// message; damaged, when given, tells whether a failure is the file's own
// (short or malformed) rather than a name that no plug-in registers.
int readobjlistdata(Process* process, const uint8_t* data, size_t size, bool* damaged = nullptr);

// A new object of one of the app's types, made by the createobject export of
// the plug-in that registered it; null when the type is not among the app's
// types (or the plug-in makes none).
Object* createobjectbyname(const char* typename_);
Object* createobjectbyindex(int index);
// The same for one of the app's type nodes.
Object* createobjectof(UsedTypeNode* type);
