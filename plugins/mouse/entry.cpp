// The mouse plug-in tqpMouse: the global functions that read and move the
// mouse cursor; no types and no events.
#include "common/plugintable.h"
#include "mouse/mouse.h"

namespace {

const FunctionSpec functions[] = {
    {"setcursorpos", {"Number", "Number"}, setcursorpos},
    {"getcursorpos", {"Number&", "Number&"}, getcursorpos},
};

constinit PluginTable table({}, functions);

}  // namespace

TQ_PLUGIN_ENTRY(table)
