// GDI text over FreeType: fonts from LOGFONTA records, extents and drawing
// into 24-bit bottom-up pixel blocks.  Everything here runs under one lock:
// FreeType faces are not safe to share between threads.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_GLYPH_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gdi_internal.h"
#include "platform/bytes.h"
#include "platform/gdi.h"
#include "platform/strings.h"

namespace plat {

namespace {

// Recursive because functions holding it call others that take it again: gettextextent reaches
// defaultfont through usable when given no font.
std::recursive_mutex lock;

FT_Library lib = nullptr;

// Starts FreeType on first use; the caller holds the lock. After a failure lib stays null, so the
// next call tries again.
FT_Library library() {
    if (!lib && FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
}

font* deffont = nullptr;
// Remembers a failed attempt too, so a system without a suitable font is not searched on each
// call.
bool deftried = false;

// One rendered character: coverage 0-255 per pixel, placed relative to the
// pen position on the baseline.
struct glyph {
    int32_t advance = 0;
    int32_t left = 0, top = 0;  // offset of the bitmap's top-left from the pen (top: pixels above the baseline)
    int32_t width = 0, rows = 0;
    // width * rows bytes without padding, top row first. Empty for a blank character such as a
    // space.
    std::vector<uint8_t> coverage;
};

constexpr int32_t maxpixels = 2048;  // bound on the em size a record can ask for

// Takes 64 bits so that the caller can negate the smallest 32-bit height without overflow.
int32_t clampsize(int64_t v) { return int32_t(std::clamp<int64_t>(v, 1, maxpixels)); }

}  // namespace

class font {
public:
    logfonta lf{};
    std::string path;
    // Owned by the font. It carries its pixel size and transform as state: setup leaves the
    // upright transform on it, and getturned has to put that back.
    FT_Face face = nullptr;
    int32_t ascent = 0, descent = 0, height = 0, avecharwidth = 0;
    bool synthbold = false, synthitalic = false, antialias = true;
    int32_t underlinepos = 0, underlinethick = 1;  // pixels below the baseline, thickness
    int32_t strikepos = 0, strikethick = 1;        // pixels above the baseline
    // Filled on first use and kept as long as the font. References to entries stay valid while
    // others are added, which the drawing code relies on.
    std::unordered_map<char32_t, glyph> cache;
    // Text whose baseline is turned by the record's escapement: the angle,
    // and the characters rendered turned (their advances stay those of the
    // upright characters, laid along the baseline).
    bool rotated = false;
    double cosine = 1, sine = 0;
    // In 16.16 fixed point, where 0x10000 is 1. It is the identity, or the slant when italics are
    // synthesised.
    FT_Matrix upright{0x10000, 0, 0, 0x10000};
    std::unordered_map<char32_t, glyph> turned;

    ~font() {
        if (face) FT_Done_Face(face);
    }

