// CMP reader: any bytes either decode to an image whose planes match its
// header or are refused; never a read outside the input.
#include <cstdlib>
#include "jz3/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    jz3CmpImage image;
    for (int format : {jz3format_r5g6b5, jz3format_x1r5g5b5}) {
        if (!decodecmp(bytes, format, image)) return 0;
        if (image.pixels.size() != size_t(image.width) * size_t(image.height)) std::abort();
        if (image.hasalpha && image.alpha.size() != size_t(image.alphawidth) * size_t(image.alphaheight)) std::abort();
        for (uint8_t a : image.alpha)
            if (a > 31) std::abort();
    }
    return 0;
}
