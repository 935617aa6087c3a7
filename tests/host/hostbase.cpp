// A small base plug-in for the whole-program tests, installed as
// plugin/zbpBase.Dll of each test's runtime tree: the Number type and the
// few functions the fixture apps need, and a trace the tests read back.
//
//   mark(n)   appends n to the trace
//   yield()   lets the tick end; the call goes on at the next tick
//   hold()    the call waits for good (the app stays running)
//   exit()    ends the app (back to the menu)
//   fail()    a failing instruction
//   lag(ms)   a call that takes ms milliseconds on the platform clock; a
//             message a test asked for (hostprobe_postat) is posted once the
//             clock has reached its time
#include <vector>

#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/export.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

std::vector<float> trace;

int takecount(int expected, const char* name) {
    Number count;
    if (!pop(&count)) return 0;
    return checkargcount(ftoi(count.value), expected, "host", name);
}

int fn_mark() {
    if (!takecount(1, "mark")) return 0;
    Number n;
    if (!pop(&n)) return 0;
    trace.push_back(n.value);
    return 1;
}

int fn_yield() {
    if (!takecount(0, "yield")) return 0;
    currentprocess->yield = 1;
    return 1;
}

int fn_hold() {
    if (!takecount(0, "hold")) return 0;
    currentprocess->setwaiting(1);
    return 1;
}

int fn_exit() {
    if (!takecount(0, "exit")) return 0;
    currentprocess->exit();
    return 1;
}

int fn_fail() {
    takecount(0, "fail");
    return 0;
}

// A message to post while a run goes on: as though it arrived then.
struct Later {
    bool pending = false;
    uint32_t at = 0;
    plat::hwnd window = nullptr;
    uint32_t message = 0;
};
Later later;

int fn_lag() {
    if (!takecount(1, "lag")) return 0;
    Number n;
    if (!pop(&n)) return 0;
    plat::advanceclock(uint32_t(ftoi(n.value)));
    if (later.pending && int32_t(plat::timegettime() - later.at) >= 0) {
        later.pending = false;
        plat::postmessage(later.window, later.message, 0, 0);
    }
    return 1;
}

ObjectTypeEntry* types = nullptr;
FunctionDescriptor* functions = nullptr;
MethodDescriptor* nomethods = nullptr;

__attribute__((constructor)) void build() {
    addnode(types, new ObjectTypeEntry("Number", nomethods));
    addnode(functions, new FunctionDescriptor("mark", nullptr, fn_mark));
    addnode(functions, new FunctionDescriptor("yield", nullptr, fn_yield));
    addnode(functions, new FunctionDescriptor("hold", nullptr, fn_hold));
    addnode(functions, new FunctionDescriptor("exit", nullptr, fn_exit));
    addnode(functions, new FunctionDescriptor("fail", nullptr, fn_fail));
    addnode(functions, new FunctionDescriptor("lag", nullptr, fn_lag));
}

}  // namespace

PLUGIN_EXPORT ObjectTypeEntry* getobjectlist() { return types; }
PLUGIN_EXPORT FunctionDescriptor* getfunclist() { return functions; }

PLUGIN_EXPORT Object* createobject(const char* name) {
    if (sametypename(name, "Number")) return new Number;
    return nullptr;
}

// The trace of this load of the plug-in.
PLUGIN_EXPORT const std::vector<float>* hostprobe_trace() { return &trace; }

// Posts message to window from the first lag that brings the clock to at.
PLUGIN_EXPORT void hostprobe_postat(uint32_t at, plat::hwnd window, uint32_t message) {
    later = {true, at, window, message};
}
