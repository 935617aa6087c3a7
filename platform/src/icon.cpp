// Icons: the .ico file format (a directory of images, each a
// device-independent bitmap with a 1-bit transparency mask) read into 32-bit
// pixels, for the window class icon and the app icon.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "window_internal.h"

namespace plat {

namespace {

// One icon image stored as a device-independent bitmap: the colour bitmap
// (height doubled in its header) followed by the 1-bit transparency mask.
bool decodedib(ByteReader in, icon& out) {
    // Taken before the reads below advance the reader, because the palette and pixel offsets count
    // from the start of the header.
    const uint8_t* p = in.pos();
    const size_t n = in.left();
    uint32_t hsize = 0, compression = 0, used = 0;
    int32_t w = 0, h2 = 0;
    uint16_t planes = 0, bpp = 0;
    in.u32(hsize);
    in.i32(w);
    in.i32(h2);
    in.u16(planes);
    in.u16(bpp);
    in.u32(compression);
    in.skip(12);  // image size and resolution
    in.u32(used);
    // The header may be longer than the 40 bytes required; the palette is located by hsize, not by
    // where the reading stopped.
    if (!in.ok() || hsize < 40 || hsize > n) return false;
    // Negative heights are refused, so the rows can be taken as bottom-up below. The upper limits
    // also keep the size products small.
    if (w <= 0 || w > 1024 || h2 <= 0 || h2 > 2048 || compression != 0) return false;
    // The header height covers colour bitmap and mask together: 64 means 32 rows of each. A height
    // of 1 halves to zero and is refused.
    int32_t h = h2 / 2;
    if (h <= 0) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    // A zero count means a full palette, so 4 bits per pixel gives 16 entries, or 64 bytes.
    size_t palcount = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
    if (palcount > 256) return false;
    size_t off = hsize;
    if (off + palcount * 4 > n) return false;
    const uint8_t* pal = p + off;
    off += palcount * 4;
    // Rows are padded to whole 4-byte units: 17 pixels at 24 bits are 408 bits, which take 13
    // units or 52 bytes. The mask row for the same width takes 4 bytes.
    size_t xorpitch = ((size_t(w) * bpp + 31) / 32) * 4;
    size_t andpitch = ((size_t(w) + 31) / 32) * 4;
    if (off + xorpitch * h > n) return false;
    const uint8_t* xorbits = p + off;
    const uint8_t* andbits = nullptr;
    // A mask that does not fit in the data is left null, and the mask pass below then treats the
    // pixels as opaque.
    if (off + xorpitch * h + andpitch * h <= n) andbits = xorbits + xorpitch * h;
    out.width = w;
    out.height = h;
    out.rgba.assign(size_t(w) * h, 0);
    bool anyalpha = false;
    for (int32_t y = 0; y < h; ++y) {
        // Rows are stored bottom-up, so output row 0 comes from the last stored row.
        const uint8_t* row = xorbits + xorpitch * (h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t b = 0, g = 0, r = 0, a = 255;
            if (bpp == 32) {
                b = row[x * 4];
                g = row[x * 4 + 1];
                r = row[x * 4 + 2];
                a = row[x * 4 + 3];
                if (a) anyalpha = true;
            } else if (bpp == 24) {
                b = row[x * 3];
                g = row[x * 3 + 1];
                r = row[x * 3 + 2];
            } else {
                size_t bit = size_t(x) * bpp;
                // Pixels are packed from the high bit down. At 4 bits, x = 3 starts at bit 12,
                // which is byte 1 with shift 0, the low half; x = 2 takes the high half.
                uint32_t idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // An index beyond a short palette stays black instead of reading past the entries.
                if (idx < palcount) {
                    b = pal[idx * 4];
                    g = pal[idx * 4 + 1];
                    r = pal[idx * 4 + 2];
                }
            }
            out.rgba[size_t(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // Without real alpha values the mask decides what is transparent.
    if (!anyalpha || bpp != 32) {
        // Also reached by 32-bit images whose alpha bytes are all zero, which would otherwise be
        // wholly invisible.
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = andbits ? andbits + andpitch * (h - 1 - y) : nullptr;
            for (int32_t x = 0; x < w; ++x) {
                bool transparent = row && ((row[x / 8] >> (7 - x % 8)) & 1);
                uint32_t& px = out.rgba[size_t(y) * w + x];
                px = (px & 0x00FFFFFF) | (transparent ? 0u : 0xFF000000u);
            }
        }
    }
    return true;
}

// Scores the directory entries, then decodes only the winner; if that one fails to decode, no
// other entry is tried.
hicon decodeico(std::span<const uint8_t> bytes, int cx, int cy) {
    const size_t n = bytes.size();
    ByteReader in(bytes);
    uint16_t reserved = 0, type = 0, count = 0;
    if (!in.u16(reserved) || !in.u16(type) || !in.u16(count) || reserved != 0 || type != 1) return nullptr;
    // Entries are 16 bytes each. Checking the whole directory here is what lets the loop read
    // without testing each field.
    if (count == 0 || !in.has(size_t(count) * 16)) return nullptr;
    // The image whose size is closest to the one asked for; larger on ties.
    long best = -1;
    uint32_t bestsize = 0, bestoffset = 0;
    for (size_t i = 0; i < count; ++i) {
        uint8_t ew = 0, eh = 0;
        uint32_t size = 0, off = 0;
        in.u8(ew);
        in.u8(eh);
        in.skip(6);  // colours, reserved, planes, bit count
        in.u32(size);
        in.u32(off);
        // The size is a single byte, so 0 stands for 256.
        int w = ew ? ew : 256;
        int h = eh ? eh : 256;
        // The offset is tested first so that n - off cannot wrap. The minimum size keeps the
        // signature comparison inside the data.
        if (off >= n || size > n - off || size < 8) continue;
        if (std::memcmp(bytes.data() + off, "\x89PNG", 4) == 0) continue;  // only bitmap images
        // A requested size of zero or less adds no distance. With both unset, every usable entry
        // scores 0 and the first one wins.
        long d = std::labs(long(w) - (cx > 0 ? cx : w)) + std::labs(long(h) - (cy > 0 ? cy : h));
        // Doubling leaves the low bit free to break ties by width. For 32x32, a 24x24 image scores
        // 33 and a 40x40 image 32, so the larger wins.
        long score = d * 2 + (w < cx ? 1 : 0);
        if (best < 0 || score < best) {
            best = score;
            bestsize = size;
            bestoffset = off;
        }
    }
    if (best < 0) return nullptr;
    // Ownership passes to the caller, who releases the icon with destroyicon().
    auto* i = new icon;
    if (!decodedib(ByteReader(bytes).sub(bestoffset, bestsize), *i)) {
        delete i;
        return nullptr;
    }
    return i;
}

}  // namespace

hicon loadicon(hinstance, int id) {
    std::span<const uint8_t> data = findresource(rt_icon, id);
    if (data.empty()) return nullptr;
    // The resource must hold a complete icon file with its directory, not a lone image.
    return decodeico(data, 32, 32);
}

hicon loadiconfile(std::string_view path, int cx, int cy) {
    std::vector<uint8_t> bytes;
    if (!readall(path, bytes)) return nullptr;
    // The decoded icon has its own pixels, so the file buffer can go when this returns.
    return decodeico(bytes, cx, cy);
}

// Returns 1 when an icon was released and 0 for a null handle. The handle must not be used
// afterwards.
int destroyicon(hicon i) {
    if (!i) return 0;
    delete i;
    return 1;
}

point iconsize(hicon i) { return i ? point{i->width, i->height} : point{}; }

}  // namespace plat
