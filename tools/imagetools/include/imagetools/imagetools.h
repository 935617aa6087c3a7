// Image and font file writers: CMP images with alpha planes, bitmap files of
// every depth and coding (for fixtures), bitmap alpha maps and FNT font
// files.  Tests link the library to build fixtures in memory; the tqimg
// program turns simple artwork into files for the demo app at build time.
//
// The CMP encoder builds its code tree on its own, by the same pairing rule
// the runtime's decoder uses, so that a round trip through both checks the
// two against each other.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tqimg {

// ---------------------------------------------------------------------------
// CMP images

// An image in 5-bit channels.  Colour planes are row 0 at the top; the
// encoder stores them bottom row first as the format requires.  The alpha
// plane has its own size and is stored in the order given (row 0 first).
struct cmpsource {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> red, green, blue;  // width * height values 0 to 31
    bool hasalpha = false;
    int alphawidth = 0;
    int alphaheight = 0;
    std::vector<uint8_t> alpha;  // alphawidth * alphaheight values 0 to 31
};

// The code of each symbol 0 to 31 for 32 counts: '1'/'0' in reading order.
std::vector<std::string> cmpcodes(const std::array<uint32_t, 32>& counts);

// Low-level form: writes a CMP file whose header carries exactly these
// fields and whose data is the given stored symbols (each 0 to 31; the
// running differences already taken), coded with the tree of counts.  The
// symbols need not fit the header, so malformed files can be made.
struct cmpraw {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t hasalpha = 0;
    uint16_t alphawidth = 0;
    uint16_t alphaheight = 0;
    std::array<uint32_t, 32> counts{};
    std::vector<uint8_t> symbols;
};
std::vector<uint8_t> writecmpraw(const cmpraw& raw);
// The stored symbols of a value sequence: each the difference, modulo 32,
// to the value before it (0 before the first).
std::vector<uint8_t> differences(const std::vector<uint8_t>& values);
// Counts of each symbol in a symbol sequence.
std::array<uint32_t, 32> countsymbols(const std::vector<uint8_t>& symbols);
// A whole image: planes in file order, differences, counts from the data.
// Empty when a plane's size does not match its image size.
std::vector<uint8_t> writecmp(const cmpsource& image);

// ---------------------------------------------------------------------------
// Bitmaps

// A colour as 0x00RRGGBB.
constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

enum : uint32_t { bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3 };

// A bitmap to write.  pixels holds width * height values, row 0 at the top:
// colour indexes for 1, 4 and 8 bits, raw 16- or 32-bit pixel values for 16
// and 32 bits, 0x00RRGGBB for 24 bits.
struct bmpsource {
    int width = 0;
    int height = 0;
    int bitcount = 24;
    uint32_t compression = bi_rgb;
    bool topdown = false;        // negative height, rows top first
    int headersize = 40;         // 12 (core), 40, 52, 56, 108 or 124
    std::vector<uint32_t> palette;  // 0x00RRGGBB; written as the colour table
    uint32_t clrused = 0;        // header field (0: the full table)
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for bi_bitfields
    std::vector<uint32_t> pixels;
    // When set, these bytes are the pixel data as written (an RLE stream made
    // by hand, say), in place of the coded pixels.
    bool rawdata = false;
    std::vector<uint8_t> data;
    bool fileheader = true;      // false: a packed bitmap (resource form)
};
std::vector<uint8_t> writebmp(const bmpsource& bmp);
// A 24-bit bitmap file from 0x00RRGGBB pixels, row 0 at the top.
std::vector<uint8_t> writebmp24(int width, int height, const std::vector<uint32_t>& pixels);
// An RLE8 or RLE4 stream of colour indexes (row 0 at the top), with end of
// line marks, absolute runs where nothing repeats, and the end-of-bitmap mark.
std::vector<uint8_t> encoderle(int width, int height, const std::vector<uint32_t>& indexes, bool four);

// An alpha-map bitmap: a 24-bit grey bitmap whose blue byte is value << 3
// for values 0 to 31, row 0 at the top.
std::vector<uint8_t> writealphabmp(int width, int height, const std::vector<uint8_t>& values);

// Reads a 24-bit uncompressed bitmap file (the form writebmp24 and common
// painting programs write) into 0x00RRGGBB pixels, row 0 at the top.
bool readbmp24(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint32_t>& pixels);

// ---------------------------------------------------------------------------
// FNT font files: one 60-byte LOGFONTA record.

struct fntsource {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeout = 0;
    uint8_t charset = 0;
    uint8_t outprecision = 0;
    uint8_t clipprecision = 0;
    uint8_t quality = 0;
    uint8_t pitchandfamily = 0;
    std::string facename;  // CP932; cut to 31 bytes, NUL-terminated
};
std::vector<uint8_t> writefnt(const fntsource& font);

// ---------------------------------------------------------------------------
// Artwork descriptions for the command-line tool.  One command per line,
// '#' starts a comment:
//   size W H                   canvas size (required first), black, opaque
//   fill R G B                 whole canvas
//   rect X Y W H R G B         a filled box (clipped to the canvas)
//   alphasize W H              an alpha plane of its own size (default: the canvas's)
//   alpha A                    whole alpha plane to A (0 to 31); turns the plane on
//   alpharect X Y W H A        a box of the alpha plane
struct artwork {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row 0 at the top
    bool hasalpha = false;
    int alphawidth = 0;
    int alphaheight = 0;
    std::vector<uint8_t> alpha;  // 0 to 31, row 0 at the top
};
// Parses a description; on failure error gets "line N: message".
bool parseartwork(std::string_view text, artwork& out, std::string& error);
// The artwork as a CMP source: channels >> 3.
cmpsource tocmp(const artwork& art);

// Little helpers for tests and the tools.
// Appends the low 16 or 32 bits of v, little-endian (every field of these
// file formats is).
void put16(std::vector<uint8_t>& out, uint32_t v);
void put32(std::vector<uint8_t>& out, uint32_t v);
bool readfile(const std::string& path, std::vector<uint8_t>& out);
bool writefile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tqimg
