// The bitmap decoder: Windows bitmap files and packed bitmaps (resources)
// into 24-bit rows, bottom row first, each pixel blue, green, red.  Every
// layout a Windows program can load is read: the 12-byte core header and
// the info headers of 40, 52, 56, 108 and 124 bytes; 1, 4 and 8 bits per
// pixel through a colour table, 16 and 32 bits through bit-field masks (the
// defaults 5-5-5 and 8-8-8 without masks), 24 bits directly; RLE8 and RLE4;
// rows stored bottom-up or top-down (negative height).
#include <bit>
#include <cstring>
#include "jz3/imagefile.h"
#include "platform/bytes.h"

namespace {

enum : uint32_t { bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3 };

struct rgb {
    uint8_t b = 0, g = 0, r = 0;
};

// One colour channel held under a bit mask, widened to 8 bits.  A field
// narrower than 8 bits repeats its top bits below itself, so its full value
// becomes 255; a wider field keeps its top 8 bits.
struct channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit channel(uint32_t m = 0) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            bits = 32 - std::countl_zero(m >> shift);
        }
    }
    uint8_t get(uint32_t pixel) const {
        if (!bits) return 0;
        uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return uint8_t(v >> (bits - 8));
        uint32_t out = 0;
        for (int pos = 8 - bits;; pos -= bits) {
            out |= pos >= 0 ? v << pos : v >> -pos;
            if (pos <= 0) break;
        }
        return uint8_t(out);
    }
};

struct layout {
    int64_t width = 0;
    int64_t height = 0;  // positive
    bool topdown = false;
    uint32_t bitcount = 0;
    uint32_t compression = bi_rgb;
    uint32_t sizeimage = 0;
    channel red, green, blue;
    std::vector<rgb> palette;  // always 2^bitcount entries for <= 8 bits; unused ones black
};

void startoutput(const layout& l, jz3Dib24& out) {
    out.width = int(l.width);
    out.height = int(l.height);
    out.rowbytes = int((l.width * 3 + 3) & ~int64_t(3));
    out.bits.assign(size_t(out.rowbytes) * size_t(out.height), 0);
}

// Output row (bottom first) for the file's n-th stored row.
int64_t outrow(const layout& l, int64_t stored) { return l.topdown ? l.height - 1 - stored : stored; }