    const glyph& get(char32_t c);
    const glyph& getturned(char32_t c);
};

namespace {

int32_t roundi(double v) { return int32_t(std::lround(v)); }

// Sets the face's pixel sizes and the cell metrics from the record's height
// and width, with the meaning GDI gives them.
void setup(font& f) {
    FT_Face face = f.face;
    const logfonta& lf = f.lf;
    // Font units per em. A face that states none is taken to have 1000, which avoids dividing by
    // zero.
    double upem = face->units_per_EM ? face->units_per_EM : 1000;
    // FreeType gives the descender as a negative number, so it is negated to a depth. These values
    // serve when the OS/2 table is missing or its ascent and descent are both zero.
    double winascent = face->ascender, windescent = -face->descender, avgwidth = upem / 2;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winascent = os2->usWinAscent;
            windescent = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0) avgwidth = os2->xAvgCharWidth;
    }
    // Keeps cellunits above zero for the divisions below.
    if (winascent + windescent <= 0) winascent = upem, windescent = 0;
    double cellunits = winascent + windescent;
    int32_t ppem;
    if (lf.lfHeight < 0) {
        // Character height: the em square in pixels.
        ppem = clampsize(-int64_t(lf.lfHeight));
        // With 1000 units per em, ascent 860 and descent 140, a height of -12 gives 10.32 and
        // 1.68, rounded to 10 and 2.
        f.ascent = roundi(winascent * ppem / upem);
        f.descent = roundi(windescent * ppem / upem);
    } else {
        // Cell height (0: the default cell of 16 pixels).
        int32_t cell = lf.lfHeight > 0 ? clampsize(lf.lfHeight) : 16;
        // With 1000 units per em, ascent 880 and descent 220, a cell of 16 gives 14.5, so an em of
        // 15 pixels; the ascent is 12.8, so 13.
        ppem = clampsize(roundi(cell * upem / cellunits));
        f.ascent = roundi(winascent * cell / cellunits);
        // Taken as the remainder, so that rounding cannot make the cell differ from the height
        // asked for.
        f.descent = cell - f.ascent;
    }
    f.height = f.ascent + f.descent;
    int32_t xppem = ppem;
    if (lf.lfWidth != 0) {
        // Average character width asked for: scale horizontally to reach it.
        double avgpx = avgwidth * ppem / upem;
        // If the average is 8 pixels at an em of 16 and a width of 4 is asked for, the horizontal
        // em becomes 16 * 4 / 8 = 8. The sign of the width is ignored.
        if (avgpx > 0) xppem = clampsize(roundi(ppem * std::abs(double(lf.lfWidth)) / avgpx));
    }
    FT_Set_Pixel_Sizes(face, FT_UInt(xppem), FT_UInt(ppem));
    f.avecharwidth = roundi(avgwidth * xppem / upem);
    double yscale = ppem / upem;
    // FreeType's position is negative below the baseline, so it is negated. At least one pixel
    // keeps the line off the baseline itself.
    f.underlinepos = std::max(1, roundi(-face->underline_position * yscale));
    f.underlinethick = std::max(1, roundi(face->underline_thickness * yscale));
    // Used when the OS/2 table gives no strikeout values: a third of the ascent up, as thick as
    // the underline.
    double strikepos = winascent / 3, strikesize = face->underline_thickness;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->yStrikeoutPosition > 0) strikepos = os2->yStrikeoutPosition;
        if (os2->yStrikeoutSize > 0) strikesize = os2->yStrikeoutSize;
    }
    f.strikepos = std::max(1, roundi(strikepos * yscale));
    f.strikethick = std::max(1, roundi(strikesize * yscale));
    f.antialias = lf.lfQuality != nonantialiased_quality;
    if (f.synthitalic) {
        // The slant of synthesised italics, about 12 degrees.
        f.upright = FT_Matrix{0x10000, 0x3800, 0, 0x10000};
        // Stays set on the face and applies to each glyph loaded later.
        FT_Set_Transform(face, &f.upright, nullptr);
    }
    // The escapement is the baseline's angle in tenths of a degree,
    // counter-clockwise; the characters turn with it (the orientation field
    // is not consulted, as in GDI's compatible graphics mode).
    int32_t tenths = lf.lfEscapement % 3600;
    if (tenths != 0) {
        // 1800 tenths make half a turn. The remainder above keeps its sign, so a negative
        // escapement turns clockwise.
        double a = tenths * (3.14159265358979323846 / 1800.0);
        f.rotated = true;
        f.cosine = std::cos(a);
        f.sine = std::sin(a);
        if (tenths % 900 == 0) {
            // Exact quarter turns, so that upright pixels map onto pixels.
            f.cosine = std::round(f.cosine);
            f.sine = std::round(f.sine);
        }
    }
}

// Tries the candidate files in order and takes the first that opens and has outlines, or returns
// null. The caller holds the lock and owns the result.
font* makefont(const logfonta& lf) {
    FT_Library lib = library();
    if (!lib) return nullptr;
    for (const fontchoice& c : findfontfiles(lf)) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib, c.path.c_str(), c.index, &face) != 0) continue;
        // A face with bitmaps only cannot be set to the arbitrary sizes setup computes.
        if (!(face->face_flags & FT_FACE_FLAG_SCALABLE)) {
            FT_Done_Face(face);
            continue;
        }
        // From here on, character codes given to the face are Unicode, which matches what
        // cp932decode delivers.
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        auto f = std::make_unique<font>();
        f->lf = lf;
        f->path = c.path;
        f->face = face;
        // Boldness is synthesised only if the record wants it and neither the file lookup nor the
        // face says it is bold already; otherwise strokes would be thickened twice.
        f->synthbold = lf.lfWeight >= fw_semibold && !c.realbold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
        f->synthitalic = lf.lfItalic && !c.realitalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
        setup(*f);
        return f.release();
    }
    return nullptr;
}

}  // namespace

