// Probe plug-in of the whole-app tests: traces numbers and texts with the
// tick number the test hands it, and registers a displayable type of its
// own ("Tile") built on the shared Image code, whose sprite events the base
// plug-in must check, save and free.
#include <string>
#include <vector>
#include "common/imagemethods.h"
#include "common/plugintable.h"
#include "common/scriptstring.h"
#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/export.h"
#include "engine/image.h"
#include "engine/plugin.h"
#include "probe.h"

namespace {
int ticknow = 0;
std::vector<probeentry> entries;
std::vector<std::string> texts;

class Tile : public Image {
public:
    Tile() { typename_ = "Tile"; }
    int callmethod(int index) override { return callmethodin(methods, index, this); }
    static MethodDescriptor* methods;
};
MethodDescriptor* Tile::methods = nullptr;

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
    entries.push_back({ticknow, 0, int(texts.size())});
    texts.push_back(s);
    return 1;
}

const FunctionSpec functions[] = {
    {"trace", {}, fn_trace},
    {"tracetext", {}, fn_tracetext},
};
const MethodSpec tilemethods[] = {
    {0, "create", {"String", "Number", "Number", "Number", "Number"}, image_create},
    {1, "setposition", {"Number", "Number"}, image_setposition},
    {2, "render", {"Number"}, image_render},
    {3, "fill", {"Number", "Number", "Number"}, image_fill},
    {4, "onLclick", {"Address", "Number"}, image_onLclick},
};
const TypeSpec types[] = {
    {"Tile", makeobject<Tile>, &Tile::methods, tilemethods},
};
constinit PluginTable table(types, functions);
}  // namespace

TQ_PLUGIN_ENTRY(table)

PLUGIN_EXPORT void probe_settick(int tick) { ticknow = tick; }
PLUGIN_EXPORT const probeentry* probe_entries(int* n) {
    *n = int(entries.size());
    return entries.data();
}
PLUGIN_EXPORT const char* probe_text(int i) { return i >= 0 && i < int(texts.size()) ? texts[i].c_str() : nullptr; }
PLUGIN_EXPORT void probe_clear() {
    entries.clear();
    texts.clear();
}
