// Freeing an event entry's data block through the plug-in that owns it.
#include <cstdlib>
#include "engine/evententry.h"
#include "engine/plugin.h"
#include "platform/modules.h"

EventEntry::~EventEntry() {
    if (!data) return;
    deleteeventdataproc release = nullptr;
    if (owner) release = reinterpret_cast<deleteeventdataproc>(plat::getprocaddress(owner, "deleteeventdata"));
    if (release)
        release(data);
    else
        std::free(data);
    data = nullptr;
}
