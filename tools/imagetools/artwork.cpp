// Artwork descriptions: a few drawing commands that the tool turns into
// image files, and small file helpers.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include "imagetools/imagetools.h"

namespace tqimg {
namespace {

// Fills a rectangle in either or both planes after clipping it to the w by h area. A box at x = -2
// with width 5 becomes columns 0 to 2, and one wholly outside, or with a negative size, draws
// nothing because the loops never start. A null plane is skipped. Each plane passed must already
// hold w * h entries, since the index is row * w + column with no further check.
void box(std::vector<uint32_t>* rgbplane, std::vector<uint8_t>* aplane, int w, int h, long x, long y, long bw,
         long bh, uint32_t value) {
    const long left = std::max(x, 0L), top = std::max(y, 0L);
    const long right = std::min(x + bw, long(w)), bottom = std::min(y + bh, long(h));
    for (long yy = top; yy < bottom; ++yy)
        for (long xx = left; xx < right; ++xx) {
            size_t at = size_t(yy) * size_t(w) + size_t(xx);
            if (rgbplane) (*rgbplane)[at] = value;
            if (aplane) (*aplane)[at] = uint8_t(value);
        }
}

}  // namespace

bool parseartwork(std::string_view text, artwork& out, std::string& error) {
    // Results of an earlier call are dropped first. On failure the commands before the bad line
    // have already been applied to out.
    out = artwork{};
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    auto channel = [](long v) { return v >= 0 && v <= 255; };
    while (std::getline(in, line)) {
        ++number;
        // The comment is cut before the words are split, so a line holding only a comment yields
        // no command and is skipped, though it still counts in the line number.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string cmd;
        if (!(words >> cmd)) continue;
        std::vector<long> a;
        long v;
        while (words >> v) a.push_back(v);
        // The reading loop ends at the first word that is no number. Stopping before the end of
        // the line, as at the x in "fill 1 2 x", is therefore an error.
        if (!words.eof()) return fail("a number was expected");
        auto want = [&](size_t n) { return a.size() == n; };
        // A width of 0 stands for "no size yet", which works because size accepts nothing below 1.
        // The drawing commands can thus rely on allocated planes.
        if (cmd != "size" && out.width == 0) return fail("the first command must be size");
        if (cmd == "size") {
            if (!want(2) || a[0] < 1 || a[1] < 1 || a[0] > 65535 || a[1] > 65535) return fail("size W H, 1 to 65535");
            out.width = int(a[0]);
            out.height = int(a[1]);
            out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
            out.alphawidth = out.width;
            out.alphaheight = out.height;
            // The alpha plane starts opaque at the canvas size but stays switched off until one of
            // the alpha commands sets hasalpha.
            out.alpha.assign(out.pixels.size(), 31);
        } else if (cmd == "fill") {
            if (!want(3) || !channel(a[0]) || !channel(a[1]) || !channel(a[2])) return fail("fill R G B, 0 to 255");
            box(&out.pixels, nullptr, out.width, out.height, 0, 0, out.width, out.height,
                rgb(uint8_t(a[0]), uint8_t(a[1]), uint8_t(a[2])));
        } else if (cmd == "rect") {
            // Only the argument count and colours are checked; position and size may lie outside
            // the canvas, since box clips them.
            if (!want(7) || !channel(a[4]) || !channel(a[5]) || !channel(a[6])) return fail("rect X Y W H R G B");
            box(&out.pixels, nullptr, out.width, out.height, a[0], a[1], a[2], a[3],
                rgb(uint8_t(a[4]), uint8_t(a[5]), uint8_t(a[6])));
        } else if (cmd == "alphasize") {
            if (!want(2) || a[0] < 0 || a[1] < 0 || a[0] > 65535 || a[1] > 65535) return fail("alphasize W H");
            out.alphawidth = int(a[0]);
            out.alphaheight = int(a[1]);
            // The old plane is replaced, so alpha drawing done before this command is lost. A side
            // of 0 is accepted and gives an empty plane.
            out.alpha.assign(size_t(out.alphawidth) * size_t(out.alphaheight), 31);
            out.hasalpha = true;
        } else if (cmd == "alpha") {
            if (!want(1) || a[0] < 0 || a[0] > 31) return fail("alpha A, 0 to 31");
            box(nullptr, &out.alpha, out.alphawidth, out.alphaheight, 0, 0, out.alphawidth, out.alphaheight,
                uint32_t(a[0]));
            out.hasalpha = true;
        } else if (cmd == "alpharect") {
            if (!want(5) || a[4] < 0 || a[4] > 31) return fail("alpharect X Y W H A, A 0 to 31");
            box(nullptr, &out.alpha, out.alphawidth, out.alphaheight, a[0], a[1], a[2], a[3], uint32_t(a[4]));
            out.hasalpha = true;
        } else {
            return fail("unknown command " + cmd);
        }
    }
    if (out.width == 0) {
        number = std::max(number, 1);
        return fail("no size given");
    }
    return true;
}

// Splits each pixel into three planes and drops the low 3 bits of every channel, so 255 becomes 31
// and 7 becomes 0. Row order is unchanged. Without alpha, the alpha fields keep their empty
// defaults.
cmpsource tocmp(const artwork& art) {
    cmpsource c;
    c.width = art.width;
    c.height = art.height;
    for (uint32_t p : art.pixels) {
        c.red.push_back(uint8_t((p >> 16 & 255) >> 3));
        c.green.push_back(uint8_t((p >> 8 & 255) >> 3));
        c.blue.push_back(uint8_t((p & 255) >> 3));
    }
    c.hasalpha = art.hasalpha;
    if (art.hasalpha) {
        c.alphawidth = art.alphawidth;
        c.alphaheight = art.alphaheight;
        c.alpha = art.alpha;
    }
    return c;
}

// Replaces out with the whole file. If the file can't be opened, out is left as it was.
bool readfile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

bool writefile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    if (!o) return false;
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes buffered bytes, so a failure at that point still shows in the stream state
    // tested next.
    o.close();
    return bool(o);
}

}  // namespace tqimg