void put(jz3Dib24& out, int64_t row, int64_t x, rgb c) {
    uint8_t* p = out.bits.data() + size_t(row) * size_t(out.rowbytes) + size_t(x) * 3;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

bool decodeuncompressed(const layout& l, std::span<const uint8_t> pixels, jz3Dib24& out) {
    const int64_t stride = ((l.width * l.bitcount + 31) / 32) * 4;
    if (int64_t(pixels.size()) / stride < l.height) return false;  // the file ends inside the pixels
    startoutput(l, out);
    for (int64_t y = 0; y < l.height; ++y) {
        const uint8_t* src = pixels.data() + size_t(y * stride);
        plat::ByteReader fields(src, size_t(stride));  // 16- and 32-bit pixels, one after the other
        const int64_t row = outrow(l, y);
        for (int64_t x = 0; x < l.width; ++x) {
            rgb c;
            switch (l.bitcount) {
            case 1: c = l.palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: c = l.palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
            case 8: c = l.palette[src[x]]; break;
            case 24: c = {src[x * 3], src[x * 3 + 1], src[x * 3 + 2]}; break;
            case 16: {
                uint16_t p = 0;
                fields.u16(p);
                c = {l.blue.get(p), l.green.get(p), l.red.get(p)};
                break;
            }
            default: {  // 32
                uint32_t p = 0;
                fields.u32(p);
                c = {l.blue.get(p), l.green.get(p), l.red.get(p)};
                break;
            }
            }
            put(out, row, x, c);
        }
    }
    return true;
}

// Run-length coded 8- or 4-bit indices.  Pixels that the stream skips (by an
// early end of line, a move or an early end) keep colour index 0, as in a
// fresh bitmap.  Pixels beyond the right or top edge are dropped.  A stream
// may leave out the end-of-bitmap mark after the top row's end of line;
// one that ends anywhere else before the mark is a short file.
bool decoderle(const layout& l, std::span<const uint8_t> data, jz3Dib24& out) {
    const bool four = l.compression == bi_rle4;
    std::vector<uint8_t> index(size_t(l.width) * size_t(l.height), 0);
    int64_t x = 0, y = 0;
    size_t at = 0;
    auto set = [&](uint8_t v) {
        if (x < l.width && y < l.height) index[size_t(y) * size_t(l.width) + size_t(x)] = v;
        ++x;
    };
    for (;;) {
        if (data.size() - at < 2) {
            if (at == data.size() && y >= l.height) break;
            return false;
        }
        const uint8_t a = data[at], b = data[at + 1];
        at += 2;
        if (a) {
            for (int i = 0; i < a; ++i) set(four ? uint8_t((i & 1) ? b & 15 : b >> 4) : b);
        } else if (b == 0) {
            x = 0;
            ++y;
        } else if (b == 1) {
            break;
        } else if (b == 2) {
            if (data.size() - at < 2) return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            size_t n = four ? (size_t(b) + 1) / 2 : b;
            size_t padded = (n + 1) & ~size_t(1);
            if (data.size() - at < padded) return false;
            for (int i = 0; i < b; ++i) {
                uint8_t v = four ? uint8_t((i & 1) ? data[at + size_t(i / 2)] & 15 : data[at + size_t(i / 2)] >> 4)
                                 : data[at + size_t(i)];
                set(v);
            }
            at += padded;
        }
    }
    startoutput(l, out);
    for (int64_t row = 0; row < l.height; ++row)
        for (int64_t col = 0; col < l.width; ++col)
            put(out, row, col, l.palette[index[size_t(row) * size_t(l.width) + size_t(col)]]);
    return true;
}

// Reads the header at hdr.  pixeloffset is where the pixels start, or 0 for
// "right after the colour table" (packed bitmaps).
int decodeat(std::span<const uint8_t> file, size_t hdr, size_t pixeloffset, jz3Dib24& out) {
    out = jz3Dib24{};
    const plat::ByteReader whole(file);
    plat::ByteReader in = whole.sub(hdr, file.size() < hdr ? 0 : file.size() - hdr);
    uint32_t hsize = 0;
    if (!in.u32(hsize)) return 0;
    layout l;
    size_t tablepos;
    size_t entrysize;
    uint64_t entries = 0;  // entries stored in the file's colour table
    if (hsize == 12) {
        uint16_t width = 0, height = 0, planes = 0, bitcount = 0;
        if (!in.u16(width) || !in.u16(height) || !in.u16(planes) || !in.u16(bitcount)) return 0;
        if (planes != 1) return 0;
        l.width = width;
        l.height = height;
        l.bitcount = bitcount;
        if (l.bitcount != 1 && l.bitcount != 4 && l.bitcount != 8 && l.bitcount != 24) return 0;
        tablepos = hdr + 12;
        entrysize = 3;
        if (l.bitcount <= 8) entries = uint64_t(1) << l.bitcount;
    } else if (hsize == 40 || hsize == 52 || hsize == 56 || hsize == 108 || hsize == 124) {
        if (!in.has(hsize - 4)) return 0;
        int32_t width = 0, h = 0;
        uint16_t planes = 0, bitcount = 0;
        uint32_t clrused = 0;
        in.i32(width);
        in.i32(h);
        in.u16(planes);
        in.u16(bitcount);
        in.u32(l.compression);
        in.u32(l.sizeimage);
        in.skip(8);  // resolution
        in.u32(clrused);
        if (!in.ok() || planes != 1) return 0;
        l.width = width;
        l.bitcount = bitcount;
        l.topdown = h < 0;
        l.height = h < 0 ? -int64_t(h) : h;
        tablepos = hdr + hsize;
        entrysize = 4;
        switch (l.compression) {
        case bi_rgb:
            if (l.bitcount != 1 && l.bitcount != 4 && l.bitcount != 8 && l.bitcount != 16 && l.bitcount != 24 &&
                l.bitcount != 32)
                return 0;
            if (l.bitcount == 16) l.red = channel(0x7C00), l.green = channel(0x03E0), l.blue = channel(0x001F);
            if (l.bitcount == 32) l.red = channel(0xFF0000), l.green = channel(0xFF00), l.blue = channel(0xFF);
            break;
        case bi_rle8:
        case bi_rle4:
            if (l.bitcount != (l.compression == bi_rle8 ? 8u : 4u) || l.topdown) return 0;
            break;
        case bi_bitfields: {
            if (l.bitcount != 16 && l.bitcount != 32) return 0;
            // The three masks end the larger headers; after the 40-byte one
            // they follow it, before the colour table.
            plat::ByteReader masks = whole.sub(hdr + 40, 12);
            if (hsize == 40) tablepos += 12;
            uint32_t red = 0, green = 0, blue = 0;
            if (!masks.u32(red) || !masks.u32(green) || !masks.u32(blue)) return 0;
            l.red = channel(red);
            l.green = channel(green);
            l.blue = channel(blue);
            break;
        }
        default:
            return 0;  // embedded JPEG or PNG, or an unknown coding
        }
        if (l.bitcount <= 8)
            entries = clrused ? clrused : uint64_t(1) << l.bitcount;
        else
            entries = clrused;  // an optional table that the pixels do not use
    } else {
        return 0;
    }
    if (l.width <= 0 || l.height <= 0) return 0;
    if (l.width * l.height > jz3maxbitmappixels) return 0;

    if (l.bitcount <= 8) {
        const uint64_t colours = uint64_t(1) << l.bitcount;
        const uint64_t used = entries < colours ? entries : colours;
        plat::ByteReader table = whole.sub(tablepos, size_t(used * entrysize));
        if (!table.ok()) return 0;
        l.palette.assign(size_t(colours), rgb{});
        for (size_t i = 0; i < used; ++i) {
            rgb& e = l.palette[i];
            table.u8(e.b);
            table.u8(e.g);
            table.u8(e.r);
            table.skip(entrysize - 3);
        }
    }
    if (pixeloffset == 0) {
        const uint64_t tablebytes = entries * entrysize;
        if (tablebytes > file.size() - tablepos) return 0;
        pixeloffset = tablepos + size_t(tablebytes);
    } else if (pixeloffset < tablepos || pixeloffset > file.size()) {
        // Pixels that would overlap the header, or lie beyond the file.
        return 0;
    }
    std::span<const uint8_t> pixels = file.subspan(pixeloffset);

    if (l.compression == bi_rle8 || l.compression == bi_rle4) {
        if (l.sizeimage) {
            if (l.sizeimage > pixels.size()) return 0;
            pixels = pixels.first(l.sizeimage);
        }
        return decoderle(l, pixels, out) ? 1 : (out = jz3Dib24{}, 0);
    }
    return decodeuncompressed(l, pixels, out) ? 1 : (out = jz3Dib24{}, 0);
}

}  // namespace