namespace {

// Loads and renders one character with the face's current transform.
glyph render(FT_Face face, char32_t c, bool antialias, bool synthbold) {
    // If the glyph cannot be loaded, this stays empty and nothing is drawn for the character.
    glyph g;
    // A character the face lacks gives index 0, which is drawn as the font's own missing-glyph
    // shape.
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
    FT_Int32 flags = antialias ? FT_LOAD_TARGET_NORMAL : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
    // Bitmaps embedded in the font are refused, so that the outline is rendered and the transform
    // takes effect.
    if (FT_Load_Glyph(face, index, flags | FT_LOAD_NO_BITMAP) == 0) {
        FT_GlyphSlot slot = face->glyph;
        // Advances are in 64ths of a pixel; adding 32 rounds to the nearest: 480, or 7.5 pixels,
        // gives 512 >> 6 = 8.
        g.advance = int32_t((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = int32_t(bm.width);
            g.rows = int32_t(bm.rows);
            g.coverage.assign(size_t(g.width) * size_t(g.rows), 0);
            for (int32_t y = 0; y < g.rows; y++) {
                // FreeType's rows may be padded or bit-packed, so they are stepped by its own
                // pitch while the copy is tight.
                const uint8_t* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
                uint8_t* dst = g.coverage.data() + size_t(y) * size_t(g.width);
                for (int32_t x = 0; x < g.width; x++) {
                    // Monochrome rows hold eight pixels a byte, leftmost in the highest bit: pixel
                    // 10 is mask 0x20 of byte 1. They become 0 or 255 so that drawing needs only
                    // one form.
                    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                    else dst[x] = src[x];
                }
            }
        }
    }
    if (synthbold) {
        // As GDI makes a bold face it lacks: the glyph drawn twice, one pixel
        // apart, and the advance one pixel wider.
        g.advance += 1;
        if (g.width > 0) {
            std::vector<uint8_t> wide(size_t(g.width + 1) * size_t(g.rows), 0);
            for (int32_t y = 0; y < g.rows; y++)
                for (int32_t x = 0; x <= g.width; x++) {
                    // Each pixel takes the stronger of itself and its left neighbour, so the row
                    // 255, 0 becomes 255, 255, 0. The maximum cannot exceed 255, as a sum could.
                    uint8_t a = x < g.width ? g.coverage[size_t(y) * g.width + x] : 0;
                    uint8_t b = x > 0 ? g.coverage[size_t(y) * g.width + x - 1] : 0;
                    wide[size_t(y) * (g.width + 1) + x] = std::max(a, b);
                }
            g.width += 1;
            g.coverage = std::move(wide);
        }
    }
    return g;
}

// Converts to 16.16 fixed point, the form FT_Matrix holds.
FT_Fixed fixed(double v) { return FT_Fixed(std::lround(v * 65536.0)); }

}  // namespace

// Renders on first use with whatever transform the face carries, which must be the upright one.
const glyph& font::get(char32_t c) {
    auto it = cache.find(c);
    if (it != cache.end()) return it->second;
    return cache.emplace(c, render(face, c, antialias, synthbold)).first->second;
}

const glyph& font::getturned(char32_t c) {
    auto it = turned.find(c);
    if (it != turned.end()) return it->second;
    // The turn after the upright transform (the italic slant, if any); y
    // points up in the face's space, so counter-clockwise stays so on screen.
    FT_Matrix turn{fixed(cosine), fixed(-sine), fixed(sine), fixed(cosine)};
    FT_Matrix m = upright;
    // The product is stored in m and applies the slant first, then the turn.
    FT_Matrix_Multiply(&turn, &m);
    FT_Set_Transform(face, &m, nullptr);
    // Bold is left out here because render would thicken along the screen's horizontal rather than
    // along the turned baseline.
    glyph g = render(face, c, antialias, false);
    // Put back at once, since get() renders with the same face.
    FT_Set_Transform(face, &upright, nullptr);
    if (synthbold && g.width > 0) {
        // The double stroke one pixel along the turned baseline.
        int32_t dx = int32_t(std::lround(cosine)), dy = int32_t(std::lround(-sine));
        int32_t w = g.width + std::abs(dx), h = g.rows + std::abs(dy);
        std::vector<uint8_t> wide(size_t(w) * size_t(h), 0);
        // Where the second stroke goes left or up, the first is moved by one pixel so that neither
        // is written at a negative position.
        int32_t ox = dx < 0 ? 1 : 0, oy = dy < 0 ? 1 : 0;
        for (int32_t y = 0; y < g.rows; y++)
            for (int32_t x = 0; x < g.width; x++) {
                uint8_t a = g.coverage[size_t(y) * g.width + x];
                uint8_t& p1 = wide[size_t(y + oy) * w + x + ox];
                uint8_t& p2 = wide[size_t(y + oy + dy) * w + x + ox + dx];
                p1 = std::max(p1, a);
                p2 = std::max(p2, a);
            }
        // The bitmap grew to the left or upwards by that pixel, so its origin moves along and the
        // first stroke stays in place.
        g.left -= ox;
        g.top += oy;
        g.width = w;
        g.rows = h;
        g.coverage = std::move(wide);
    }
    return turned.emplace(c, std::move(g)).first->second;
}

// ---------------------------------------------------------------- records

int readlogfont(std::span<const uint8_t> b, logfonta& out) {
    // Fields are read in the record's order, which must match writelogfont. Success is checked
    // once at the end, and out stays untouched if the data was too short.
    ByteReader in(b);
    logfonta lf;
    in.i32(lf.lfHeight);
    in.i32(lf.lfWidth);
    in.i32(lf.lfEscapement);
    in.i32(lf.lfOrientation);
    in.i32(lf.lfWeight);
    for (uint8_t* field : {&lf.lfItalic, &lf.lfUnderline, &lf.lfStrikeOut, &lf.lfCharSet, &lf.lfOutPrecision,
                           &lf.lfClipPrecision, &lf.lfQuality, &lf.lfPitchAndFamily})
        in.u8(*field);
    // The whole fixed-size name field is copied as raw bytes, including whatever follows its end.
    in.bytes(lf.lfFaceName, sizeof lf.lfFaceName);
    if (!in.ok()) return 0;
    out = lf;
    return 1;
}

std::array<uint8_t, logfontsize> writelogfont(const logfonta& lf) {
    std::string out;
    for (int32_t v : {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight}) puti32(out, v);
    for (uint8_t v : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision,
                      lf.lfQuality, lf.lfPitchAndFamily})
        putu8(out, v);
    out.append(lf.lfFaceName, sizeof lf.lfFaceName);
    std::array<uint8_t, logfontsize> b{};
    // The five 32-bit values, the eight bytes and the full name field must together supply
    // logfontsize bytes, since that many are copied.
    std::memcpy(b.data(), out.data(), b.size());
    return b;
}

