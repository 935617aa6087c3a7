// A registered event: the owner plug-in polls it every tick through its
// checkevent export and owns its data block.
#pragma once
#include <cstdint>
#include "jz3/listnode.h"

namespace plat {
struct module;
}
class ModuleRecord;

class EventEntry : public jz3ListNode {
public:
    // The plug-in that polls the entry and owns its data; none for apps
    // below version 2.2.
    plat::module* owner = nullptr;
    // The event kind; its meaning belongs to the owner.
    uint16_t kind = 0;
    // The module of the call that registered the entry.
    ModuleRecord* module = nullptr;
    // The handler's byte offset in that module's code; never 0.
    uint32_t address = 0;
    // An owner-made data block, or null.  Data blocks are allocated with
    // std::malloc, so any copy of the engine can free an ownerless one.
    void* data = nullptr;
    // Non-zero: polled in the first pass of each tick.
    int32_t polledfirst = 0;

    EventEntry() = default;
    // Hands the data block back to the owner's deleteeventdata; without an
    // owner it is freed here.
    ~EventEntry() override;
};
