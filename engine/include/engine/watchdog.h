// The watch over script runs that do not wait.
//
// Everything runs on the one GUI thread, and the message pump only runs
// between ticks: a script that loops without reaching a wait would keep the
// window from ever being closed.  So while the host drives a run (a tick of
// the run scene, or the app start), the interpreter looks up every
// watchinterval instructions (a run nested in another one, as a method runs
// a module, counts on its own, so a look may come up to one interval late),
// and, because a call of a plug-in may take far longer than an instruction
// (an image loaded, a slot saved), also by the clock while the run calls
// out of the interpreter (see watchcall):
//   - a close request of the window ends the app; the request stays queued,
//     so the pump then ends the program as it always does;
//   - ESC ends the app (the key press is taken out of the queue, so it does
//     not go on to close the menu);
//   - a run that has gone on for more than watchlimitms on the platform clock
//     ends the app after "スクリプトが応答しません。".
// An ended app goes back to the menu.  Runs that wait are never looked at
// more than once per watchinterval instructions or watchlookms of calls,
// and nothing else changes for them.
#pragma once
#include <cstdint>

class Process;

// Instructions between two looks, and the longest a run may go on.
inline constexpr int32_t watchinterval = 1 << 20;
inline constexpr uint32_t watchlimitms = 5000;

// The pace of a run that calls out of the interpreter.  Reading the clock
// after every call would cost more than a cheap call itself, so the clock
// is read after a stride of calls that adapts to what the calls take: a
// stride that took longer than watchslicems shrinks in proportion (down to
// one call), one that took less than half of it doubles, up to
// watchmaxstride.  Each watched run starts at a stride of one.  A look
// (the queue and the time limit) follows a read once watchlookms have passed
// since the last look.  So a look comes at most watchlookms late, plus the
// time of one stride: of one call for calls slower than watchslicems, and of
// watchmaxstride calls right after the calls of a run turned that slow.
inline constexpr uint32_t watchlookms = 100;
inline constexpr uint32_t watchslicems = 10;
inline constexpr int32_t watchmaxstride = 64;

extern const char* const textnotresponding;  // "スクリプトが応答しません。"

// Instructions left until the next look, in this copy of the engine.  A run
// takes its instructions off when its grant from the count is used up and
// when it ends, and looks once the count is used up.
extern int32_t watchcountdown;

// A look at the run: 1 when it may go on, 0 when it must stop now because
// the app is ending (Process::exit has been called).  Outside a watched run
// it only starts the count again.
int watchlook(Process* p);

// After each call out of the interpreter: counts it, and once the stride is
// used up reads the clock, sets the next stride and looks when a look is
// due.  The same result as watchlook.
int watchcall(Process* p);

// The host's tick and the app start are watched runs: the time runs from
// the construction of this guard, and the watch ends with it.
class WatchedRun {
public:
    explicit WatchedRun(Process* p);
    ~WatchedRun();
    WatchedRun(const WatchedRun&) = delete;
    WatchedRun& operator=(const WatchedRun&) = delete;

private:
    Process* process;
    int32_t watching;
    uint32_t began;
};
