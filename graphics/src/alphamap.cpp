// Per-pixel alpha maps: from the alpha plane of a CMP image (through set) or
// from a separate bitmap file that a sprite loads for itself.
#include <cstdlib>
#include <cstring>
#include <string_view>
#include "jz3/imagefile.h"
#include "platform/files.h"

jz3AlphaMap::~jz3AlphaMap() { free(); }

void jz3AlphaMap::free() {
    delete[] map;
    map = nullptr;
    width = 0;
    height = 0;
}

int jz3AlphaMap::load(const char* path) {
    free();
    std::string_view p = path ? path : "";
    // The extension is compared exactly: ".BMP" is not an alpha map.
    std::string_view ext = p.size() >= 4 ? p.substr(p.size() - 4) : std::string_view();
    if (ext == ".bmp") return loadbmp(path);
    if (ext == ".alp") return 1;  // no values: the sprite draws without a map
    return 0;
}

int jz3AlphaMap::loadbmp(const char* path) {
    free();
    std::vector<uint8_t> file;
    if (!path || !plat::readnamed(path, file)) return 0;
    jz3Dib24 dib;
    if (!decodebmp(file, dib)) return 0;
    std::vector<uint8_t> values;
    dibtoalpha(dib, values);
    map = new uint8_t[values.size()];
    std::memcpy(map, values.data(), values.size());
    width = dib.width;
    height = dib.height;
    return 1;
}

void jz3AlphaMap::set(int w, int h, const uint8_t* values) {
    const size_t n = w > 0 && h > 0 ? size_t(w) * size_t(h) : 0;
    uint8_t* fresh = n ? new uint8_t[n] : nullptr;
    for (size_t i = 0; i < n; ++i) fresh[i] = values[i] >= 31 ? 32 : values[i];
    // values may be this map's own (a copy onto itself): free only after copying.
    delete[] map;
    map = fresh;
    width = n ? w : 0;
    height = n ? h : 0;
}
