// The plug-in tqpCDK: one script type, CDash, the mini-game object, and no
// global functions or events (it exports deleteeventdata all the same).
#include <cstdlib>

#include "common/imagemethods.h"
#include "common/plugintable.h"
#include "minigame/game.h"
#include "minigame/methods.h"

namespace {

const MethodSpec cdashmethods[] = {
    {0, "render", {"Number"}, image_render},
    {1, "clear", {}, image_clear},
    {2, "init", {"Number"}, cdash_init},
    {3, "play", {}, cdash_play},
    {4, "demoplay", {}, cdash_demoplay},
    {5, "iswin", {"Number&"}, cdash_iswin},
    {6, "setVoiceflag", {"Number"}, cdash_setVoiceflag},
    {7, "setBGMflag", {"Number"}, cdash_setBGMflag},
    {8, "setSEflag", {"Number"}, cdash_setSEflag},
    {9, "tutorial", {}, cdash_tutorial},
    {10, "initscore", {}, cdash_initscore},
    {11, "inithiscore", {}, cdash_inithiscore},
    {12, "inithiscore", {}, cdash_inithiscore},
    {13, "ishiscore", {"Number&"}, cdash_ishiscore},
    {14, "inetrank", {"Number", "Number"}, cdash_inetrank},
    {15, "getscore", {"Number&"}, cdash_getscore},
};

const TypeSpec types[] = {
    {"CDash", makeobject<CDash>, &CDash::methods, cdashmethods},
};

constinit PluginTable table(types, {});

}  // namespace

TQ_PLUGIN_ENTRY(table)

// The plug-in makes no event data; a block handed back to it is freed with
// this library's own allocator.
PLUGIN_EXPORT void deleteeventdata(void* data) { std::free(data); }
