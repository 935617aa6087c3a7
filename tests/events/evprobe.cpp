// Probe plug-in of the event and save tests: a small vocabulary (values, a
// waiter, a busy object, a displayable sprite) and event exports that log
// every call, fire on the test's command and save their data blocks.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "engine/argstack.h"
#include "engine/bytes.h"
#include "engine/convert.h"
#include "engine/events.h"
#include "engine/export.h"
#include "engine/image.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "engine/waiter.h"
#include "evprobe.h"
#include "evsprite.h"
#include "platform/files.h"

#ifndef PROBE_VARIANT
#error PROBE_VARIANT must name the variant
#endif

namespace {
// 1: the base plug-in; 2: the other plug-in.
[[maybe_unused]] constexpr int variant = PROBE_VARIANT;

std::vector<probelogentry> calllog;
// Stamped into each log entry by logcall. It changes only through probe_tick, so entries logged
// between two such calls share one tick number.
int ticknow = 0;
// Indexed by event kind. A kind stays on until probe_fire turns it off, because checkevent only
// reads it; that is why one command makes an entry fire on tick after tick.
bool fire[256];
bool flags[8];

void logcall(int32_t what, int32_t kind, int32_t value) { calllog.push_back({what, kind, value, ticknow}); }

// Gives -1 both for a missing entry and for an entry without a data block, so a block that holds
// -1 looks the same in the log.
int32_t datavalue(const EventEntry* e) { return e && e->data ? static_cast<probedata*>(e->data)->value : -1; }

// The argument count lies on top of the arguments, so this has to be the first pop of every method
// and function. On a mismatch the count is gone but the arguments are still on the stack.
bool popcount(int expected) {
    Number n;
    if (!pop(&n)) return false;
    return ftoi(n.value) == expected;
}
// Leaves v untouched when the pop fails, so callers must return before reading it.
bool popnumber(float& v) {
    Number n;
    if (!pop(&n)) return false;
    v = n.value;
    return true;
}
int pushnumber(float v) {
    auto* n = new Number;
    n->value = v;
    return push(n, stacknumber);
}

// A script string: saved as its length and its bytes inverted.
class TestString : public Object {
public:
    std::string text;
    TestString() { typename_ = "String"; }
    int setvalue(const void* raw) override {
        if (!raw) return 0;
        text = static_cast<const char*>(raw);
        return 1;
    }
    // The type name is the only guard in front of the static_cast, which is why each class here
    // sets typename_ in its constructor.
    int assign(Object* other) override {
        if (!other || !sametypename(other->typename_, "String")) return 0;
        text = static_cast<TestString*>(other)->text;
        return 1;
    }
    // "Hi" becomes the length 2 followed by the bytes 0xB7 and 0x96 (0x48 and 0x69 inverted), six
    // bytes in all. A short write counts as a failure.
    int savestate(plat::file* f) override {
        std::string rec;
        putu32(rec, static_cast<uint32_t>(text.size()));
        for (char c : text) rec.push_back(static_cast<char>(~static_cast<uint8_t>(c)));
        uint32_t done = 0;
        return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
    }
    // Decodes into a local string first, so a truncated record returns null and leaves text as it
    // was. On success the result points just past this record, where the next one can begin.
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override {
        ByteReader in(p, end);
        uint32_t len;
        std::string s;
        if (!in.u32(len) || !in.text(s, len)) return nullptr;
        for (char& c : s) c = static_cast<char>(~static_cast<uint8_t>(c));
        text = s;
        return in.pos();
    }
};

// Both lists are filled by build() in the base variant only; in the other variant they stay null.
MethodDescriptor* probemethods = nullptr;
MethodDescriptor* spritemethods = nullptr;

// An object with a value and a busy flag that counts down once per tick.
class Probe : public Object {
public:
    float value = 0;
    Probe() { typename_ = "Probe"; }
    int callmethod(int index) override { return callmethodin(probemethods, index, this); }
    int assign(Object* other) override {
        if (!other || !sametypename(other->typename_, "Probe")) return 0;
        value = static_cast<Probe*>(other)->value;
        return 1;
    }
    // Logs before counting down and stops at zero: a busy of 2 goes to 1, then 0, and stays there.
    void update() override {
        if (flags[flaglogupdate]) logcall(logupdate, 0, ftoi(value));
        if (busy > 0) --busy;
    }
    // The record is always 8 bytes, the value and then busy. flagfailstate makes it fail before
    // anything is written, which lets a test break a save halfway through the objects.
    int savestate(plat::file* f) override {
        if (flags[flagfailstate]) return 0;
        std::string rec;
        putf32(rec, value);
        puti32(rec, busy);
        uint32_t done = 0;
        return plat::writefile(f, rec.data(), 8, &done) && done == 8;
    }
    // Both fields are read before either is stored, so a truncated record cannot leave the object
    // half restored.
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override {
        ByteReader in(p, end);
        float v;
        int32_t b;
        if (!in.f32(v) || !in.i32(b)) return nullptr;
        value = v;
        busy = b;
        return in.pos();
    }
};

int probe_setbusy(Object* self) {
    float n;
    if (!popcount(1) || !popnumber(n)) return 0;
    self->busy = ftoi(n);
    return 1;
}
int probe_value(Object* self) {
    if (!popcount(0)) return 0;
    return pushnumber(static_cast<Probe*>(self)->value);
}
int probe_setvalue(Object* self) {
    float v;
    if (!popcount(1) || !popnumber(v)) return 0;
    static_cast<Probe*>(self)->value = v;
    return 1;
}
// Pops the count so that a call without arguments leaves nothing behind, then reports failure
// whatever it found.
int probe_fail(Object*) {
    popcount(0);
    return 0;
}

// Arguments come off in reverse: a call with 0, 50, 100, 100 yields h, w, y, x in that order. The
// || chain evaluates left to right, so its order must stay as it is.
int sprite_place(Object* self) {
    float x, y, w, h;
    if (!popcount(4) || !popnumber(h) || !popnumber(w) || !popnumber(y) || !popnumber(x)) return 0;
    static_cast<TestSprite*>(self)->place(x, y, ftoi(w), ftoi(h));
    return 1;
}
int sprite_show(Object* self) {
    float param;
    if (!popcount(1) || !popnumber(param)) return 0;
    currentprocess->adddisplay(static_cast<Image*>(self), 1, ftoi(param));
    return 1;
}
// Differs from sprite_show only in passing 0 instead of 1 as the second argument of adddisplay.
int sprite_list(Object* self) {
    float param;
    if (!popcount(1) || !popnumber(param)) return 0;
    currentprocess->adddisplay(static_cast<Image*>(self), 0, ftoi(param));
    return 1;
}
int sprite_hide(Object* self) {
    if (!popcount(0)) return 0;
    currentprocess->removedisplay(static_cast<Image*>(self));
    return 1;
}
// sethandler(slot, address, value): the value is kept as a float's bytes.
int sprite_sethandler(Object* self) {
    float slot, address, value;
    if (!popcount(3) || !popnumber(value) || !popnumber(address) || !popnumber(slot)) return 0;
    int32_t bits;
    // Copies the bit pattern instead of converting: 1.0 arrives as 0x3F800000, not as 1.
    std::memcpy(&bits, &value, 4);
    return currentprocess->sethandler(static_cast<Image*>(self), ftoi(slot), ftou(address), bits);
}

FunctionDescriptor* functions = nullptr;
ObjectTypeEntry* types = nullptr;
// This plug-in's own module handle, as the host wrote it into its nodes.
FunctionDescriptor* anchor = nullptr;
// Reads the handle at each call instead of caching it, since the node exists before the host has
// filled it in.
plat::module* self() { return anchor ? anchor->module : nullptr; }

// Shared body of the registering functions. The last argument is on top, so setdataevent with 30,
// h1, 0, 7 pops 7, 0, h1 and then 30. Without data the count must be 3 and the block pointer stays
// null.
int registerevent(plat::module* owner, bool withdata) {
    float kind, address, polledfirst, value = 0;
    if (!popcount(withdata ? 4 : 3)) return 0;
    if (withdata && !popnumber(value)) return 0;
    if (!popnumber(polledfirst) || !popnumber(address) || !popnumber(kind)) return 0;
    void* data = nullptr;
    if (withdata) {
        // Must come from malloc, because deleteeventdata releases the block with free.
        auto* d = static_cast<probedata*>(std::malloc(sizeof(probedata)));
        d->value = ftoi(value);
        d->magic = probemagic;
        data = d;
    }
    // Whether or not the entry was made, the script goes on.
    currentprocess->setevent(owner, ftoi(kind), ftou(address), ftoi(polledfirst), data);
    return 1;
}
// Passes no owner and leaves the choice to the process; the owner tests expect none below version
// 2.2 and the base plug-in from 2.2 on.
int fn_setevent() { return registerevent(nullptr, false); }
int fn_setownevent() { return registerevent(self(), false); }
int fn_setdataevent() { return registerevent(self(), true); }
int fn_trace() {
    float v;
    if (!popcount(1) || !popnumber(v)) return 0;
    logcall(logtrace, 0, ftoi(v));
    return 1;
}
// A save that fails is still a successful call: the script gets the result as a number and can
// test it.
int fn_save() {
    float slot;
    if (!popcount(1) || !popnumber(slot)) return 0;
    int r = currentprocess->save(ftoi(slot));
    return pushnumber(static_cast<float>(r));
}
int fn_load() {
    float slot;
    if (!popcount(1) || !popnumber(slot)) return 0;
    int r = currentprocess->load(ftoi(slot));
    return pushnumber(static_cast<float>(r));
}
int fn_getsavedate() {
    float slot;
    TestString format, out;
    // Has to be set before the pop: the date is written through resolve() into the script's own
    // variable, not into this local string.
    out.isref = 1;
    if (!popcount(3) || !pop(&format) || !pop(&out) || !popnumber(slot)) return 0;
    char text[256];
    currentprocess->getsavedate(ftoi(slot), text, format.text.c_str());
    out.resolve()->setvalue(text);
    return 1;
}
int fn_initdata() {
    if (!popcount(0)) return 0;
    currentprocess->deletesaves();
    return 1;
}
int fn_exit() {
    if (!popcount(0)) return 0;
    currentprocess->exit();
    return 1;
}
int fn_lockframe() {
    if (!popcount(0)) return 0;
    currentprocess->lockframe();
    return 1;
}

void addfunction(const char* name, FunctionHandler h) {
    // Any node of the list would serve as anchor, as only its module field is read; the first one
    // is kept.
    auto* f = addnode(functions, new FunctionDescriptor(name, nullptr, h));
    if (!anchor) anchor = f;
}

// Runs when the library is loaded, before the host can ask for the lists. The method lists must be
// complete before TestSprite::methods and the type entries take their heads, or those would hold
// null.
__attribute__((constructor)) void build() {
#if PROBE_VARIANT == 1
    // Scripts call methods by these numbers, so "invokem mod:1, 3" on a Probe reaches probe_fail.
    // Renumbering breaks the test scripts.
    addnode(probemethods, new MethodDescriptor(0, "setbusy", nullptr, probe_setbusy));
    addnode(probemethods, new MethodDescriptor(1, "value", nullptr, probe_value));
    addnode(probemethods, new MethodDescriptor(2, "setvalue", nullptr, probe_setvalue));
    addnode(probemethods, new MethodDescriptor(3, "fail", nullptr, probe_fail));
    addnode(spritemethods, new MethodDescriptor(0, "place", nullptr, sprite_place));
    addnode(spritemethods, new MethodDescriptor(1, "show", nullptr, sprite_show));
    addnode(spritemethods, new MethodDescriptor(2, "list", nullptr, sprite_list));
    addnode(spritemethods, new MethodDescriptor(3, "hide", nullptr, sprite_hide));
    addnode(spritemethods, new MethodDescriptor(4, "sethandler", nullptr, sprite_sethandler));
    TestSprite::methods = spritemethods;
    addnode(types, new ObjectTypeEntry("Number", nullptr));
    addnode(types, new ObjectTypeEntry("String", nullptr));
    addnode(types, new ObjectTypeEntry("Waiter", Waiter::initmethods()));
    addnode(types, new ObjectTypeEntry("Probe", probemethods));
    addnode(types, new ObjectTypeEntry("Sprite", spritemethods));
    addfunction("setevent", fn_setevent);
    addfunction("setownevent", fn_setownevent);
    addfunction("setdataevent", fn_setdataevent);
    addfunction("trace", fn_trace);
    addfunction("save", fn_save);
    addfunction("load", fn_load);
    addfunction("getsavedate", fn_getsavedate);
    addfunction("initdata", fn_initdata);
    addfunction("exit", fn_exit);
    addfunction("lockframe", fn_lockframe);
#else
    // The same functions under other names: self() here yields this plug-in's handle, so the
    // entries get a different owner. No types are added, so getobjectlist returns null in this
    // variant.
    addfunction("othersetevent", fn_setownevent);
    addfunction("otherdataevent", fn_setdataevent);
#endif
}

__attribute__((destructor)) void unbuild() {
    freelist(probemethods);
    freelist(spritemethods);
    Waiter::freemethods();
}
}  // namespace