// ---------------------------------------------------------------- fonts

font* createfontindirect(const logfonta& lf) {
    std::lock_guard<std::recursive_mutex> g(lock);
    return makefont(lf);
}

font* createfont(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                 uint8_t italic, uint8_t underline, uint8_t strikeout, uint8_t charset, uint8_t outprecision,
                 uint8_t clipprecision, uint8_t quality, uint8_t pitchandfamily, std::string_view face) {
    logfonta lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeout;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = outprecision;
    lf.lfClipPrecision = clipprecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchandfamily;
    // A longer name is cut so that the last byte of the field is left for the terminator.
    std::memcpy(lf.lfFaceName, face.data(), std::min(face.size(), sizeof lf.lfFaceName - 1));
    return createfontindirect(lf);
}

// Null is accepted. The font from defaultfont must not be passed here, because deffont would keep
// pointing at it.
void deletefont(font* f) {
    if (!f) return;
    // Freeing a face changes the shared FreeType library, so it needs the lock like drawing does.
    std::lock_guard<std::recursive_mutex> g(lock);
    delete f;
}

// The font belongs to this module and lasts until gdishutdown. Null means that none could be made.
font* defaultfont() {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!deffont && !deftried) {
        deftried = true;
        logfonta lf;
        // Positive, so this is the height of the whole cell and not of the em square.
        lf.lfHeight = 16;
        lf.lfCharSet = shiftjis_charset;
        deffont = makefont(lf);
    }
    return deffont;
}

