// What the event and save tests know of their probe plug-ins: the log the
// plug-ins keep of the calls they receive, and the extra exports through
// which a test steers them.
//
// The base variant ("zbpBase.Dll") registers the types Number, String,
// Waiter, Probe and Sprite and the functions listed in probefunctions; the
// other variant ("evother.dll") registers only the functions of
// otherfunctions and owns the entries it registers.
#pragma once
#include <cstdint>

// One logged call.
struct probelogentry {
    int32_t what;   // one of the probelog values
    int32_t kind;   // the entry's kind (event calls), or 0
    int32_t value;  // trace: the traced number; event calls: the data's value or -1
    int32_t tick;   // the plug-in's tick count when it was logged (probe_tick)
};
enum : int32_t {
    logtrace = 1,    // the script function trace(n)
    logcheck = 2,    // checkevent
    logsave = 3,     // saveeventdata
    logload = 4,     // loadeventdata
    logdelete = 5,   // deleteeventdata
    logupdate = 6,   // Probe's per-tick update (when enabled)
};

// The data block of the entries registered by setdataevent.
struct probedata {
    int32_t value;
    int32_t magic;  // probemagic while alive
};
constexpr int32_t probemagic = 0x51ab0de;

// Script functions of the base variant, in obj.lst order for the tests.
//   setevent(kind, address, polledfirst)        owner none
//   setownevent(kind, address, polledfirst)     owner: this plug-in
//   setdataevent(kind, address, polledfirst, v) owner: this plug-in, data v
//   trace(n)                                    logs n
//   save(slot) -> 1/0, load(slot) -> 1/0       the Process operations
//   getsavedate(slot, out String, format), initdata()
//   exit(), lockframe()
// Methods: Probe: setbusy(n) (busy for n ticks), value() -> its value,
// setvalue(v), fail() (returns 0).  Sprite: place(x, y, w, h), show(param),
// list(param) (hit tests only), hide(), sethandler(slot, address, value).

// Extra exports.
using probelogproc = const probelogentry* (*)(int* count);
using probeclearproc = void (*)();
using probefireproc = void (*)(int kind, int on);   // checkevent fires kind while on
using probeflagproc = void (*)(int flag, int on);   // the flags below
using probetickproc = void (*)(int tick);
enum : int {
    flagfailstate = 1,  // Probe::savestate fails
    flagfailsave = 2,   // saveeventdata returns 0
    flaglogupdate = 3,  // Probe::update is logged
};
