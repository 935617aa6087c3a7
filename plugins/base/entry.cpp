// The base plug-in's entry: the registries of its eight script types and
// fifteen global functions, built when the library is loaded, the exports
// through which the host binds it, and object creation by type name.
#include "base/base.h"
#include "common/imagemethods.h"
#include "common/plugintable.h"
#include "engine/export.h"
#include "engine/waiter.h"

namespace {

// Each row pairs the name scripts use with its parameter types and the C++ handler. The two names
// need not agree: "rand" runs base_random and "strcmp" runs strcompare. The parameter kind
// "Address" has no row in the types table below.
const FunctionSpec functions[] = {
    {"setevent", {"Number", "Address"}, setevent},
    {"save", {"Number"}, save},
    {"getsavedate", {"Number", "String", "String"}, getsavedate},
    {"load", {"Number"}, load},
    {"initdata", {}, initdata},
    {"lockspriteevent", {}, lockspriteevent},
    {"setdisplaymode", {"Number"}, setdisplaymode},
    {"getdisplaymode", {}, getdisplaymode},
    {"checkwindowmode", {}, checkwindowmode},
    {"rand", {}, base_random},
    {"strcmp", {"String", "String"}, strcompare},
    {"tostring", {"String", "Number", "Number"}, tostring},
    {"getkeystate", {"Number"}, getkeystate},
    {"exit", {}, exitscript},
    {"flip", {}, flip},
};

// In each method table the leading number equals the row's position, counted from 0; a row put in
// the middle shifts the numbers after it.
const MethodSpec modulemethods[] = {
    {0, "loadmodule", {"String"}, module_loadmodule},
    {1, "exitmodule", {}, module_exitmodule},
};

const MethodSpec displaymethods[] = {
    {0, "shake", {"Number", "Number", "Number"}, display_shake},
};

// All handlers but render are the image_ functions, most of them shared with Edit. Numbers hold
// within one type only: setblend is 7 here but 6 in Edit, which has no textout.
const MethodSpec clickablemethods[] = {
    {0, "create", {"String", "Number", "Number", "Number", "Number"}, image_create},
    {1, "load", {"String", "Number", "Number"}, image_load},
    {2, "setposition", {"Number", "Number"}, image_setposition},
    {3, "render", {}, clickable_render},
    {4, "clear", {}, image_clear},
    {5, "textout", {"Number", "Number", "String"}, image_textout},
    {6, "settextcolor", {"Number", "Number", "Number"}, image_settextcolor},
    {7, "setblend", {"Number", "Number"}, image_setblend},
    {8, "onLclick", {"Address", "Number"}, image_onLclick},
    {9, "onRclick", {"Address", "Number"}, image_onRclick},
    {10, "onmouseover", {"Address", "Number"}, image_onmouseover},
    {11, "onmouseleave", {"Address", "Number"}, image_onmouseleave},
};

// Unlike Clickable's, render takes a Number here and goes to image_render. Edit has no textout,
// and adds fill and gettext. Since fill takes number 7, the mouse handlers keep the numbers 8 to
// 11 they have in Clickable.
const MethodSpec editmethods[] = {
    {0, "create", {"String", "Number", "Number", "Number", "Number"}, image_create},
    {1, "load", {"String", "Number", "Number"}, image_load},
    {2, "setposition", {"Number", "Number"}, image_setposition},
    {3, "render", {"Number"}, image_render},
    {4, "clear", {}, image_clear},
    {5, "settextcolor", {"Number", "Number", "Number"}, image_settextcolor},
    {6, "setblend", {"Number", "Number"}, image_setblend},
    {7, "fill", {"Number", "Number", "Number"}, image_fill},
    {8, "onLclick", {"Address", "Number"}, image_onLclick},
    {9, "onRclick", {"Address", "Number"}, image_onRclick},
    {10, "onmouseover", {"Address", "Number"}, image_onmouseover},
    {11, "onmouseleave", {"Address", "Number"}, image_onmouseleave},
    {12, "gettext", {}, edit_gettext},
};

// Number and String have no methods; Waiter's and Image's lists are built
// by the shared engine and Image code.
const TypeSpec types[] = {
    {"Number", makeobject<Number>},
    {"String", makeobject<String>},
    {"Module", makeobject<Module>, &Module::methods, modulemethods},
    {"Waiter", makeobject<Waiter>, nullptr, {}, Waiter::initmethods, Waiter::freemethods},
    {"Image", makeobject<Image>, nullptr, {}, Image::initmethods, Image::freemethods},
    {"Clickable", makeobject<Clickable>, &Clickable::methods, clickablemethods},
    {"Edit", makeobject<Edit>, &Edit::methods, editmethods},
    {"Display", makeobject<Display>, &Display::methods, displaymethods},
};

// constinit makes the build fail if the table would need initialising at run time, so its
// constructor has to work as a constant expression on both arrays. The table is therefore in place
// before any dynamic initialiser of the library runs.
constinit PluginTable table(types, functions);

}  // namespace

// Stands outside the unnamed namespace, whose names have internal linkage; other sources can't
// name the table themselves.
TQ_PLUGIN_ENTRY(table)