void gdishutdown() {
    {
        // The inner block lets go of the lock before fontlookupshutdown is called. Pointers
        // obtained from defaultfont are no longer valid after this.
        std::lock_guard<std::recursive_mutex> g(lock);
        delete deffont;
        deffont = nullptr;
        // Allows a later call to defaultfont to make the font anew.
        deftried = false;
        // Fonts the callers still hold keep their faces; FreeType stays up
        // for them, and is released by the process's end.
    }
    fontlookupshutdown();
}

// Without a font, gives a default record rather than that of the default font.
logfonta getlogfont(const font* f) { return f ? f->lf : logfonta{}; }

std::string fontfile(const font* f) { return f ? f->path : std::string(); }

// ---------------------------------------------------------------- text

namespace {

// Null stands for the default font, so the result can still be null. const is cast away because
// measuring and drawing fill the glyph caches.
font* usable(const font* f) { return f ? const_cast<font*>(f) : defaultfont(); }

// Adds up in 64 bits and stops at INT32_MAX, so a very long text cannot wrap to a negative width.
int32_t extentof(font& f, const std::u32string& text) {
    int64_t w = 0;
    for (char32_t c : text) w += f.get(c).advance;
    return int32_t(std::min<int64_t>(w, INT32_MAX));
}

// Right and bottom are exclusive and the box is clipped to the block, so one that lies outside
// draws nothing. Colours hold red in the lowest byte, while pixels are stored blue first.
void fillbox(const dib24& dib, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t color) {
    x0 = std::max<int64_t>(x0, 0), y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, dib.width), y1 = std::min<int64_t>(y1, dib.height);
    uint8_t r = uint8_t(color), g = uint8_t(color >> 8), b = uint8_t(color >> 16);
    for (int64_t y = y0; y < y1; y++) {
        uint8_t* row = dib.bits + (dib.height - 1 - y) * int64_t(dib.pitch);
        for (int64_t x = x0; x < x1; x++) {
            row[x * 3] = b;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = r;
        }
    }
}

void blend(uint8_t* px, uint8_t b, uint8_t g, uint8_t r, uint32_t a) {
    if (a == 255) {
        px[0] = b, px[1] = g, px[2] = r;
        return;
    }
    // Adding 127 rounds the division: black at coverage 128 over a value of 200 gives (200 * 127 +
    // 127) / 255 = 100.
    auto mix = [a](uint8_t d, uint8_t s) { return uint8_t((s * a + d * (255 - a) + 127) / 255); };
    px[0] = mix(px[0], b);
    px[1] = mix(px[1], g);
    px[2] = mix(px[2], r);
}

// A box of the text's own space (u along the baseline from the reference
// point, v down from it) filled on the turned baseline: every pixel whose
// centre lies inside.
void fillturned(const dib24& dib, const font& f, int64_t x, int64_t y, double u0, double v0, double u1, double v1,
                uint32_t color) {
    // Turns the four corners to find the screen area to visit, then tests each pixel there in the
    // text's own space, which leaves no gaps as plotting turned points would.
    double c = f.cosine, s = f.sine;
    double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
    for (double u : {u0, u1})
        for (double v : {v0, v1}) {
            double px = double(x) + u * c + v * s, py = double(y) - u * s + v * c;
            minx = std::min(minx, px), maxx = std::max(maxx, px);
            miny = std::min(miny, py), maxy = std::max(maxy, py);
        }
    int64_t x0 = std::max<int64_t>(int64_t(std::floor(minx)), 0), x1 = std::min<int64_t>(int64_t(std::ceil(maxx)), dib.width);
    int64_t y0 = std::max<int64_t>(int64_t(std::floor(miny)), 0), y1 = std::min<int64_t>(int64_t(std::ceil(maxy)), dib.height);
    uint8_t r = uint8_t(color), g = uint8_t(color >> 8), b = uint8_t(color >> 16);
    for (int64_t py = y0; py < y1; py++) {
        uint8_t* row = dib.bits + (dib.height - 1 - py) * int64_t(dib.pitch);
        for (int64_t px = x0; px < x1; px++) {
            // Back into the text's space.
            double dx = double(px) + 0.5 - double(x), dy = double(py) + 0.5 - double(y);
            double u = dx * c - dy * s, v = dx * s + dy * c;
            if (u < u0 || u >= u1 || v < v0 || v >= v1) continue;
            row[px * 3] = b;
            row[px * 3 + 1] = g;
            row[px * 3 + 2] = r;
        }
    }
}

