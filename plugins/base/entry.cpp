// The base plug-in's entry: the registries of its eight script types and
// fifteen global functions, built when the library is loaded, the exports
// through which the host binds it, object creation by type name, and the
// plug-in's random generator.
#include <new>
#include "base.h"
#include "common/imagemethods.h"
#include "engine/export.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "engine/waiter.h"
#include "platform/modules.h"

namespace {

FunctionDescriptor* functions = nullptr;
ObjectTypeEntry* types = nullptr;
uint32_t randstate = 1;

void addfunction(const char* name, std::initializer_list<const char*> params, FunctionHandler handler) {
    ParamTypeNode* head = nullptr;
    for (const char* p : params) addnode(head, new ParamTypeNode(p, 0));
    addnode(functions, new FunctionDescriptor(name, head, handler));
}

void initfunctions() {
    addfunction("setevent", {"Number", "Address"}, setevent);
    addfunction("save", {"Number"}, save);
    addfunction("getsavedate", {"Number", "String", "String"}, getsavedate);
    addfunction("load", {"Number"}, load);
    addfunction("initdata", {}, initdata);
    addfunction("lockspriteevent", {}, lockspriteevent);
    addfunction("setdisplaymode", {"Number"}, setdisplaymode);
    addfunction("getdisplaymode", {}, getdisplaymode);
    addfunction("checkwindowmode", {}, checkwindowmode);
    addfunction("rand", {}, base_random);
    addfunction("strcmp", {"String", "String"}, strcompare);
    addfunction("tostring", {"String", "Number", "Number"}, tostring);
    addfunction("getkeystate", {"Number"}, getkeystate);
    addfunction("exit", {}, exitscript);
    addfunction("flip", {}, flip);
}

MethodDescriptor* clickablemethods() {
    MethodDescriptor*& m = Clickable::methods;
    addmethod(m, 0, "create", {"String", "Number", "Number", "Number", "Number"}, image_create);
    addmethod(m, 1, "load", {"String", "Number", "Number"}, image_load);
    addmethod(m, 2, "setposition", {"Number", "Number"}, image_setposition);
    addmethod(m, 3, "render", {}, clickable_render);
    addmethod(m, 4, "clear", {}, image_clear);
    addmethod(m, 5, "textout", {"Number", "Number", "String"}, image_textout);
    addmethod(m, 6, "settextcolor", {"Number", "Number", "Number"}, image_settextcolor);
    addmethod(m, 7, "setblend", {"Number", "Number"}, image_setblend);
    addmethod(m, 8, "onLclick", {"Address", "Number"}, image_onLclick);
    addmethod(m, 9, "onRclick", {"Address", "Number"}, image_onRclick);
    addmethod(m, 10, "onmouseover", {"Address", "Number"}, image_onmouseover);
    addmethod(m, 11, "onmouseleave", {"Address", "Number"}, image_onmouseleave);
    return m;
}

MethodDescriptor* editmethods() {
    MethodDescriptor*& m = Edit::methods;
    addmethod(m, 0, "create", {"String", "Number", "Number", "Number", "Number"}, image_create);
    addmethod(m, 1, "load", {"String", "Number", "Number"}, image_load);
    addmethod(m, 2, "setposition", {"Number", "Number"}, image_setposition);
    addmethod(m, 3, "render", {"Number"}, image_render);
    addmethod(m, 4, "clear", {}, image_clear);
    addmethod(m, 5, "settextcolor", {"Number", "Number", "Number"}, image_settextcolor);
    addmethod(m, 6, "setblend", {"Number", "Number"}, image_setblend);
    addmethod(m, 7, "fill", {"Number", "Number", "Number"}, image_fill);
    addmethod(m, 8, "onLclick", {"Address", "Number"}, image_onLclick);
    addmethod(m, 9, "onRclick", {"Address", "Number"}, image_onRclick);
    addmethod(m, 10, "onmouseover", {"Address", "Number"}, image_onmouseover);
    addmethod(m, 11, "onmouseleave", {"Address", "Number"}, image_onmouseleave);
    addmethod(m, 12, "gettext", {}, edit_gettext);
    return m;
}

MethodDescriptor* modulemethods() {
    addmethod(Module::methods, 0, "loadmodule", {"String"}, module_loadmodule);
    addmethod(Module::methods, 1, "exitmodule", {}, module_exitmodule);
    return Module::methods;
}

MethodDescriptor* displaymethods() {
    addmethod(Display::methods, 0, "shake", {"Number", "Number", "Number"}, display_shake);
    return Display::methods;
}

// Each type's method list is finished before its entry is appended.
void inittypes() {
    MethodDescriptor* none = nullptr;
    Number::initmethods(none);
    addnode(types, new ObjectTypeEntry("Number", none));
    MethodDescriptor* strings = nullptr;
    String::initmethods(strings);
    addnode(types, new ObjectTypeEntry("String", strings));
    addnode(types, new ObjectTypeEntry("Module", modulemethods()));
    addnode(types, new ObjectTypeEntry("Waiter", Waiter::initmethods()));
    addnode(types, new ObjectTypeEntry("Image", Image::initmethods()));
    addnode(types, new ObjectTypeEntry("Clickable", clickablemethods()));
    addnode(types, new ObjectTypeEntry("Edit", editmethods()));
    addnode(types, new ObjectTypeEntry("Display", displaymethods()));
}

// Loading the library builds the registries; unloading frees the method
// lists.  The registries themselves are not freed here: the host has linked
// their nodes into the merged chains and deletes them there.
__attribute__((constructor)) void attach() {
    initfunctions();
    inittypes();
}

__attribute__((destructor)) void detach() {
    freelist(Module::methods);
    Waiter::freemethods();
    Image::freemethods();
    freelist(Clickable::methods);
    freelist(Edit::methods);
    freelist(Display::methods);
}

}  // namespace

int baserand() {
    randstate = randstate * 214013u + 2531011u;
    return static_cast<int>((randstate >> 16) & 32767);
}

plat::module* basemodule() {
    // The host writes the plug-in's handle into every node of its lists.
    if (functions && functions->module) return functions->module;
    Process* p = currentprocess;
    for (PluginRecord* r = p && p->plugins ? *p->plugins : nullptr; r; r = static_cast<PluginRecord*>(r->next))
        if (plat::getprocaddress(r->module, "checkevent") == reinterpret_cast<void*>(&checkevent)) return r->module;
    return nullptr;
}

PLUGIN_EXPORT FunctionDescriptor* getfunclist() { return functions; }
PLUGIN_EXPORT ObjectTypeEntry* getobjectlist() { return types; }

PLUGIN_EXPORT Object* createobject(const char* name) {
    if (!name) return nullptr;
    if (sametypename(name, "Number")) return new (std::nothrow) Number;
    if (sametypename(name, "String")) return new (std::nothrow) String;
    if (sametypename(name, "Module")) return new (std::nothrow) Module;
    if (sametypename(name, "Waiter")) return new (std::nothrow) Waiter;
    if (sametypename(name, "Image")) return new (std::nothrow) Image;
    if (sametypename(name, "Clickable")) return new (std::nothrow) Clickable;
    if (sametypename(name, "Edit")) return new (std::nothrow) Edit;
    if (sametypename(name, "Display")) return new (std::nothrow) Display;
    return nullptr;
}
