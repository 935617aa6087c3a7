// Fuzz entry for the restore of a slot file: the first byte picks the
// version (odd: 2.2, even: 2.1), the rest is the file.  Any bytes must
// either restore or fail cleanly, never read outside the file or hang.
#include <cstddef>
#include <cstdint>
#include "fuzzapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzapp app("fuzz_slot");
    if (size < 1) return 0;
    app.use(data[0] & 1);
    app.clean();
    int ok = app.p.restore(data + 1, size - 1);
    // A failed restore leaves nothing of the app that could run.
    if (!ok && (app.p.callstack || app.p.modules || app.p.events || !app.p.exitflag)) __builtin_trap();
    app.clean();
    return 0;
}