// gx and gy are the bitmap's top-left corner, counted from the top of the block. Pixels outside
// the block, or without coverage, are skipped one by one, so a glyph may lie partly outside.
void drawglyph(const dib24& dib, const glyph& gl, int64_t gx, int64_t gy, uint8_t b, uint8_t gr, uint8_t r) {
    for (int32_t row = 0; row < gl.rows; row++) {
        int64_t py = gy + row;
        if (py < 0 || py >= dib.height) continue;
        uint8_t* line = dib.bits + (dib.height - 1 - py) * int64_t(dib.pitch);
        const uint8_t* cov = gl.coverage.data() + size_t(row) * size_t(gl.width);
        for (int32_t col = 0; col < gl.width; col++) {
            int64_t px = gx + col;
            if (px < 0 || px >= dib.width || !cov[col]) continue;
            blend(line + px * 3, b, gr, r, cov[col]);
        }
    }
}

// Text on a turned baseline: the reference point is the top-left corner of
// the turned text cell; each character sits at its upright pen position
// carried along the baseline, rounded to whole pixels.
void textoutturned(const dib24& dib, font& f, int32_t x, int32_t y, const std::u32string& chars, uint32_t textcolor,
                   int bkmode, uint32_t bkcolor) {
    double width = extentof(f, chars);
    // The background goes first, so that it cannot cover the characters.
    if (bkmode == bk_opaque) fillturned(dib, f, x, y, 0, 0, width, f.height, bkcolor);
    uint8_t r = uint8_t(textcolor), gr = uint8_t(textcolor >> 8), b = uint8_t(textcolor >> 16);
    double pen = 0;
    for (char32_t c : chars) {
        const glyph& gl = f.getturned(c);
        // Moves along the baseline by pen and down from the cell's top by the ascent. For a
        // quarter turn at (100, 100) with pen 10 and ascent 13, the character's origin is (113,
        // 90).
        double ox = double(x) + pen * f.cosine + f.ascent * f.sine;
        double oy = double(y) - pen * f.sine + f.ascent * f.cosine;
        drawglyph(dib, gl, std::llround(ox) + gl.left, std::llround(oy) - gl.top, b, gr, r);
        // The pen itself stays unrounded along the baseline, so the rounding of one position does
        // not carry over to the next. The upright advance keeps the length equal to extentof.
        pen += f.get(c).advance;
    }
    if (f.lf.lfUnderline) {
        // Half the thickness is taken off to centre the line on its position.
        double top = f.ascent + f.underlinepos - f.underlinethick / 2;
        fillturned(dib, f, x, y, 0, top, width, top + f.underlinethick, textcolor);
    }
    if (f.lf.lfStrikeOut) {
        double top = f.ascent - f.strikepos;
        fillturned(dib, f, x, y, 0, top, width, top + f.strikethick, textcolor);
    }
}

}  // namespace

int gettextextent(const font* fin, std::string_view text, textsize& out) {
    std::lock_guard<std::recursive_mutex> g(lock);
    font* f = usable(fin);
    if (!f) {
        out = {};
        return 0;
    }
    // The sum of the advances; parts of a glyph reaching beyond its advance are not counted. The
    // height is that of the cell, even for empty text.
    out.cx = extentof(*f, cp932decode(text));
    out.cy = f->height;
    return 1;
}

