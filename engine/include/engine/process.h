// The execution context: one Process per host, reused for every app it runs.
// Every plug-in receives its address through setprocess and works on it with
// its own compiled copy of the engine, so the field order below is a layout
// shared by all deliverables and must not change.
//
// Lists are held as a pointer to their first node; "the current call", "the
// current frame" and "the stack top" always mean the last node of their list.
// Indexes into modules, frames, callstack and objects are list positions
// (they are saved in save files), never addresses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>
#include "engine/argstack.h"
#include "engine/evententry.h"
#include "engine/object.h"
#include "engine/plugin.h"
#include "jz3/listnode.h"

namespace plat {
class file;
struct module;
}
class jz3DXGApp;
struct jz3InputState;
class Image;
class Waiter;
class Process;
class VariableFrame;
struct ModuleCode;

// The 16-bit position that names nothing: what the lookups by position give
// for an absent entry, and what save records store for none.
constexpr uint16_t notfound = 65535;

// Nested script runs (calls, returns that resume the caller, event handlers)
// each take C++ stack; a run that would nest deeper than this fails instead
// of overflowing the stack.  Process::calldepth counts the runs in progress.
// Script calls (Process::callsonstack) nest as deep at most.  A call that
// would go deeper is a script that calls itself without end: the app ends
// (back to the menu) after textcalltoodeep.
constexpr int32_t maxcalldepth = 2000;
extern const char* const textcalltoodeep;  // "スクリプトの呼び出しが深すぎます。"

// A file of the app folder that the app cannot start without (obj.lst,
// general.dat) and that is there but could not be read: the player is told
// which, once, in a message box and on stderr; the file is left as it is.
extern const char* const textunreadable;  // "%sを読み込めませんでした。" (path)
void showunreadable(const char* path);

// A loaded module.  name and buffer are allocated with new[] and freed by the
// destructor with delete[].
class ModuleRecord : public jz3ListNode {
public:
    Process* process = nullptr;
    VariableFrame* frame = nullptr;  // the module's own frame, or null
    char* name = nullptr;            // owned copy
    uint32_t size = 0;               // code bytes after the 12-byte header
    uint8_t* buffer = nullptr;       // owned: the whole file
    uint8_t* code = nullptr;         // buffer + 12
    int32_t isgeneral = 0;           // 1 for the module named "general"
    // After the documented fields: the interpreter's translation of the
    // code, made as the code runs (owned; plain data, so whichever copy of
    // the engine runs or frees the module can use it).
    ModuleCode* translated = nullptr;

    ModuleRecord() = default;
    ~ModuleRecord() override;

    // Reads and checks "<basedir><name>.bin" (the module loader).  The
    // module's frame is the given one; with none given and makeframe set, a
    // new frame is pushed and becomes it.  1 on success.
    int load(Process* process, const char* name, VariableFrame* frame, int makeframe);
    // Runs this module's code at the current call's pc until the call ends,
    // waits, yields or a stop flag is set (1), or an instruction fails (0).
    int run();
};

// One entry of the call stack.
class CallFrame : public jz3ListNode {
public:
    ModuleRecord* module = nullptr;
    uint32_t pc = 0;      // byte offset of the next opcode in the module's code
    int32_t waiting = 0;

    CallFrame() = default;
    CallFrame(ModuleRecord* module, uint32_t pc, int32_t waiting) : module(module), pc(pc), waiting(waiting) {}
    // Every waiter of this copy's Process that holds the call lets go of it.
    ~CallFrame() override;

    // Calls are made and dropped on every script call: their memory is kept
    // for the next one.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, size_t size);
};

// One variable: owns its object.
class VariableNode : public jz3ListNode {
public:
    Object* object = nullptr;

    explicit VariableNode(Object* object = nullptr) : object(object) {}
    // Deletes the object through its virtual destructor.
    ~VariableNode() override;

    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, size_t size);
};

// A frame of variables, addressed by position from 0 in declaration order.
class VariableFrame : public jz3ListNode {
public:
    VariableNode* variables = nullptr;
    // After the documented field: how far the variables have been looked at
    // for references (the last one looked at, or null), and how many of
    // those are references.  Variables are only ever appended, so the count
    // is brought up to date by looking at the new ones only.
    VariableNode* scanned = nullptr;
    int32_t references = 0;
    // The frame's number among all frames the process made (never 0 for a
    // frame made while a process exists).
    uint64_t serial = 0;

    VariableFrame();
    // Deletes the variables.
    ~VariableFrame() override;

    // 1 when one of the variables is a reference.
    int holdsreferences() {
        if (scanned ? !scanned->next : !variables) return references > 0;
        return countreferences();
    }
    int countreferences();

    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, size_t size);
};

