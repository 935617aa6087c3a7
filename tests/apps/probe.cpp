// Probe plug-in of the whole-app tests: traces numbers and texts with the
// tick number the test hands it, and registers a displayable type of its
// own ("Tile") built on the shared Image code, whose sprite events the base
// plug-in must check, save and free.
#include <string>
#include <vector>
#include "common/imagemethods.h"
#include "common/scriptstring.h"
#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/export.h"
#include "engine/image.h"
#include "engine/plugin.h"
#include "probe.h"

namespace {
FunctionDescriptor* functions = nullptr;
ObjectTypeEntry* types = nullptr;
MethodDescriptor* tilemethods = nullptr;
int ticknow = 0;
// A number's entry ends in -1, while a text's entry holds 0 as its value and ends in the text's
// index in texts.
std::vector<probeentry> entries;
std::vector<std::string> texts;

class Tile : public Image {
public:
    Tile() { typename_ = "Tile"; }
    int callmethod(int index) override { return callmethodin(tilemethods, index, this); }
};

// Scripts push the arguments first and their count last, so the count is popped before any
// argument. For "invokef trace, 5" this takes the 1 and leaves the 5 for popfloat.
bool count(int expected) {
    Number n;
    if (!pop(&n)) return false;
    return n.value == float(expected);
}

int fn_trace() {
    if (!count(1)) return 0;
    float v;
    if (!popfloat(v)) return 0;
    entries.push_back({ticknow, v, -1});
    return 1;
}

int fn_tracetext() {
    if (!count(1)) return 0;
    std::string s;
    if (!poptext(s)) return 0;
    // The index is read before the push below, so the first text gets 0; swapping the two steps
    // would make it 1.
    entries.push_back({ticknow, 0, int(texts.size())});
    texts.push_back(s);
    return 1;
}

// Runs as the library is loaded, so both lists are filled before the host can ask for them.
__attribute__((constructor)) void attach() {
    addnode(functions, new FunctionDescriptor("trace", nullptr, fn_trace));
    addnode(functions, new FunctionDescriptor("tracetext", nullptr, fn_tracetext));
    addmethod(tilemethods, 0, "create", {"String", "Number", "Number", "Number", "Number"}, image_create);
    addmethod(tilemethods, 1, "setposition", {"Number", "Number"}, image_setposition);
    addmethod(tilemethods, 2, "render", {"Number"}, image_render);
    addmethod(tilemethods, 3, "fill", {"Number", "Number", "Number"}, image_fill);
    addmethod(tilemethods, 4, "onLclick", {"Address", "Number"}, image_onLclick);
    addnode(types, new ObjectTypeEntry("Tile", tilemethods));
}
__attribute__((destructor)) void detach() { freelist(tilemethods); }
}  // namespace

PLUGIN_EXPORT FunctionDescriptor* getfunclist() { return functions; }
PLUGIN_EXPORT ObjectTypeEntry* getobjectlist() { return types; }
PLUGIN_EXPORT Object* createobject(const char* name) {
    if (sametypename(name, "Tile")) return new Tile;
    return nullptr;
}

PLUGIN_EXPORT void probe_settick(int tick) { ticknow = tick; }
// The pointer holds only until the next trace or clear, as a growing vector may move its entries.
PLUGIN_EXPORT const probeentry* probe_entries(int* n) {
    *n = int(entries.size());
    return entries.data();
}
// A number entry's -1 can be passed straight in and yields null.
PLUGIN_EXPORT const char* probe_text(int i) { return i >= 0 && i < int(texts.size()) ? texts[i].c_str() : nullptr; }
// Both are emptied together, because the indices kept in entries refer to texts.
PLUGIN_EXPORT void probe_clear() {
    entries.clear();
    texts.clear();
}
