// A sprite's texture written as a 24-bit bitmap file.
#include <cstring>
#include <vector>

#include "jz3/sprite.h"
#include "platform/files.h"

namespace {
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
}  // namespace

int jz3Sprite::savebmp(const char* file) {
    if (!file || !*file || !texture || !texture->surface) return 0;
    const int w = texture->width, h = texture->height;
    const uint32_t rowbytes = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t imagesize = rowbytes * uint32_t(h);

    std::vector<uint8_t> bytes;
    bytes.reserve(54 + size_t(imagesize));
    // File header.
    bytes.push_back('B');
    bytes.push_back('M');
    put32(bytes, 54 + imagesize);
    put16(bytes, 0);
    put16(bytes, 0);
    put32(bytes, 54);
    // Info header: bottom-up rows (positive height), 24 bits, uncompressed.
    put32(bytes, 40);
    put32(bytes, uint32_t(w));
    put32(bytes, uint32_t(h));
    put16(bytes, 1);
    put16(bytes, 24);
    put32(bytes, 0);
    put32(bytes, imagesize);
    put32(bytes, 0);
    put32(bytes, 0);
    put32(bytes, 0);
    put32(bytes, 0);

    plat::lockedrect lr;
    if (!texture->lock(&lr, 0, nullptr)) return 0;
    bytes.resize(54 + size_t(imagesize), 0);  // padding bytes are 0
    const bool r565 = texture->format == plat::fmt_r5g6b5;
    for (int r = 0; r < h; ++r) {
        const auto* src = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(lr.bits) + size_t(r) * lr.pitch);
        uint8_t* dst = bytes.data() + 54 + size_t(h - 1 - r) * rowbytes;
        for (int c = 0; c < w; ++c, dst += 3) {
            uint16_t p = src[c];
            dst[0] = uint8_t((p & 0x1F) << 3);
            dst[1] = r565 ? uint8_t((p & 0x07E0) >> 3) : uint8_t((p & 0x03E0) >> 2);
            dst[2] = r565 ? uint8_t((p & 0xF800) >> 8) : uint8_t((p & 0x7C00) >> 7);
        }
    }
    texture->unlock();

    // Written to a temporary file and renamed over the target only when every
    // byte went out, so a failed save never leaves a broken bitmap behind.
    plat::atomicwriter out;
    if (!out.open(file)) return 0;
    if (!out.write(bytes.data(), bytes.size())) return 0;
    return out.commit();
}