// An entry of the display list (drawing order).
class DisplayEntry : public jz3ListNode {
public:
    Image* object = nullptr;  // not owned
    int32_t visible = 0;      // 0: listed for hit tests only
    int32_t param = 0;        // passed to Image::render

    DisplayEntry() = default;
    DisplayEntry(Image* object, int32_t visible, int32_t param) : object(object), visible(visible), param(param) {}
    ~DisplayEntry() override;
};

// An old-style event handler of a displayable object (apps before 2.2).
struct HandlerSlot {
    ModuleRecord* module = nullptr;  // null: empty slot
    uint32_t address = 0;
    int32_t value = 0;               // pushed to the handler
    VariableFrame* frame = nullptr;  // the frame current when it was set
};

// Slots of an ObjectRecord.
enum : int {
    slotleftclick = 0,
    slotrightclick = 1,
    slotmouseover = 2,
    slotmouseleave = 3,
};

// A displayable object registered with the process.
class ObjectRecord : public jz3ListNode {
public:
    Image* object = nullptr;  // not owned
    HandlerSlot slots[4];     // left click, right click, mouse over, mouse leave
    int32_t hover = 0;
    int32_t lastx = -1;
    int32_t lasty = -1;

    explicit ObjectRecord(Image* object = nullptr) : object(object) {}
    ~ObjectRecord() override;
};

class LockedFrameNode : public jz3ListNode {
public:
    VariableFrame* frame = nullptr;

    explicit LockedFrameNode(VariableFrame* frame = nullptr) : frame(frame) {}
    ~LockedFrameNode() override;
};

class WaiterNode : public jz3ListNode {
public:
    Waiter* waiter = nullptr;  // not owned
    // Where the waiter keeps the call it holds waiting (Waiter::waiting), so
    // that a call that leaves the call stack is taken out of every waiter
    // holding it before it is freed.  Null when not given.
    CallFrame** held = nullptr;

    explicit WaiterNode(Waiter* waiter = nullptr, CallFrame** held = nullptr) : waiter(waiter), held(held) {}
    ~WaiterNode() override;
};

// A reference to fill once the whole save has been restored.
class UnresolvedRef : public jz3ListNode {
public:
    Object** target = nullptr;
    uint16_t frame = 0;
    int32_t variable = 0;

    UnresolvedRef() = default;
    UnresolvedRef(Object** target, uint16_t frame, int32_t variable) : target(target), frame(frame), variable(variable) {}
    ~UnresolvedRef() override;
};

class Process {
public:
    jz3DXGApp* app;                // the host's application object
    PluginRecord** plugins;        // the host's plug-in list head, load order
    char* basedir;                 // app folder ending in '\'; owned by the run scene
    ModuleRecord* modules;         // general first, then main, then later ones
    CallFrame* callstack;          // the last is the current call
    VariableFrame* frames;         // frame 0: general's globals; last: current
    StackNode** stuck;             // the argument-stack cell
    UsedTypeNode* types;           // the app's types in obj.lst order
    UsedFunctionNode* functions;   // the app's functions in obj.lst order
    jz3InputState* input;          // the application's input block
    int32_t unloading;             // a module unload is pending
    ModuleRecord* oldmodules;      // set aside by a load request; non-null: load pending
    UnresolvedRef* unresolved;     // used while a save is restored
    ObjectRecord* objects;         // registered displayable objects
    ObjectRecord* hover;           // under the mouse this tick, or null
    ObjectRecord* lasthover;       // the previous hover
    double version;                // the app's language version
    uint32_t reserved;             // the 4 bytes after the version in tqver.dat
    int32_t exitflag;              // exit requested
    DisplayEntry* display;         // display list in drawing order
    EventEntry* events;            // registered events in registration order
    LockedFrameNode* lockedframes;
    int32_t yield;                 // yield after the current instruction
    int32_t generalloaded;         // module general has loaded: resets keep frame 0
    ModuleRecord* dropmodule;      // module to remove at the next tick
    int32_t loadslot;              // save slot of a pending load; -1 when none
    int32_t rendered;              // set by the render pass
    WaiterNode* waiters;           // the live Waiter objects
    // Script runs in progress, nested (see maxcalldepth).
    int32_t calldepth;

