// The base plug-in's own script types and plug-in-wide state.
#pragma once
#include <cstdint>
#include "common/scriptstring.h"
#include "engine/image.h"
#include "engine/object.h"

namespace plat {
struct module;
}
class CallFrame;
class EventEntry;
class ModuleRecord;
class VariableFrame;

// Runs a further module of the app as a sub-program and can end it again.
// The object keeps the module it loaded (not the call frame, which the
// engine frees when the module returns) and finds the module's call on the
// call stack when it needs it.
class Module : public Object {
public:
    ModuleRecord* module = nullptr;   // the module the last loadmodule opened, or null
    VariableFrame* caller = nullptr;  // the frame that was current at the first load

    Module() { typename_ = "Module"; }
    ~Module() override;
    int callmethod(int index) override;
    // Record: the position of the module's call in the call stack and of
    // the caller frame in the frame list, 16 bits each, 65535 for none.
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;

    // The first call of the call stack that runs the loaded module (the one
    // loadmodule pushed), or null when the module no longer runs.
    CallFrame* findcall() const;

    static MethodDescriptor* methods;
};

// Shakes the whole screen for a number of ticks.
class Display : public Object {
public:
    int32_t framesleft = 0;  // ticks of shaking still to come; negative: until stopped
    int32_t xamplitude = 0;
    int32_t yamplitude = 0;

    Display() { typename_ = "Display"; }
    // The screen goes back to rest.
    ~Display() override;
    int callmethod(int index) override;
    int savestate(plat::file* f) override { return 1; }
    const uint8_t* loadstate(const uint8_t* p, const uint8_t*) override { return p; }
    void update() override;

    static MethodDescriptor* methods;
};

// An Image that can be listed undrawn, so that its area reacts to clicks and
// hovering over a picture.
class Clickable : public Image {
public:
    Clickable() { typename_ = "Clickable"; }
    int callmethod(int index) override;
    static MethodDescriptor* methods;
};

// An Image whose sprite is a one-line text entry.  It is not saved: after a
// load it is empty and the script makes it again.
class Edit : public Image {
public:
    Edit() { typename_ = "Edit"; }
    int callmethod(int index) override;
    int savestate(plat::file* f) override { return 1; }
    const uint8_t* loadstate(const uint8_t* p, const uint8_t*) override { return p; }
    jz3Sprite* makesprite() override;
    static MethodDescriptor* methods;
};

int module_loadmodule(Object* self);
int module_exitmodule(Object* self);
int display_shake(Object* self);
int clickable_render(Object* self);
int edit_gettext(Object* self);

// The plug-in's generator: 0 to 32767, the same sequence at every load.
int baserand();
// This plug-in's module handle, the owner of the entries it registers.
plat::module* basemodule();

// The global functions, exported under these names.
extern "C" {
int setevent();
int save();
int getsavedate();
int load();
int initdata();
int lockspriteevent();
int setdisplaymode();
int getdisplaymode();
int checkwindowmode();
int strcompare();
int tostring();
int getkeystate();
int exitscript();
int flip();
// The event exports.
int checkevent(EventEntry* entry);
int saveeventdata(plat::file* f, EventEntry* entry);
int32_t loadeventdata(const uint8_t* p, const uint8_t* end, EventEntry* entry);
void deleteeventdata(void* data);
}
// "random" is also a C library function; the export carries that name.
extern "C" int base_random() __asm__("random");
