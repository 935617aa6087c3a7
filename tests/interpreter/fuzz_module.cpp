// Fuzz entry: a module file goes through the loader's checks and, when it
// loads, through a bounded run of the interpreter on a small app.
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "fakeplugin.h"
#include "interpreter_internal.h"
#include "platform/init.h"
#include "platform/msgbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = plat::init(plat::backend::headless) != 0;
    (void)started;
    {
        Process p;
        // Half the inputs are read as apps of the module's own version, so
        // that most of them get past the version check into the run.
        p.version = 2.4;
        if (size >= 8 && (data[8 % size] & 1)) std::memcpy(&p.version, data, 8);
        p.generalloaded = 1;
        p.basedir = const_cast<char*>("/nonexistent/");
        registerfake(&p, {"Number", "String", "Probe", "Other"});
        auto* m = new ModuleRecord;
        if (interp::loadimage(m, &p, "fuzz", data, size, nullptr, 1)) {
            jz3listappend(p.modules, m);
            jz3listappend(p.callstack, new CallFrame(m, 0, 0));
            int64_t budget = 10000;
            interp::instructionbudget = &budget;
            // A run that stops waiting is resumed a few times, as ticks would.
            for (int tick = 0; tick < 4 && budget > 0 && p.callstack && !p.exitflag && !p.oldmodules; ++tick) {
                if (CallFrame* c = p.currentcall()) c->waiting = 0;
                CallFrame* c = p.currentcall();
                if (!c || !c->module) break;
                c->module->run();
            }
            interp::instructionbudget = nullptr;
        } else {
            delete m;
        }
        p.teardown();
        unregisterfake(&p);
    }
    plat::clearmessageboxes();
    return 0;
}
