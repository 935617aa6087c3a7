// The fifteen global script functions.  Each pops its argument count and
// compares it exactly with the number it takes (no message on a mismatch),
// pops the arguments last first, does its work, pushes its result.
#include <cstdio>
#include <cstring>
#include <string>
#include "base/base.h"
#include "common/imagemethods.h"
#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/export.h"
#include "engine/process.h"
#include "jz3/app.h"
#include "jz3/inputstate.h"

namespace {
uint32_t randstate = 1;

// A String popped by reference: bound to the caller's variable.
bool popoutput(String& out) {
    out.isref = 1;
    return pop(&out) != 0;
}
// Stores text into the variable an output String is bound to.
void store(String& out, const char* text) {
    Object* target = out.resolve();
    if (target && target != &out) target->setvalue(text);
}
}  // namespace

// setevent (kind, address): an entry of this plug-in for an event kind; a
// zero address only removes the entry.
PLUGIN_EXPORT int setevent() {
    if (!popexactcount(2)) return 0;
    float address, kind;
    if (!popfloat(address) || !popfloat(kind)) return 0;
    if (!currentprocess) return 0;
    currentprocess->setevent(basemodule(), ftoi(kind), ftou(address), 0, nullptr);
    return 1;
}

PLUGIN_EXPORT int save() {
    if (!popexactcount(1)) return 0;
    float slot;
    if (!popfloat(slot)) return 0;
    if (!currentprocess) return 0;
    return currentprocess->save(ftoi(slot)) ? 1 : 0;
}

// getsavedate (slot, output, format): the slot's save time by strftime, or
// the empty text when the slot has no file.
PLUGIN_EXPORT int getsavedate() {
    if (!popexactcount(3)) return 0;
    std::string format;
    String out;
    float slot;
    if (!poptext(format) || !popoutput(out) || !popfloat(slot)) return 0;
    if (format.size() > 255) format.resize(255);
    char text[256] = {};
    if (currentprocess) currentprocess->getsavedate(ftoi(slot), text, format.c_str());
    store(out, text);
    return 1;
}

// load (slot): 0 is pushed when the slot has no file (after the engine's
// message).  A load that was requested has reset the process, stack
// included, and the script goes on from the saved state, where nothing
// would take a result: it would be left on the restored stack, so none is
// pushed.
PLUGIN_EXPORT int load() {
    if (!popexactcount(1)) return 0;
    float slot;
    if (!popfloat(slot)) return 0;
    int r = currentprocess ? currentprocess->load(ftoi(slot)) : 0;
    if (!r) pushnumber(0.0f);
    return 1;
}

PLUGIN_EXPORT int initdata() {
    if (!popexactcount(0)) return 0;
    if (currentprocess) currentprocess->deletesaves();
    return 1;
}

PLUGIN_EXPORT int lockspriteevent() {
    if (!popexactcount(0)) return 0;
    if (currentprocess) currentprocess->lockframe();
    return 1;
}

PLUGIN_EXPORT int setdisplaymode() {
    if (!popexactcount(1)) return 0;
    float mode;
    if (!popfloat(mode)) return 0;
    int r = currentprocess ? currentprocess->setdisplaymode(ftoi(mode)) : ftoi(mode);
    pushnumber(static_cast<float>(r));
    return 1;
}

PLUGIN_EXPORT int getdisplaymode() {
    if (!popexactcount(0)) return 0;
    pushnumber(currentprocess ? static_cast<float>(currentprocess->getdisplaymode()) : 0.0f);
    return 1;
}

PLUGIN_EXPORT int checkwindowmode() {
    if (!popexactcount(0)) return 0;
    pushnumber(currentprocess ? static_cast<float>(currentprocess->canwindowmode()) : 0.0f);
    return 1;
}

// rand: the generator's next value divided by 32767.1, so 1 is never reached.
PLUGIN_EXPORT int base_random() {
    if (!popexactcount(0)) return 0;
    pushnumber(static_cast<float>(baserand() / 32767.1));
    return 1;
}

// strcmp (a, b): -1, 0 or 1, bytes compared unsigned up to the first
// difference, the terminator included.
PLUGIN_EXPORT int strcompare() {
    if (!popexactcount(2)) return 0;
    std::string a, b;
    if (!poptext(b) || !poptext(a)) return 0;
    int c = std::strcmp(a.c_str(), b.c_str());
    pushnumber(c < 0 ? -1.0f : c > 0 ? 1.0f : 0.0f);
    return 1;
}

// tostring (output, value, digits): fixed-point text with that many digits
// after the point.  The digit count is held to 0-255 and the text to 255
// characters.
PLUGIN_EXPORT int tostring() {
    if (!popexactcount(3)) return 0;
    float digits, value;
    String out;
    if (!popfloat(digits) || !popfloat(value) || !popoutput(out)) return 0;
    int n = ftoi(digits);
    if (n < 0) n = 0;
    if (n > 255) n = 255;
    char text[256];
    std::snprintf(text, sizeof text, "%.*f", n, static_cast<double>(value));
    store(out, text);
    return 1;
}

// getkeystate (index): the state of that entry of the registered-key table;
// 0 for an index outside the table.
PLUGIN_EXPORT int getkeystate() {
    if (!popexactcount(1)) return 0;
    float index;
    if (!popfloat(index)) return 0;
    int i = ftoi(index);
    float state = 0;
    jz3InputState* in = currentprocess ? currentprocess->input : nullptr;
    if (in && in->keys && i >= 0 && i < 256 && i < in->keycount) state = static_cast<float>(in->keys[i].state);
    pushnumber(state);
    return 1;
}

PLUGIN_EXPORT int exitscript() {
    if (!popexactcount(0)) return 0;
    if (currentprocess) currentprocess->exit();
    return 1;
}

// flip: the display list drawn and presented at once, inside the tick.
PLUGIN_EXPORT int flip() {
    if (!popexactcount(0)) return 0;
    if (!currentprocess) return 0;
    currentprocess->render();
    if (currentprocess->app) currentprocess->app->flip();
    return 1;
}

int baserand() {
    randstate = randstate * 214013u + 2531011u;
    return static_cast<int>((randstate >> 16) & 32767);
}
