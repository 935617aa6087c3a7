// Fuzz entry for the obj.lst reader: any bytes must either select from the
// registered lists or fail, never read outside the file image.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include "engine/plugin.h"
#include "engine/process.h"

namespace {
Process* setup() {
    static Process process;
    if (!mergedtypes) {
        for (const char* t : {"Number", "String", "Image", "Waiter", "Image"})
            addnode(mergedtypes, new ObjectTypeEntry(t, nullptr));
        for (const char* f : {"save", "load", "flip", "exit"})
            addnode(mergedfunctions, new FunctionDescriptor(f, nullptr, nullptr));
    }
    return &process;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Process* p = setup();
    int ok = readobjlistdata(p, data, size);
    if (!ok && (p->types || p->functions)) __builtin_trap();  // a failed read changes nothing
    freelist(p->types);
    freelist(p->functions);
    return 0;
}
