// The watch over script runs that do not wait.
//
// Everything runs on the one GUI thread, and the message pump only runs
// between ticks: a script that loops without reaching a wait would keep the
// window from ever being closed.  So while the host drives a run (a tick of
// the run scene, or the app start), the interpreter looks up every
// watchinterval instructions (a run nested in another one, as a method runs
// a module, counts on its own, so a look may come up to one interval late):
//   - a close request of the window ends the app; the request stays queued,
//     so the pump then ends the program as it always does;
//   - ESC ends the app (the key press is taken out of the queue, so it does
//     not go on to close the menu);
//   - a run that has gone on for more than watchlimitms on the platform clock
//     ends the app after "スクリプトが応答しません。".
// An ended app goes back to the menu.  Runs that wait are never looked at
// more than once per watchinterval instructions, and nothing else changes
// for them.
#pragma once
#include <cstdint>

class Process;

// Instructions between two looks, and the longest a run may go on.
inline constexpr int32_t watchinterval = 1 << 20;
inline constexpr uint32_t watchlimitms = 5000;

extern const char* const textnotresponding;  // "スクリプトが応答しません。"

// Instructions left until the next look, in this copy of the engine.  A run
// takes its instructions off when its grant from the count is used up and
// when it ends, and looks once the count is used up.
extern int32_t watchcountdown;

// A look at the run: 1 when it may go on, 0 when it must stop now because
// the app is ending (Process::exit has been called).  Outside a watched run
// it only starts the count again.
int watchlook(Process* p);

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