rect textbox(const font* fin, int32_t x, int32_t y, int32_t width, int32_t height) {
    std::lock_guard<std::recursive_mutex> g(lock);
    const font* f = usable(fin);
    if (!f || !f->rotated) {
        // Summed in 64 bits and clamped, so large sizes do not overflow.
        return rect{x, y, int32_t(std::clamp<int64_t>(int64_t(x) + width, INT32_MIN, INT32_MAX)),
                    int32_t(std::clamp<int64_t>(int64_t(y) + height, INT32_MIN, INT32_MAX))};
    }
    double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
    for (double u : {0.0, double(width)})
        for (double v : {0.0, double(height)}) {
            // The same turn as in fillturned. A box of 50 by 16 at (100, 100) turned by a quarter
            // covers x 100 to 116 and y 50 to 100; with the margin that is 99, 49, 117, 101.
            double px = double(x) + u * f->cosine + v * f->sine, py = double(y) - u * f->sine + v * f->cosine;
            minx = std::min(minx, px), maxx = std::max(maxx, px);
            miny = std::min(miny, py), maxy = std::max(maxy, py);
        }
    // Converting a double outside the range of int32_t is undefined, so it is clamped beforehand.
    auto clampi = [](double v) { return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); };
    // One pixel of margin for the rounding of turned character positions.
    return rect{clampi(std::floor(minx) - 1), clampi(std::floor(miny) - 1), clampi(std::ceil(maxx) + 1),
                clampi(std::ceil(maxy) + 1)};
}

int gettextmetrics(const font* fin, textmetrics& out) {
    std::lock_guard<std::recursive_mutex> g(lock);
    font* f = usable(fin);
    if (!f) {
        // Without a usable font the metrics are cleared, so the caller does not read stale values.
        out = {};
        return 0;
    }
    out.height = f->height;
    out.ascent = f->ascent;
    out.descent = f->descent;
    out.avecharwidth = f->avecharwidth;
    return 1;
}

int textout(const dib24& dib, const font* fin, int32_t x, int32_t y, std::string_view text, uint32_t textcolor,
            int bkmode, uint32_t bkcolor) {
    std::lock_guard<std::recursive_mutex> g(lock);
    font* f = usable(fin);
    // A row must hold three bytes for each pixel; a shorter pitch would let one row's pixels run
    // into the next.
    if (!f || !dib.bits || dib.width <= 0 || dib.height <= 0 || dib.pitch < dib.width * 3) return 0;
    std::u32string chars = cp932decode(text);
    if (f->rotated) {
        textoutturned(dib, *f, x, y, chars, textcolor, bkmode, bkcolor);
        return 1;
    }
    int64_t width = extentof(*f, chars);
    // Covers the full cell height over the text's advance width, and is drawn before the
    // characters.
    if (bkmode == bk_opaque) fillbox(dib, x, y, x + width, int64_t(y) + f->height, bkcolor);
    uint8_t r = uint8_t(textcolor), gr = uint8_t(textcolor >> 8), b = uint8_t(textcolor >> 16);
    // y is the top of the cell, so the baseline lies one ascent below. 64 bits keep positions far
    // outside the block from overflowing.
    int64_t baseline = int64_t(y) + f->ascent;
    int64_t pen = x;
    for (char32_t c : chars) {
        const glyph& gl = f->get(c);
        // left can be negative, so a glyph may start before the pen. top counts upwards from the
        // baseline and is therefore subtracted.
        drawglyph(dib, gl, pen + gl.left, baseline - gl.top, b, gr, r);
        pen += gl.advance;
    }
    if (f->lf.lfUnderline) {
        // With the baseline at 13, a position of 2 and a thickness of 1, the line fills row 15.
        int64_t top = baseline + f->underlinepos - f->underlinethick / 2;
        fillbox(dib, x, top, x + width, top + f->underlinethick, textcolor);
    }
    if (f->lf.lfStrikeOut) {
        int64_t top = baseline - f->strikepos;
        fillbox(dib, x, top, x + width, top + f->strikethick, textcolor);
    }
    // Also returned when the text is empty or lies wholly outside the block.
    return 1;
}

}  // namespace plat