    // Every pointer and flag null or 0, loadslot -1, a new empty stack cell,
    // plugins := this copy's plug-in list head; hands the cell and itself to
    // this copy's setstuck and setprocess.
    Process();
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Modules and calls.
    ModuleRecord* openmodule(const char* name, VariableFrame* frame, int makeframe);
    CallFrame* pushmodule(const char* name);
    int start();
    int runmodule(ModuleRecord* module);
    VariableFrame* pushframe();
    void popframe();
    uint32_t advance(uint16_t n);
    uint32_t pc();
    void jump(uint32_t offset);
    int iswaiting();
    CallFrame* setwaiting(int flag);
    int call(uint32_t target);
    int callmain(uint32_t target);
    int endcall();
    // The two halves of a call that the interpreter also runs itself: a new
    // call at target in module with a new frame, the argument count taken
    // off the stack when counted (the interpreter may never have pushed it),
    // nothing run yet; and the end of the current call (its frame, the call,
    // the handlers of modules no longer running) without running its
    // caller, whose call it returns (null when none is left).
    void entercall(ModuleRecord* module, uint32_t target, bool counted = true);
    CallFrame* leavecall();
    void exit();
    EventEntry** eventlist();

    // Current entries (the last nodes), or null.
    CallFrame* currentcall() { return callsonstack() ? calltail : nullptr; }
    VariableFrame* currentframe() { return framesinlist() ? frametail : nullptr; }
    // Appends a call to the call stack; deletes the current call.
    void appendcall(CallFrame* call);
    void dropcall();

    // Indexes and lookups (positions; notfound or -1 when absent).
    uint16_t moduleindex(ModuleRecord* module);
    uint16_t frameindex(VariableFrame* frame);
    uint16_t callframeindex(CallFrame* call);
    int locate(Object* object, uint16_t* frame, int32_t* variable);
    Object* variable(uint16_t frame, int32_t variable);
    void addunresolved(Object** target, uint16_t frame, int32_t variable);

    // Display list and displayable objects.
    void adddisplay(Image* object, int visible, int param);
    void removedisplay(Image* object);
    int render();
    // One record per object: an object that already has one gets it back.
    ObjectRecord* addobject(Image* object);
    void removeobject(Image* object);
    ObjectRecord* findobject(Image* object);
    int sethandler(Image* object, int slot, uint32_t address, int value);

    // Locked frames and waiters.
    void lockframe();
    // held: the waiter's Waiter::waiting, cleared when that call is deleted.
    WaiterNode* addwaiter(Waiter* waiter, CallFrame** held = nullptr);
    void removewaiter(Waiter* waiter);
    // Clears every waiter's hold on call (the call is leaving the stack).
    void releasewaiters(CallFrame* call);

    // Display mode, through the application object.
    int setdisplaymode(int mode);
    int getdisplaymode();
    int canwindowmode();

    // Lifetime.
    void reset();
    void clearstack();
    void teardown();

    // ---- Events (events.cpp) ----

    // The newest entry (searching from the end of the list) whose owner, kind
    // and data equal the given ones and, when module is given, whose module
    // equals it; null when none.
    EventEntry* findevent(plat::module* owner, int kind, ModuleRecord* module, void* data);
    // Registers a handler for an event kind.  Below 2.2 the owner is always
    // none; from 2.2 on an owner of none means the base plug-in (the first
    // plug-in loaded).  An earlier entry of the same owner, kind, registering
    // module and data is replaced; address 0 only removes it.  The entry
    // takes the data block: a block that no entry keeps is handed back to its
    // owner at once.  1; 0 when there is no running call to register from.
    int setevent(plat::module* owner, int kind, uint32_t address, int polledfirst, void* data);
    // Runs an entry's handler as a new call (below 2.2 with the engine's own
    // arguments for the kind, value for keys, directions and buttons).  0 when
    // the handler's run failed.
    int runhandler(EventEntry* entry, int value);
    // Runs an old-style handler slot (0 left click, 1 right click, 2 mouse
    // over, 3 mouse leave) of an object record.  0 when the run failed.
    int runslothandler(ObjectRecord* record, int slot);
    // Cuts the call stack at call (which must be on it, not first), pops the
    // frames after frame and marks call's module for removal at the next
    // tick.  0, changing nothing, when call or frame is not where it must be.
    int unloadmodule(CallFrame* call, VariableFrame* frame);
    // 1 when handlers registered in frame may still run: always without
    // locked frames; otherwise frame must be in the frame list and not before
    // any locked frame.
    int isframelive(VariableFrame* frame);
    // Every old-style handler slot that names module is emptied (the module
    // is about to be deleted).
    void clearhandlerslots(ModuleRecord* module);

    // ---- The per-tick scheduler (scheduler.cpp) ----

    // One tick of the running app: a pending load, a pending unload, every
    // variable's update, the waiters, the current call, then event dispatch.
    // The persistent globals changed in the tick are written at its end.
    int runframe();

    // ---- Save slots (saveslots.cpp) ----

