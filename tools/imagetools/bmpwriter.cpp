// Bitmap writers: any header form, depth and coding a bitmap reader must
// accept, so that fixtures need no hand-made bytes beyond the odd malformed
// one.
#include "imagetools/imagetools.h"

namespace tqimg {
namespace {

// Overwrites four bytes that are already in the buffer, low byte first; it never grows it.
// writebmp uses it for fields whose values are known only at the end.
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Uncompressed rows in file order, each padded to a multiple of 4 bytes.
std::vector<uint8_t> packrows(const bmpsource& b) {
    // Rounds the row's bits up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, and (72 +
    // 31) / 32 = 3 units, or 12 bytes.
    const size_t stride = ((size_t(b.width) * size_t(b.bitcount) + 31) / 32) * 4;
    std::vector<uint8_t> out;
    for (int i = 0; i < b.height; ++i) {
        const int y = b.topdown ? i : b.height - 1 - i;  // image row stored i-th
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < b.width; ++x) {
            uint32_t v = b.pixels[size_t(y) * size_t(b.width) + size_t(x)];
            switch (b.bitcount) {
            // The leftmost pixel takes the highest bit, so x = 9 lands in byte 1 at bit 6. Merging
            // with OR relies on the row starting as zeros.
            case 1: row[size_t(x) / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
            // Even columns take the high half of the byte, odd ones the low half.
            case 4: row[size_t(x) / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: row[size_t(x)] = uint8_t(v); break;
            case 16:
                row[size_t(x) * 2] = uint8_t(v);
                row[size_t(x) * 2 + 1] = uint8_t(v >> 8);
                break;
            case 24:
                // Low byte first turns 0x00RRGGBB into the file order blue, green, red.
                row[size_t(x) * 3] = uint8_t(v);
                row[size_t(x) * 3 + 1] = uint8_t(v >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(v >> 16);
                break;
            default:
                for (int k = 0; k < 4; ++k) row[size_t(x) * 4 + size_t(k)] = uint8_t(v >> (8 * k));
                break;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

// Codes each row on its own, bottom row first, so no run crosses a row end. A single row 5 5 5 1 2
// 3 in the 8-bit form gives 3 5 for the run, 0 3 1 2 3 0 for the absolute part with its pad byte,
// then 0 1 as the end mark.
std::vector<uint8_t> encoderle(int width, int height, const std::vector<uint32_t>& indexes, bool four) {
    std::vector<uint8_t> out;
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t* row = indexes.data() + size_t(y) * size_t(width);
        // Length of the run of equal indexes starting at i, at least 1 and capped at 255 because
        // the count is stored in one byte.
        auto runat = [&](int i) {
            int r = 1;
            while (i + r < width && r < 255 && row[i + r] == row[i]) ++r;
            return r;
        };
        int x = 0;
        while (x < width) {
            int r = runat(x);
            // With fewer than 3 pixels left an absolute run is impossible, so even a single pixel
            // is written as a run of 1.
            if (r >= 2 || width - x < 3) {
                out.push_back(uint8_t(r));
                uint8_t v = uint8_t(row[x]);
                // A 4-bit run alternates between the two halves of its byte, so the index is put
                // in both to repeat one colour.
                out.push_back(four ? uint8_t((v & 15) << 4 | (v & 15)) : v);
                x += r;
                continue;
            }
            // A stretch without repeats: an absolute run when it has 3 or more.
            int n = 0;
            while (x + n < width && n < 255 && (n < 1 || runat(x + n) < 2)) ++n;
            // After a 0 byte, the values 0, 1 and 2 mean end of line, end of bitmap and a position
            // move, so a shorter stretch can't be stored as absolute. One pixel is written as a
            // run and the loop looks again: 1 2 2 2 becomes 1 1, then 3 2.
            if (n < 3) {
                out.push_back(1);
                uint8_t v = uint8_t(row[x]);
                out.push_back(four ? uint8_t((v & 15) << 4 | (v & 15)) : v);
                ++x;
                continue;
            }
            out.push_back(0);
            // The count is in pixels, not bytes: 5 pixels in the 4-bit form take 3 bytes, and a
            // pad byte follows.
            out.push_back(uint8_t(n));
            size_t start = out.size();
            if (four) {
                for (int i = 0; i < n; i += 2)
                    out.push_back(uint8_t((row[x + i] & 15) << 4 | (i + 1 < n ? row[x + i + 1] & 15 : 0)));
            } else {
                for (int i = 0; i < n; ++i) out.push_back(uint8_t(row[x + i]));
            }
            if ((out.size() - start) % 2) out.push_back(0);  // absolute runs end on a word
            x += n;
        }
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0);  // end of line, or end of bitmap after the top row
    }
    // With no rows the loop writes nothing, so the end-of-bitmap mark has to be added here.
    if (height == 0) {
        out.push_back(0);
        out.push_back(1);
    }
    return out;
}

// Builds the pixel data first, because its size goes into the header, then appends the optional
// file header, the info header, any masks, the colour table and the data. With rawdata set, the
// given bytes are used untouched and pixels is ignored.
std::vector<uint8_t> writebmp(const bmpsource& b) {
    std::vector<uint8_t> data;
    if (b.rawdata)
        data = b.data;
    else if (b.compression == bi_rle8 || b.compression == bi_rle4)
        data = encoderle(b.width, b.height, b.pixels, b.compression == bi_rle4);
    else
        data = packrows(b);

    std::vector<uint8_t> out;
    if (b.fileheader) {
        out.push_back('B');
        out.push_back('M');
        put32(out, 0);  // file size, set below
        put32(out, 0);
        put32(out, 0);  // pixel offset, set below
    }
    // The 12-byte header has 16-bit sizes and no compression, data size or colour count fields,
    // and its colour table entries take 3 bytes instead of 4.
    const bool core = b.headersize == 12;
    if (core) {
        put32(out, 12);
        put16(out, uint32_t(b.width));
        put16(out, uint32_t(b.height));
        put16(out, 1);
        put16(out, uint32_t(b.bitcount));
    } else {
        // The header size counts from here, not from the start of the buffer, which may already
        // hold the 14-byte file header.
        const size_t start = out.size();
        put32(out, uint32_t(b.headersize));
        put32(out, uint32_t(b.width));
        put32(out, uint32_t(b.topdown ? -b.height : b.height));
        put16(out, 1);
        put16(out, uint32_t(b.bitcount));
        put32(out, b.compression);
        put32(out, uint32_t(data.size()));
        put32(out, 2835);  // 72 dots per inch
        put32(out, 2835);
        // Written as given, independent of how many palette entries follow.
        put32(out, b.clrused);
        put32(out, 0);
        if (b.headersize >= 52)
            for (uint32_t m : b.masks) put32(out, m);
        // Zero-fills the remaining fields of the longer headers; at 40 and 52 bytes the header is
        // already complete.
        out.resize(start + size_t(b.headersize), 0);
        // From 52 bytes on the masks are part of the header. A 40-byte header has no room for
        // them, so they follow it, ahead of the colour table.
        if (b.headersize == 40 && b.compression == bi_bitfields)
            for (uint32_t m : b.masks) put32(out, m);
    }
    for (uint32_t c : b.palette) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
        if (!core) out.push_back(0);
    }
    // Taken before the data is appended, so it covers both headers, the masks and the colour
    // table: 54 for a plain 24-bit file.
    const size_t offset = out.size();
    out.insert(out.end(), data.begin(), data.end());
    if (b.fileheader) {
        set32(out, 2, uint32_t(out.size()));
        set32(out, 10, uint32_t(offset));
    }
    return out;
}

// Relies on the defaults of bmpsource: a 40-byte header, no compression, bottom-up rows and a file
// header.
std::vector<uint8_t> writebmp24(int width, int height, const std::vector<uint32_t>& pixels) {
    bmpsource b;
    b.width = width;
    b.height = height;
    b.bitcount = 24;
    b.pixels = pixels;
    return writebmp(b);
}

std::vector<uint8_t> writealphabmp(int width, int height, const std::vector<uint8_t>& values) {
    std::vector<uint32_t> pixels;
    pixels.reserve(values.size());
    for (uint8_t v : values) {
        // Scales 0 to 31 up to 0 to 248 in steps of 8; higher bits of the value are dropped.
        uint8_t c = uint8_t((v & 31) << 3);
        pixels.push_back(rgb(c, c, c));
    }
    return writebmp24(width, height, pixels);
}

bool readbmp24(const std::vector<uint8_t>& f, int& width, int& height, std::vector<uint32_t>& pixels) {
    auto u16 = [&](size_t at) { return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The size test comes first so that the header reads after it stay inside the buffer: 14 bytes
    // of file header plus 40 of info header.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M' || u32(14) < 40 || u16(28) != 24 || u32(30) != bi_rgb)
        return false;
    const int32_t w = int32_t(u32(18)), h = int32_t(u32(22));
    // The range check on the height also keeps the negation below from overflowing.
    if (w <= 0 || h == 0 || h < -65535 || h > 65535 || w > 65535) return false;
    const bool topdown = h < 0;
    width = w;
    height = topdown ? -h : h;
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    const size_t offset = u32(10);
    // Checking the offset first keeps the subtraction from wrapping, and dividing by the stride
    // avoids a large product. Every row, the last included, must be present with its padding. A
    // failure here leaves pixels alone, but width and height are already set.
    if (offset > f.size() || (f.size() - offset) / stride < size_t(height)) return false;
    pixels.assign(size_t(width) * size_t(height), 0);
    for (int i = 0; i < height; ++i) {
        const uint8_t* row = f.data() + offset + size_t(i) * stride;
        const int y = topdown ? i : height - 1 - i;
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = rgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    return true;
}

// Lays out 20 bytes of numbers, 8 single-byte fields and a 32-byte name field, 60 bytes in all.
std::vector<uint8_t> writefnt(const fntsource& f) {
    std::vector<uint8_t> out;
    for (int32_t v : {f.height, f.width, f.escapement, f.orientation, f.weight}) put32(out, uint32_t(v));
    for (uint8_t v : {f.italic, f.underline, f.strikeout, f.charset, f.outprecision, f.clipprecision, f.quality,
                      f.pitchandfamily})
        out.push_back(v);
    // At most 31 bytes, never ending on the first byte of a double-byte character.
    std::string face;
    for (size_t i = 0; i < f.facename.size();) {
        uint8_t c = uint8_t(f.facename[i]);
        // Bytes 0x81 to 0x9F and 0xE0 to 0xFC open a double-byte character, which is copied whole
        // or not at all: after 30 bytes such a character would make 32, so the name stops there.
        size_t n = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < f.facename.size() ? 2 : 1;
        if (face.size() + n > 31) break;
        face.append(f.facename, i, n);
        i += n;
    }
    out.insert(out.end(), face.begin(), face.end());
    // Fills up with zeros. As the name has at most 31 bytes, at least one zero always ends it.
    out.resize(60, 0);
    return out;
}

}  // namespace tqimg
