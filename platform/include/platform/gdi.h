// Text: fonts made from a LOGFONTA record, text extents, and CP932 text drawn
// into a 24-bit bottom-up pixel block (the layout of a DIB section).
//
// Faces are found through fontconfig; the Japanese faces the system's apps
// name ("ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "MS UI Gothic", ...) map
// to the installed IPA fonts, and a face that is not installed falls back to
// IPA Gothic.  Advances are whole pixels, without kerning.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include "platform/api.h"
#include "platform/surface.h"

namespace plat {

// The 60-byte LOGFONTA record, the layout of FNT font files.  Fields keep
// their traditional names because files and callers spell them so.
struct logfonta {
    int32_t lfHeight = 0;       // < 0: character height in pixels; > 0: cell height; 0: default
    int32_t lfWidth = 0;        // average character width; 0: from the height
    int32_t lfEscapement = 0;   // the baseline's angle, tenths of a degree counter-clockwise
    int32_t lfOrientation = 0;  // the characters' angle; follows the escapement, as in GDI's compatible mode
    int32_t lfWeight = 0;       // 0 or 400 normal, >= 600 bold
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;      // nonantialiased_quality turns anti-aliasing off
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};   // CP932, NUL-terminated (an unterminated name uses all 32 bytes)
};
static_assert(sizeof(logfonta) == 60, "LOGFONTA is 60 bytes");

inline constexpr size_t logfontsize = 60;
// Reads the record from the first 60 bytes (little-endian); 0 when fewer.
PLAT_API int readlogfont(std::span<const uint8_t> bytes, logfonta& out);
PLAT_API std::array<uint8_t, logfontsize> writelogfont(const logfonta& lf);

enum : int32_t { fw_dontcare = 0, fw_normal = 400, fw_semibold = 600, fw_bold = 700 };
enum : uint8_t {
    ansi_charset = 0, default_charset = 1, shiftjis_charset = 128,
    default_quality = 0, draft_quality = 1, proof_quality = 2,
    nonantialiased_quality = 3, antialiased_quality = 4,
};

// A font (the HFONT of the system's code).  Opaque.
class font;

// A new font; none only when no font file at all can be opened.
PLAT_API font* createfontindirect(const logfonta& lf);
// CreateFontA's argument form of the same.
PLAT_API font* createfont(int32_t height, int32_t width, int32_t escapement, int32_t orientation,
                          int32_t weight, uint8_t italic, uint8_t underline, uint8_t strikeout,
                          uint8_t charset, uint8_t outprecision, uint8_t clipprecision,
                          uint8_t quality, uint8_t pitchandfamily, std::string_view face);
PLAT_API void deletefont(font* f);
// The font used when none is selected: IPA Gothic with a 16-pixel cell.
// Shared; never delete it.  None when no font can be opened.
PLAT_API font* defaultfont();
// The record the font was made from, and the font file it uses (host path).
PLAT_API logfonta getlogfont(const font* f);
PLAT_API std::string fontfile(const font* f);

struct textsize {
    int32_t cx = 0;
    int32_t cy = 0;
};
struct textmetrics {
    int32_t height = 0;   // cell height: ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t avecharwidth = 0;
};

// GetTextExtentPoint32: cx is the sum of the characters' whole-pixel
// advances, cy the font's cell height.  text is CP932; a null font means
// defaultfont().  1 on success, 0 when there is no font.
PLAT_API int gettextextent(const font* f, std::string_view text, textsize& out);
PLAT_API int gettextmetrics(const font* f, textmetrics& out);

// A caller-owned 24-bit bottom-up pixel block: row y (0 = top) starts at
// bits + (height - 1 - y) * pitch, pixels as blue, green, red bytes.
struct dib24 {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // bytes per row, a multiple of 4
};
// Row length in bytes of a 24-bit row, padded to a multiple of 4.
constexpr int32_t dibpitch(int32_t width) { return (width * 3 + 3) & ~3; }

// COLORREF: red in the low byte.
constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (uint32_t(g) << 8) | (uint32_t(b) << 16); }
enum : int { bk_transparent = 1, bk_opaque = 2 };

// TextOutA: draws CP932 text with its cell's top-left corner at (x, y) (for
// a font with an escapement, the corner of the cell turned about (x, y)), in
// textcolor; with bk_opaque the text's extent box is first filled with
// bkcolor.  Anti-aliased unless the font asks for nonantialiased_quality.
// Everything outside the block is clipped.  A null font means
// defaultfont().  1 on success, 0 when there is no font or no block.
PLAT_API int textout(const dib24& dib, const font* f, int32_t x, int32_t y, std::string_view text,
                     uint32_t textcolor, int bkmode = bk_opaque, uint32_t bkcolor = 0);

// The pixels that text of a cell width x height drawn at (x, y) can cover:
// that box itself for upright text, the bounds of the turned box (and a
// pixel of margin) when the font's escapement turns the baseline.
PLAT_API rect textbox(const font* f, int32_t x, int32_t y, int32_t width, int32_t height);

// Face-name overrides (tests, and installations with other fonts): fonts
// created afterwards with this face (CP932, compared with ASCII letters
// folded, full-width letters as their ASCII forms) use the given font file
// (a host path).  An empty file removes the mapping.
PLAT_API void setfontfile(std::string_view face, std::string_view file);
PLAT_API void clearfontfiles();
// The file (a host path) used when a face is not found or its file cannot be
// opened; empty restores the installed IPA Gothic.
PLAT_API void setfallbackfontfile(std::string_view file);

}  // namespace plat
