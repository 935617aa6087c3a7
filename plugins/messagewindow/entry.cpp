// The message-window plug-in tqpTXWS: the registries of the types "TXW" and
// "CS" and of the global function showmsgboxes.
#include "common/imagemethods.h"
#include "common/plugintable.h"
#include "engine/export.h"
#include "messagewindow/messagewindow.h"

namespace {

// Each row gives the script name, the parameter types in order and the handler that runs.
const FunctionSpec functions[] = {
    {"showmsgboxes", {"Number"}, showmsgboxes},
};

// The leading number of each row equals its position, 0 to 25, so a row put in the middle shifts
// those after it. Handlers that begin with image_ are general ones, several of them also used in
// the button table; those with txw_ belong to this type alone.
const MethodSpec windowmethods[] = {
    {0, "create", {"String", "Number", "Number", "Number", "Number"}, txw_create},
    {1, "load", {"String", "Number", "Number"}, txw_load},
    {2, "setposition", {"Number", "Number"}, image_setposition},
    {3, "render", {"Number"}, txw_render},
    {4, "clear", {}, txw_clear},
    {5, "textout", {"Number", "Number", "String"}, image_textout},
    {6, "setfont", {"String"}, txw_setfont},
    {7, "settextcolor", {"Number", "Number", "Number"}, txw_settextcolor},
    {8, "setblend", {"Number", "Number"}, image_setblend},
    {9, "fill", {"Number", "Number", "Number"}, txw_fill},
    {10, "fade", {"Number", "Number"}, image_fade},
    {11, "onLclick", {"Address", "Number"}, image_onLclick},
    {12, "onRclick", {"Address", "Number"}, image_onRclick},
    {13, "onmouseover", {"Address", "Number"}, image_onmouseover},
    {14, "onmouseleave", {"Address", "Number"}, image_onmouseleave},
    {15, "settext", {"String"}, txw_settext},
    {16, "addtext", {"String"}, txw_addtext},
    {17, "cleartext", {}, txw_cleartext},
    {18, "setspeed", {"Number"}, txw_setspeed},
    {19, "setspace", {"Number", "Number"}, txw_setspace},
    {20, "showall", {}, txw_showall},
    {21, "move", {"Number", "Number", "Number"}, image_move},
    {22, "setrubifont", {"String"}, txw_setrubifont},
    {23, "rubi", {"String", "String"}, txw_rubi},
    {24, "refstart", {"Number"}, txw_refstart},
    {25, "refend", {}, txw_refend},
};

// Numbered from 0 again, so a number means something only together with its type: 5 is clear here
// but textout for "TXW". Equal names may differ too: settext takes two numbers before the string
// here, and only the string there.
const MethodSpec buttonmethods[] = {
    {0, "create", {"String", "Number", "Number", "Number", "Number"}, image_create},
    {1, "load", {"String", "Number", "Number"}, image_load},
    {2, "loadanim", {"String"}, image_loadanim},
    {3, "setposition", {"Number", "Number"}, image_setposition},
    {4, "render", {"Number"}, image_render},
    {5, "clear", {}, image_clear},
    {6, "textout", {"Number", "Number", "String"}, image_textout},
    {7, "setfont", {"String"}, image_setfont},
    {8, "settextcolor", {"Number", "Number", "Number"}, image_settextcolor},
    {9, "setblend", {"Number", "Number"}, image_setblend},
    {10, "fill", {"Number", "Number", "Number"}, image_fill},
    {11, "onLclick", {"Address", "Number"}, image_onLclick},
    {12, "onRclick", {"Address", "Number"}, image_onRclick},
    {13, "onmouseover", {"Address", "Number"}, image_onmouseover},
    {14, "onmouseleave", {"Address", "Number"}, image_onmouseleave},
    {15, "settext", {"Number", "Number", "String"}, cs_settext},
};

// Ties each script type name to the function that makes its object, the class's methods member and
// the rows above. Rows and class must belong together.
const TypeSpec types[] = {
    {"TXW", makeobject<MessageWindow>, &MessageWindow::methods, windowmethods},
    {"CS", makeobject<TextButton>, &TextButton::methods, buttonmethods},
};

// constinit makes the compiler reject an initializer that would have to run at load time, so the
// table is ready before any dynamic initialization.
constinit PluginTable table(types, functions);

}  // namespace

// Stands outside the unnamed namespace but in the same file, because table has internal linkage
// and can't be named from another source file.
TQ_PLUGIN_ENTRY(table)
