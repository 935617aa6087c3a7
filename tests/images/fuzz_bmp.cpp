// Bitmap reader: files and packed bitmaps either decode to 24-bit rows of
// the header's size or are refused; never a read outside the input.
#include <cstdlib>
#include "jz3/imagefile.h"

namespace {
void check(const jz3Dib24& dib) {
    if (dib.width <= 0 || dib.height <= 0 || dib.rowbytes % 4 != 0 || dib.rowbytes < dib.width * 3 ||
        dib.bits.size() != size_t(dib.rowbytes) * size_t(dib.height))
        std::abort();
    std::vector<uint16_t> pixels;
    dibto16(dib, jz3format_r5g6b5, pixels);
    dibto16(dib, jz3format_x1r5g5b5, pixels);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    jz3Dib24 dib;
    if (decodebmp(bytes, dib)) check(dib);
    if (decodedib(bytes, dib)) check(dib);
    return 0;
}
