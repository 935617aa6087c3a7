// Writing a table's files: pictures as CMP images, fonts as FNT records,
// text files as given.
#include "gameart.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "imagetools/imagetools.h"
#include "platform/strings.h"

namespace gameart {
namespace {

// Colour number k as 5-bit channels 4 to 27: distinct for 13824 numbers,
// never black and never the key colour.
uint32_t numbercolour(int k) {
    // The three channels are the base-24 digits of k, lowest in red, each raised by 4. Number 25
    // gives r 5, g 5, b 4, which is 0x282820. From 13824 on the digits repeat, so colour numbers
    // must stay below that to remain distinct.
    const int r = 4 + k % 24, g = 4 + (k / 24) % 24, b = 4 + (k / 576) % 24;
    return tqimg::rgb(uint8_t(r * 8), uint8_t(g * 8), uint8_t(b * 8));
}

// This count is also the step from one picture's colour numbers to the next in firstnumber.
int parts(const picture& p) { return p.cells + static_cast<int>(p.boxes.size()); }

// The colour number of a picture's first part.
int firstnumber(const table& t, const picture* want) {
    // Numbers are handed out in table order, so a picture, cell or box put in early shifts the
    // colours of all that follow.
    int k = t.colourbase;
    for (const picture& p : t.pictures) {
        // The match is by address, so want must point into t.pictures; a copy of the record would
        // give -1.
        if (&p == want) return k;
        k += parts(p);
    }
    return -1;
}

const picture* findpicture(const table& t, std::string_view path) {
    for (const picture& p : t.pictures)
        if (path == p.path) return &p;
    return nullptr;
}

std::filesystem::path hostfile(const std::string& folder, const char* path) {
    // Conversion comes before the slash replacement because the second byte of a two-byte CP932
    // character can itself be 0x5C; replacing first would break such names.
    std::string name = plat::cp932toutf8(path);
    std::replace(name.begin(), name.end(), '\\', '/');
    return std::filesystem::path(folder) / name;
}

bool save(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    // The result in ec is not looked at: without its folder the file does not open, and the stream
    // test below reports that.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

tqimg::artwork draw(const table& t, const picture& p) {
    tqimg::artwork art;
    art.width = p.width * p.cells;
    art.height = p.height;
    art.pixels.assign(size_t(art.width) * art.height, 0);
    const int first = firstnumber(t, &p);
    // Rectangles are clipped to the picture, so a box reaching past an edge is cut off instead of
    // writing outside pixels.
    auto fill = [&](int x0, int y0, int w, int h, uint32_t c) {
        for (int y = std::max(y0, 0); y < std::min(y0 + h, art.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, art.width); ++x) art.pixels[size_t(y) * art.width + x] = c;
    };
    for (int c = 0; c < p.cells; ++c) {
        const int x0 = c * p.width;
        if (p.keyed) {
            // The key colour fills the whole cell first and the inner fill leaves one pixel of it
            // on each side: a 32 x 48 cell keeps 30 x 46 of its own colour.
            fill(x0, 0, p.width, p.height, keycolour);
            fill(x0 + 1, 1, p.width - 2, p.height - 2, numbercolour(first + c));
        } else {
            fill(x0, 0, p.width, p.height, numbercolour(first + c));
        }
    }
    // Boxes go on after the cells, placed from the corner of the whole picture; where two overlap,
    // the later one shows.
    for (size_t b = 0; b < p.boxes.size(); ++b)
        fill(p.boxes[b].x, p.boxes[b].y, p.boxes[b].w, p.boxes[b].h, numbercolour(first + p.cells + int(b)));
    return art;
}

}  // namespace

uint32_t colour(const table& t, std::string_view path, int part) {
    const picture* p = findpicture(t, path);
    if (!p || part < 0 || part >= parts(*p)) return 0;
    return numbercolour(firstnumber(t, p) + part);
}

uint16_t pixel(const table& t, std::string_view path, int part) {
    const uint32_t c = colour(t, path, part);
    // Each channel's top five bits are taken; green goes to bit 6, leaving the lowest of its six
    // bits 0. 0x282820 becomes 0x2944.
    return uint16_t(((c >> 19) & 31) << 11 | ((c >> 11) & 31) << 6 | ((c >> 3) & 31));
}

bool write(const table& t, const std::string& folder, std::string& error) {
    for (const picture& p : t.pictures) {
        std::vector<uint8_t> bytes = tqimg::writecmp(tqimg::tocmp(draw(t, p)));
        if (bytes.empty()) {
            error = std::string("cannot encode ") + p.path;
            return false;
        }
        // The first failure ends the run and leaves the files already written in place.
        if (!save(hostfile(folder, p.path), bytes, error)) return false;
    }
    for (const fontfile& f : t.fonts) {
        tqimg::fntsource src;
        src.height = f.height;
        src.weight = f.weight;
        src.charset = 128;   // Shift-JIS
        src.quality = 3;     // no antialiasing: text pixels are the text colour
        src.facename = f.face;
        if (!save(hostfile(folder, f.path), tqimg::writefnt(src), error)) return false;
    }
    for (const textfile& f : t.texts)
        if (!save(hostfile(folder, f.path), std::vector<uint8_t>(f.text.begin(), f.text.end()), error)) return false;
    return true;
}

const table* findtable(std::string_view name) {
    for (const table* t : tables())
        if (name == t->name) return t;
    return nullptr;
}

}  // namespace gameart