    // Writes the slot file "<basedir>data%03d.dat".  1 on success; 0 after the
    // save-failed message, with the previous slot file left as it was.
    int save(int slot);
    // A load request: sets the running modules aside and resets the process;
    // the scheduler restores the slot after the next render pass.  0 after a
    // message when the slot file is missing (nothing changes).
    int load(int slot);
    // Rebuilds the running state from a slot file image.  On failure (a
    // broken file, a plug-in that is not loaded) the half-built state is
    // dropped, the app is ended (back to the menu) and 0 is returned.
    int restore(const uint8_t* data, size_t size);
    // The save time of a slot formatted in local time with strftime into
    // text (256 bytes); the empty string when the slot has no file.  1.
    int getsavedate(int slot, char* text, const char* format);
    // Deletes every slot file and the persistent-globals file of the app.
    void deletesaves();

    // ---- Persistent globals (general.cpp) ----

    // A global has changed: unless general is still the only call, the
    // persistent-globals file is written at the end of the tick.  1.
    int writegeneral();
    // Writes "<basedir>general.dat" now when a change is pending.  1 when
    // nothing was pending or the write succeeded; 0 after the save-failed
    // message.  The scheduler calls it at the end of every tick and before a
    // restore; the host calls it before the globals go away.
    int flushgeneral();
    // Reads "<basedir>general.dat" back into the globals (frame 0).  1 when
    // the file is missing or matched; 0 when it cannot be read or its count,
    // a type or a record does not match (after showunreadable: main does not
    // start).  A restore reads the file without it (readgeneralfile).
    int readgeneral();
    // 1 when object is one of general's globals and a module other than
    // general is loaded last (so a change to it is to be persisted).
    int isglobal(Object* object);
    // Position of a type in the app's type list, byte-wise; notfound when
    // absent.
    uint16_t typeindex(const char* typename_);

    // ---- State of the events, the scheduler and the saves ----
    // (Default initialisers: the Process constructor does not list them.)

    // A change of the persistent globals waits for the end of the tick.
    int32_t generaldirty = 0;
    // The display mode that the old-style dispatch saw last; -1 until the
    // first old-style tick of the host's lifetime.
    int32_t lastdisplaymode = -1;

    // ---- Displayable objects (displaylist.cpp) ----

    // Every live displayable object (an Image or a type derived from it),
    // whichever deliverable made it: the Image constructor of each copy adds
    // the object, its destructor takes it out.  No type information crosses
    // deliverables and the types derived from Image have names of their own,
    // so this is how an object that only a position names (in a slot file,
    // say) is known to have the Image fields and slots.
    void adddisplayable(Image* object);
    void removedisplayable(Image* object);
    // 1 when object is a live displayable object of this process.
    int isdisplayable(const Object* object) const;

    // After every documented field: the addresses, ascending.
    std::vector<const Object*> displayables;

    // The watch over runs that do not wait (watchdog.h): set while the host
    // drives a run, and the platform clock's time when that run began.
    int32_t watching = 0;
    uint32_t watchbegan = 0;
    // The pace of the run's calls out of the interpreter, shared by every
    // copy of the engine (a plug-in's copy runs nested modules): calls left
    // until the clock is read, calls between two reads, and the clock at the
    // last read and at the last look.
    int32_t watchcalls = 1;
    int32_t watchstride = 1;
    uint32_t watchread = 0;
    uint32_t watchlooked = 0;

    // ---- What the interpreter keeps between instructions ----

    // Frames made so far: each frame takes the next number as its serial
    // (VariableFrame::serial), so that a frame is never taken for one that
    // lived at the same address before it.
    uint64_t framesmade = 0;
    // Changes whenever a call or a frame is deleted, and on restores and
    // resets: the last call and the last frame are then found again.
    uint64_t liststamp = 1;
    void changed() { ++liststamp; }

    // The last call and the last frame, and how many there are, as last
    // found under the list stamp of the same name; a list that was appended
    // to since (its known last node has a next) is walked again.
    CallFrame* calltail = nullptr;
    int32_t callcount = 0;
    uint64_t callstamp = 0;
    VariableFrame* frametail = nullptr;
    int32_t framecount = 0;
    uint64_t framestamp = 0;
    bool knowscalls() const { return calltail && callstamp == liststamp && !calltail->next && callstack; }
    bool knowsframes() const { return frametail && framestamp == liststamp && !frametail->next && frames; }
    // The number of calls on the call stack, and of frames.
    int32_t callsonstack() { return knowscalls() ? callcount : countcalls(); }
    int32_t framesinlist() { return knowsframes() ? framecount : countframes(); }
    int32_t countcalls();
    int32_t countframes();
    // After deleting one call or frame, which changes the stamp once: the
    // other list is as it was, unless the deletion changed more (stamp is
    // the list stamp from before it).
    void keepcalls(uint64_t stamp) {
        if (liststamp == stamp + 1 && callstamp == stamp) callstamp = liststamp;
    }
    void keepframes(uint64_t stamp) {
        if (liststamp == stamp + 1 && framestamp == stamp) framestamp = liststamp;
    }
};