int decodebmp(std::span<const uint8_t> file, jz3Dib24& out) {
    out = jz3Dib24{};
    plat::ByteReader in(file);
    uint8_t b = 0, m = 0;
    uint32_t offbits = 0;
    in.u8(b);
    in.u8(m);
    in.skip(8);  // file size and reserved words
    in.u32(offbits);
    if (!in.ok() || b != 'B' || m != 'M') return 0;
    return decodeat(file, 14, offbits, out);
}

int decodedib(std::span<const uint8_t> packed, jz3Dib24& out) { return decodeat(packed, 0, 0, out); }

void dibto16(const jz3Dib24& dib, int format, std::vector<uint16_t>& out) {
    out.resize(size_t(dib.width) * size_t(dib.height));
    for (int y = 0; y < dib.height; ++y) {
        const uint8_t* src = dib.pixel(0, y);
        uint16_t* dst = out.data() + size_t(y) * size_t(dib.width);
        for (int x = 0; x < dib.width; ++x, src += 3) dst[x] = jz3pack888(format, src[2], src[1], src[0]);
    }
}

void dibtoalpha(const jz3Dib24& dib, std::vector<uint8_t>& out) {
    out.resize(size_t(dib.width) * size_t(dib.height));
    for (int y = 0; y < dib.height; ++y) {
        const uint8_t* src = dib.pixel(0, y);
        uint8_t* dst = out.data() + size_t(y) * size_t(dib.width);
        for (int x = 0; x < dib.width; ++x, src += 3) dst[x] = uint8_t(src[0] >> 3);
    }
}
