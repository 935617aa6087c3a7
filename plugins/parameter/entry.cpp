// The parameter plug-in's entry: one script type, "HS", with its eleven
// methods; no global functions and no events.
#include "common/gamefolder.h"
#include "common/plugintable.h"
#include "parameter/hsobject.h"

namespace {

const MethodSpec hsmethods[] = {
    {0, "schedule_run", {"Number"}, schedule_run},
    {1, "schedule_setFlag", {"Number", "Number"}, schedule_setFlag},
    {2, "schedule_getStatus", {"Number&"}, schedule_getStatus},
    {3, "parameter_setActing", {"Number", "Number"}, parameter_setActing},
    {4, "parameter_setMaxActing", {"Number", "Number"}, parameter_setMaxActing},
    {5, "parameter_setCharm", {"Number", "Number"}, parameter_setCharm},
    {6, "parameter_setMaxCharm", {"Number", "Number"}, parameter_setMaxCharm},
    {7, "parameter_setLove", {"Number", "Number"}, parameter_setLove},
    {8, "parameter_setMaxLove", {"Number", "Number"}, parameter_setMaxLove},
    {9, "parameter_update", {}, parameter_update},
    {10, "render", {"Number"}, hs_render},
};

const TypeSpec types[] = {
    {"HS", makeobject<CHSObject>, &CHSObject::methods, hsmethods},
};

constinit PluginTable table(types, {});

// The game folder is fixed by the current directory the program has when
// the plug-in is loaded.
__attribute__((constructor)) void storegamefolder() { initgamefolder(); }

}  // namespace

TQ_PLUGIN_ENTRY(table)
