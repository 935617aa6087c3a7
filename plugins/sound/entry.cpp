// The sound plug-in's entry: the method lists of Sound, CD and DMusic,
// registered in that order, no global functions, and the exports through
// which the host binds it.
#include "common/plugintable.h"
#include "engine/export.h"
#include "sound/sound.h"

namespace {

const MethodSpec soundmethods[] = {
    {0, "load", {"String"}, sound_load},
    {1, "play", {"Number"}, sound_play},
    {2, "stop", {}, sound_stop},
    {3, "setvolume", {"Number"}, sound_setvolume},
    {4, "fade", {"Number"}, sound_fade},
};

const MethodSpec cdmethods[] = {
    {0, "play", {"Number", "Number"}, cd_play},
    {1, "stop", {}, cd_stop},
    {2, "getcdname", {"String&"}, cd_getcdname},
};

const MethodSpec dmusicmethods[] = {
    {0, "load", {"String"}, dmusic_load},
    {1, "play", {"Number"}, dmusic_play},
    {2, "stop", {}, dmusic_stop},
    {3, "setvolume", {"Number"}, dmusic_setvolume},
};

const TypeSpec types[] = {
    {"Sound", makeobject<Sound>, &Sound::methods, soundmethods},
    {"CD", makeobject<CD>, &CD::methods, cdmethods},
    {"DMusic", makeobject<DMusic>, &DMusic::methods, dmusicmethods},
};

constinit PluginTable table(types, {});

// Every CD is gone before the plug-in is unloaded; their windows' class
// goes with the plug-in.
__attribute__((destructor)) void unloadclass() { cd_unregisterclass(); }

}  // namespace

TQ_PLUGIN_ENTRY(table)
