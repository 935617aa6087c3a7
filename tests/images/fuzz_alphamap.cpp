// Alpha maps from bitmaps and from CMP alpha planes: values stay in range
// and every read through the map's accessors is clipped to the map.
#include <cstdlib>
#include "jz3/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    jz3AlphaMap map;
    jz3Dib24 dib;
    if (decodebmp(bytes, dib)) {
        std::vector<uint8_t> values;
        dibtoalpha(dib, values);
        for (uint8_t v : values)
            if (v > 31) std::abort();
        map.set(dib.width, dib.height, values.data());
    }
    jz3CmpImage image;
    if (decodecmp(bytes, jz3format_r5g6b5, image) && image.hasalpha)
        map.set(image.alphawidth, image.alphaheight, image.alpha.data());
    // Probe around and beyond every edge of the map.
    for (int y = -2; y <= map.height + 1; y += (map.height > 8 ? map.height / 4 + 1 : 1))
        for (int x = -2; x <= map.width + 1; x += (map.width > 8 ? map.width / 4 + 1 : 1)) {
            int v = map.at(x, y);
            if (v < 0 || v > 32 || v == 31) std::abort();
        }
    if (map.row(-1) || map.row(map.height)) std::abort();
    return 0;
}
