// Fuzz entry for the persistent-globals reader: any bytes must either load
// into general's globals or fail, never read outside the file.
#include <cstddef>
#include <cstdint>
#include "engine/saveslots.h"
#include "fuzzapp.h"

namespace {
struct globals : fuzzapp {
    globals() : fuzzapp("fuzz_general") {
        use(true);
        // One global of every type the probe plug-in makes.
        for (const char* t : {"Number", "String", "Waiter", "Probe", "Sprite"})
            jz3listappend(p.frames->variables, new VariableNode(createobjectbyname(t)));
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static globals app;
    readgeneraldata(&app.p, data, size, false);
    // Nothing is left waiting to be bound by a restore that never comes.
    if (app.p.unresolved) __builtin_trap();
    plat::clearmessageboxes();
    return 0;
}
