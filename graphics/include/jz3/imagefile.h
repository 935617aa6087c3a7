// Image files: the library's own compressed image format (CMP), Windows
// bitmap files, bitmap resources of the program, and per-pixel alpha maps.
//
// Every reader comes in two layers.  The decoders at the bottom take the
// file's bytes and give plain pixels; they hold no device state, never read
// outside the bytes they are given, and refuse short or malformed input with
// 0.  The loaders above them read the file, show the loader's message when
// it cannot be read, and put the pixels into a texture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include "jz3/api.h"

class jz3Texture;
// 0: a device texture; any other value: an image surface in system memory.
using jz3TextureType = int;

// Pixel formats of the 16-bit textures.
enum : int { jz3format_r5g6b5 = 23, jz3format_x1r5g5b5 = 24 };

// ---------------------------------------------------------------------------
// Alpha maps

// A per-pixel weight plane for a sprite.  A value is the weight of the source
// pixel in thirty-seconds: 0 leaves the destination unchanged, 32 (CMP
// images) and 31 (the highest value of bitmap maps) draw the pixel fully or
// almost fully.  The map has its own size, which need not be the texture's.
class JZ3_API jz3AlphaMap {
public:
    int width = 0;
    int height = 0;
    uint8_t* map = nullptr;  // width * height values, row 0 at the top; owned

    jz3AlphaMap() = default;
    jz3AlphaMap(const jz3AlphaMap&) = delete;
    jz3AlphaMap& operator=(const jz3AlphaMap&) = delete;
    ~jz3AlphaMap();

    // Loads a map named by path: a ".bmp" file (exact lower case) is read
    // through loadbmp; ".alp" gives 1 and leaves the map empty (the sprite
    // then draws as one without a map); anything else gives 0.  The old map
    // is dropped first.  No message is shown.
    int load(const char* path);
    // Reads a bitmap file of any depth; each value is the pixel's blue byte
    // >> 3 (0 to 31).  0 and an empty map when the file cannot be read.
    int loadbmp(const char* path);
    // Copies width * height values; every value of 31 or more becomes 32.
    void set(int width, int height, const uint8_t* values);
    // Drops the map (size 0 x 0).
    void free();

    // True when the map has values to draw with.
    bool hasvalues() const { return map != nullptr && width > 0 && height > 0; }
    // The weight at column x, row y, clipped to the map: a point the map does
    // not cover has weight 0 (nothing of the source is drawn there).
    int at(int x, int y) const {
        if (!map || x < 0 || y < 0 || x >= width || y >= height) return 0;
        return map[size_t(y) * size_t(width) + size_t(x)];
    }
    // Row y of the map, or none when the map has no such row.
    const uint8_t* row(int y) const {
        if (!map || y < 0 || y >= height) return nullptr;
        return map + size_t(y) * size_t(width);
    }
};

// ---------------------------------------------------------------------------
// Pure decoders

// 16-bit pixel packing of 8-bit channels (the texture rule of bitmaps):
// R5G6B5 (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3; any other format
// X1R5G5B5 (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3.
constexpr uint16_t jz3pack888(int format, uint8_t r, uint8_t g, uint8_t b) {
    return format == jz3format_r5g6b5
               ? uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
               : uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}
// Packing of 5-bit CMP values: R5G6B5 red << 11 | green << 6 | blue (the
// lowest green bit is 0); any other format red << 10 | green << 5 | blue.
constexpr uint16_t jz3pack555(int format, unsigned r, unsigned g, unsigned b) {
    return format == jz3format_r5g6b5 ? uint16_t(r << 11 | g << 6 | b)
                                      : uint16_t(r << 10 | g << 5 | b);
}

// A decoded CMP image.
struct jz3CmpImage {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;  // width * height, row 0 at the top
    int hasalpha = 0;
    int alphawidth = 0;
    int alphaheight = 0;
    std::vector<uint8_t> alpha;  // alphawidth * alphaheight stored values 0 to 31, first stored row first
};

// The CMP code of each symbol 0 to 31 for the given 32 symbol counts, as the
// decoder's tree gives it: '1' and '0' characters in reading order.
JZ3_API std::vector<std::string> cmpcodes(std::span<const uint32_t, 32> counts);

// Decodes a whole CMP file into pixels of the given format (23 or another,
// see jz3pack555).  0 when the file is short, its data ends before every
// value is decoded, or the data reaches a code no image can use.
JZ3_API int decodecmp(std::span<const uint8_t> file, int format, jz3CmpImage& out);

// A bitmap read into 24-bit rows, the form the converters work on: rows from
// the bottom row to the top, each pixel blue, green, red, every row padded to
// a multiple of 4 bytes.
struct jz3Dib24 {
    int width = 0;
    int height = 0;
    int rowbytes = 0;
    std::vector<uint8_t> bits;  // rowbytes * height
    // The pixel at column x of row y (0 = top).
    const uint8_t* pixel(int x, int y) const {
        return bits.data() + size_t(height - 1 - y) * size_t(rowbytes) + size_t(x) * 3;
    }
};

// The largest bitmap the readers accept, in pixels; larger ones count as
// unreadable (they could not be a sprite's image anyway).
inline constexpr int64_t jz3maxbitmappixels = int64_t(1) << 24;

// Decodes a bitmap file (file header, then a packed bitmap).  Accepts the
// 12-byte core header and the 40- to 124-byte info headers; 1, 4, 8, 16, 24
// and 32 bits per pixel; uncompressed, RLE8, RLE4 and bit-field masks; rows
// bottom-up or top-down.  0 when the file cannot be read as a bitmap.
JZ3_API int decodebmp(std::span<const uint8_t> file, jz3Dib24& out);
// The same for a packed bitmap without file header (the form of bitmap
// resources): header, masks, colour table, pixels.
JZ3_API int decodedib(std::span<const uint8_t> packed, jz3Dib24& out);

// 24-bit rows to 16-bit pixels, row 0 at the top (jz3pack888).
JZ3_API void dibto16(const jz3Dib24& dib, int format, std::vector<uint16_t>& out);
// A bitmap's alpha values, row 0 at the top: each the blue byte >> 3.
JZ3_API void dibtoalpha(const jz3Dib24& dib, std::vector<uint8_t>& out);

// ---------------------------------------------------------------------------
// Loaders

// Reads the image named by path into a new texture, the reader chosen by the
// last four characters (A to Z lower-cased): ".cmp" a CMP image, ".bmp" a
// bitmap file, any other extension a movie; a path whose fourth character
// from the end is not "." names a bitmap resource of the program.  The
// texture's name is a copy of the path.  None when nothing could be read.
JZ3_API jz3Texture* loadimage(const char* path, jz3TextureType type);
// Fills a new texture from a CMP image file, with its alpha map when the
// image has one.  1, or 0 after the loader's message.
JZ3_API int loadcmp(jz3Texture* texture, const char* path, jz3TextureType type);
// A bitmap file into a new texture; none after the loader's message.  When
// the texture itself cannot be made the result is a texture without surface.
JZ3_API jz3Texture* loadbmp(const char* path, jz3TextureType type);
// A bitmap resource of the program (registered under the resource type
// "BITMAP") into a new texture; none after the loader's message.
JZ3_API jz3Texture* loadresource(const char* name, jz3TextureType type);
// A movie texture playing the file.
JZ3_API jz3Texture* loadmovie(const char* path, jz3TextureType type);
// Makes the texture at the bitmap's size and converts its pixels; 1, or 0
// when the texture cannot be made.
JZ3_API int convertdib(jz3Texture* texture, const jz3Dib24& dib, jz3TextureType type);
