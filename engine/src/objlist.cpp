// The app's object list "obj.lst": which registered types and functions the
// app's bytecode refers to by position, and creating objects by type.
#include <cstring>
#include <string>
#include <vector>
#include "engine/bytes.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "platform/files.h"
#include "platform/modules.h"

namespace {
// Longest name accepted; the format itself does not bound it.
constexpr int32_t maxname = 255;

int readname(ByteReader& in, std::string& name) {
    int32_t len;
    if (!in.i32(len) || len < 0 || len > maxname) return 0;
    if (!in.text(name, static_cast<size_t>(len))) return 0;
    // Compared as a terminated name, like the name field it is matched to.
    name.resize(std::strlen(name.c_str()));
    return 1;
}
}  // namespace

int readobjlistdata(Process* process, const uint8_t* data, size_t size, bool* damaged) {
    // Until a name has been matched or refused, a failure is the file's.
    if (damaged) *damaged = true;
    ByteReader in(data, size);
    UsedTypeNode* types = nullptr;
    UsedFunctionNode* functions = nullptr;
    auto fail = [&] {
        jz3listdeleteall(types);
        jz3listdeleteall(functions);
        return 0;
    };
    // A name that no plug-in registers: the file itself was read.
    auto unknown = [&] {
        if (damaged) *damaged = false;
        return fail();
    };
    std::string name;
    uint8_t n;
    if (!in.u8(n)) return fail();
    for (int i = 0; i < n; ++i) {
        if (!readname(in, name)) return fail();
        ObjectTypeEntry* e = mergedtypes;
        while (e && !sametypename(e->typename_, name.c_str())) e = static_cast<ObjectTypeEntry*>(e->next);
        if (!e) return unknown();
        jz3listappend(types, new UsedTypeNode(e));
    }
    uint8_t m;
    if (!in.u8(m)) return fail();
    for (int i = 0; i < m; ++i) {
        if (!readname(in, name)) return fail();
        FunctionDescriptor* f = mergedfunctions;
        while (f && !sametypename(f->name, name.c_str())) f = static_cast<FunctionDescriptor*>(f->next);
        if (!f) return unknown();
        jz3listappend(functions, new UsedFunctionNode(f));
    }
    // The app's lists change only when the whole file was good.
    if (types) jz3listappend(process->types, types);
    if (functions) jz3listappend(process->functions, functions);
    if (damaged) *damaged = false;
    return 1;
}

int readobjlist(Process* process, const char* appdir) {
    const std::string path = std::string(appdir ? appdir : "") + "obj.lst";
    // A folder without one is no app to start.
    if (!plat::fileexists(path)) return 0;
    std::vector<uint8_t> buf;
    bool damaged = true;
    if (plat::readall(path, buf) && readobjlistdata(process, buf.data(), buf.size(), &damaged)) return 1;
    if (damaged) showunreadable(path.c_str());
    return 0;
}

Object* createobjectof(UsedTypeNode* t) {
    if (!t || !t->entry) return nullptr;
    if (!t->looked) {
        // The plug-in set stays loaded as long as the app's type list.
        t->looked = 1;
        if (t->entry->module)
            t->make = reinterpret_cast<createobjectproc>(plat::getprocaddress(t->entry->module, "createobject"));
    }
    if (!t->make) return nullptr;
    return t->make(t->entry->typename_);
}

Object* createobjectbyname(const char* typename_) {
    if (!currentprocess || !typename_) return nullptr;
    for (UsedTypeNode* t = currentprocess->types; t; t = static_cast<UsedTypeNode*>(t->next))
        if (t->entry && sametypename(t->entry->typename_, typename_)) return createobjectof(t);
    return nullptr;
}

Object* createobjectbyindex(int index) {
    if (!currentprocess || !currentprocess->types) return nullptr;
    return createobjectof(static_cast<UsedTypeNode*>(currentprocess->types->nth(index)));
}
