// Fuzz entry for FNT font files: any bytes go through the record reader, and
// any record that reads becomes a font that measures and draws a little text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "jz3/font.h"
#include "platform/gdi.h"
#include "platform/init.h"

namespace {
// The text services keep their font configuration until the layer shuts
// down; shutting it down at exit lets the leak checker see only real leaks.
struct LayerShutdown {
    ~LayerShutdown() { plat::shutdown(); }
} layershutdown;

// Fonts are set up once per process: every record's face is given the one
// installed file under a face name of its own, so that an input spends its
// time in the reader and in the font's metrics and drawing rather than in a
// font-configuration lookup.  One input in lookupevery still looks its own
// face up, so that face names keep being tried.
constexpr const char* fontfile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* fuzzface = "fuzzface";
constexpr unsigned lookupevery = 64;
constexpr int32_t maxglyph = 48;  // pixels, either sign

struct FontSetup {
    FontSetup() {
        plat::setfontfile(fuzzface, fontfile);
        plat::setfallbackfontfile(fontfile);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FontSetup setup;
    static unsigned inputs = 0;
    plat::logfonta lf;
    if (!jz3readfnt(data, size, lf)) return 0;
    if (++inputs % lookupevery != 0) {
        std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
        std::memcpy(lf.lfFaceName, fuzzface, std::strlen(fuzzface));
    }
    // The record has been read; the glyphs are held to sizes that fit the
    // small canvas, so an input's time goes to the reader and the font's
    // handling rather than to rasterising glyphs thousands of pixels tall.
    lf.lfHeight = std::clamp(lf.lfHeight, -maxglyph, maxglyph);
    lf.lfWidth = std::clamp(lf.lfWidth, -maxglyph, maxglyph);
    jz3Font f;
    f.logfont = lf;
    if (!f.create()) return 0;
    plat::textsize ext;
    plat::gettextextent(f.hfont, "Ag\x93\xfa", ext);
    std::vector<uint8_t> bits(size_t(plat::dibpitch(64)) * 32);
    plat::dib24 dib{bits.data(), 64, 32, plat::dibpitch(64)};
    plat::textout(dib, f.hfont, 2, 2, "Ag\x93\xfa", plat::rgb(255, 255, 255));
    return 0;
}