PLUGIN_EXPORT ObjectTypeEntry* getobjectlist() { return types; }
PLUGIN_EXPORT FunctionDescriptor* getfunclist() { return functions; }

// Each call makes a new object for the caller; an unknown name gives null.
PLUGIN_EXPORT Object* createobject(const char* name) {
    if (sametypename(name, "Number")) return new Number;
    if (sametypename(name, "String")) return new TestString;
    if (sametypename(name, "Waiter")) return new Waiter;
    if (sametypename(name, "Probe")) return new Probe;
    if (sametypename(name, "Sprite")) return new TestSprite;
    return nullptr;
}

PLUGIN_EXPORT int checkevent(EventEntry* e) {
    if (!e) return 0;
    // Logged before the decision, so tests can count polls that did not fire and see the order of
    // polling.
    logcall(logcheck, e->kind, datavalue(e));
    if (e->kind >= 256 || !fire[e->kind]) return 0;
    // A value is pushed only when the event fires. An entry of kind 20 without data pushes 20; one
    // of kind 30 whose block holds 8 pushes 8.
    pushnumber(static_cast<float>(e->data ? datavalue(e) : e->kind));
    return 1;
}

// Writes a presence word, then the value if there is a block: 8 bytes with data, 4 without. The
// call is logged even when flagfailsave makes it fail.
PLUGIN_EXPORT int saveeventdata(plat::file* f, EventEntry* e) {
    logcall(logsave, e->kind, datavalue(e));
    if (flags[flagfailsave]) return 0;
    std::string rec;
    if (e->data) {
        putu32(rec, 1);
        puti32(rec, datavalue(e));
    } else {
        putu32(rec, 0);
    }
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

// Returns the number of bytes used, 8 or 4 to match saveeventdata, or -1 if the record is cut
// short. Without a block e->data is not touched, and only a complete record is logged.
PLUGIN_EXPORT int32_t loadeventdata(const uint8_t* p, const uint8_t* end, EventEntry* e) {
    ByteReader in(p, end);
    uint32_t present;
    if (!in.u32(present)) return -1;
    if (present) {
        int32_t v;
        if (!in.i32(v)) return -1;
        auto* d = static_cast<probedata*>(std::malloc(sizeof(probedata)));
        d->value = v;
        d->magic = probemagic;
        e->data = d;
    }
    logcall(logload, e->kind, datavalue(e));
    return static_cast<int32_t>(in.pos() - p);
}

PLUGIN_EXPORT void deleteeventdata(void* data) {
    auto* d = static_cast<probedata*>(data);
    // A block freed twice or never made here would show as a bad magic.
    logcall(logdelete, 0, d->magic == probemagic ? d->value : -999);
    d->magic = 0;
    std::free(d);
}

// The pointer leads into the live vector, so it holds only until the next logged call or
// probe_clearlog; copy the entries before running anything else.
PLUGIN_EXPORT const probelogentry* probe_log(int* count) {
    *count = static_cast<int>(calllog.size());
    return calllog.data();
}
PLUGIN_EXPORT void probe_clearlog() { calllog.clear(); }
// Kinds outside the array are ignored here, matching the upper bound that checkevent tests.
PLUGIN_EXPORT void probe_fire(int kind, int on) {
    if (kind >= 0 && kind < 256) fire[kind] = on != 0;
}
PLUGIN_EXPORT void probe_flag(int flag, int on) {
    if (flag >= 0 && flag < 8) flags[flag] = on != 0;
}
PLUGIN_EXPORT void probe_tick(int tick) { ticknow = tick; }
