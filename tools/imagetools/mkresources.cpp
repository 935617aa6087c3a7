// Draws the program's own artwork and writes it as a C++ source that
// registers it at start-up: the maker's logo, an entry's frame and its
// highlighted form, the default banner, and the program's icon.
//
//   mkresources OUT.cpp [FOLDER]
//
// With FOLDER the images are also written there as .bmp and .ico files, to
// look at.  Bitmaps are stored as packed bitmaps (header, colour table,
// bottom-up rows), the form of bitmap resources; the icon as an .ico file
// with a 32 x 32 and a 16 x 16 image.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imagetools/imagetools.h"

namespace {

using tqimg::put16;
using tqimg::put32;

struct rgb {
    uint8_t r, g, b;
};

// A palette image: indexes, row 0 at the top.
struct indexed {
    int width = 0;
    int height = 0;
    int bits = 8;
    std::vector<rgb> palette;
    std::vector<uint8_t> pixels;

    indexed(int w, int h, int b, std::vector<rgb> pal) : width(w), height(h), bits(b), palette(std::move(pal)) {
        pixels.assign(size_t(w) * size_t(h), 0);
    }
    void set(int x, int y, uint8_t i) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = i;
    }
    void box(int x, int y, int w, int h, uint8_t i) {
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) set(xx, yy, i);
    }
    void frame(int x, int y, int w, int h, uint8_t i) {
        box(x, y, w, 1, i);
        box(x, y + h - 1, w, 1, i);
        box(x, y, 1, h, i);
        box(x + w - 1, y, 1, h, i);
    }
};

// The image as a bitmap of the library's writer: a packed bitmap (the form
// of bitmap resources) or, with its file header, a .bmp file.
std::vector<uint8_t> tobmp(const indexed& im, bool file) {
    tqimg::bmpsource b;
    b.width = im.width;
    b.height = im.height;
    b.bitcount = im.bits;
    for (const rgb& c : im.palette) b.palette.push_back(tqimg::rgb(c.r, c.g, c.b));
    b.clrused = uint32_t(im.palette.size());
    b.pixels.assign(im.pixels.begin(), im.pixels.end());
    b.fileheader = file;
    return tqimg::writebmp(b);
}

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// ---- the maker's logo: a sun setting into two hills, over a short bar ------

std::vector<rgb> logopalette() {
    std::vector<rgb> p(256, rgb{255, 255, 255});
    // 1..64: the sky disc, from deep blue at the top to warm orange below.
    for (int i = 0; i < 64; ++i) {
        double t = i / 63.0;
        p[size_t(1 + i)] = rgb{uint8_t(30 + t * (250 - 30)), uint8_t(60 + t * (150 - 60)), uint8_t(160 + t * (70 - 160))};
    }
    // 70..101: the hills, two greens by depth.
    for (int i = 0; i < 32; ++i) {
        double t = i / 31.0;
        p[size_t(70 + i)] = rgb{uint8_t(40 + 40 * t), uint8_t(110 + 60 * t), uint8_t(60 + 30 * t)};
    }
    p[110] = rgb{255, 236, 160};  // the sun
    p[111] = rgb{60, 60, 70};     // the bar
    p[112] = rgb{120, 120, 130};  // the bar's light edge
    p[113] = rgb{230, 120, 50};   // the ring around the disc
    return p;
}

indexed makelogo() {
    indexed im(154, 143, 8, logopalette());
    const double cx = 77, cy = 62, r = 56;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d > r + 2.5) continue;
            if (d > r) {
                im.set(x, y, 113);
                continue;
            }
            // Inside the disc: sky by height, the sun, then the hills.
            double t = clamp01((y - (cy - r)) / (2 * r));
            uint8_t sky = uint8_t(1 + int(t * 63));
            double sx = x + 0.5 - cx, sy = y + 0.5 - (cy + 8);
            bool sun = sx * sx + sy * sy < 20 * 20;
            double hill1 = cy + 18 + 14 * std::cos((x - 40) / 22.0);
            double hill2 = cy + 30 + 10 * std::cos((x - 110) / 18.0);
            uint8_t c = sun ? 110 : sky;
            if (y > hill1) c = uint8_t(70 + int(clamp01((y - hill1) / 40.0) * 15));
            if (y > hill2) c = uint8_t(86 + int(clamp01((y - hill2) / 30.0) * 15));
            im.set(x, y, c);
        }
    // A short bar under the disc, in five blocks, standing for the name.
    for (int i = 0; i < 5; ++i) {
        int bx = 22 + i * 23;
        im.box(bx, 128, 19, 9, 111);
        im.box(bx, 128, 19, 1, 112);
    }
    return im;
}

// ---- an entry's frame and its highlighted form ------------------------------

std::vector<rgb> framepalette(bool lit) {
    std::vector<rgb> p(16, rgb{0, 0, 0});
    p[1] = lit ? rgb{40, 52, 96} : rgb{22, 30, 58};      // panel, top
    p[2] = lit ? rgb{52, 68, 120} : rgb{30, 40, 74};     // panel, bottom
    p[3] = lit ? rgb{250, 210, 90} : rgb{90, 110, 160};  // outer border
    p[4] = lit ? rgb{255, 240, 170} : rgb{140, 160, 210};  // inner highlight
    p[5] = rgb{10, 14, 28};                              // banner well
    p[6] = lit ? rgb{200, 160, 60} : rgb{60, 76, 120};   // well edge
    p[7] = lit ? rgb{70, 90, 150} : rgb{40, 52, 90};     // separator
    return p;
}

indexed makeframe(bool lit) {
    indexed im(640, 80, 4, framepalette(lit));
    for (int y = 0; y < im.height; ++y) im.box(0, y, im.width, 1, y < 40 ? 1 : 2);
    im.frame(0, 0, 640, 80, 3);
    im.frame(1, 1, 638, 78, 3);
    im.frame(3, 3, 634, 74, 4);
    // The well the banner sits in (the banner is drawn at 10, 20).
    im.box(8, 18, 204, 44, 5);
    im.frame(8, 18, 204, 44, 6);
    // A thin line under the title.
    im.box(220, 30, 400, 1, 7);
    return im;
}

// ---- the default banner -----------------------------------------------------

indexed makebanner() {
    std::vector<rgb> p(16, rgb{0, 0, 0});
    p[1] = rgb{70, 76, 96};
    p[2] = rgb{90, 98, 120};
    p[3] = rgb{200, 205, 220};
    p[4] = rgb{140, 150, 175};
    indexed im(200, 40, 4, p);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) im.set(x, y, ((x + y) / 8) % 2 ? 1 : 2);
    im.frame(0, 0, 200, 40, 4);
    // A diamond in the middle.
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            int d = std::abs(x - 100) + std::abs(y - 20) * 2;
            if (d < 30) im.set(x, y, d < 24 ? 3 : 4);
        }
    return im;
}

// ---- the icon -----------------------------------------------------------------

// One 32-bit image with its mask: the disc of the logo on a clear ground.
std::vector<uint8_t> iconimage(int size) {
    std::vector<uint8_t> o;
    put32(o, 40);
    put32(o, uint32_t(size));
    put32(o, uint32_t(size * 2));
    put16(o, 1);
    put16(o, 32);
    put32(o, 0);
    put32(o, uint32_t(size * size * 4));
    put32(o, 0);
    put32(o, 0);
    put32(o, 0);
    put32(o, 0);
    const double c = size / 2.0, r = size / 2.0 - 1;
    std::vector<bool> clear(size_t(size) * size_t(size));
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            double dx = x + 0.5 - c, dy = y + 0.5 - c;
            double d = std::sqrt(dx * dx + dy * dy);
            uint8_t R = 0, G = 0, B = 0, A = 0;
            if (d <= r) {
                double t = clamp01((y + 0.5) / size);
                R = uint8_t(30 + t * 220);
                G = uint8_t(60 + t * 90);
                B = uint8_t(160 - t * 90);
                double hill = c + size * 0.15 + size * 0.12 * std::cos((x - size * 0.3) / (size * 0.18));
                if (y > hill) {
                    R = 50;
                    G = 140;
                    B = 70;
                }
                A = 255;
            }
            clear[size_t(y) * size_t(size) + size_t(x)] = A == 0;
            o.push_back(B);
            o.push_back(G);
            o.push_back(R);
            o.push_back(A);
        }
    const int maskrow = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(size_t(maskrow), 0);
        for (int x = 0; x < size; ++x)
            if (clear[size_t(y) * size_t(size) + size_t(x)]) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        o.insert(o.end(), row.begin(), row.end());
    }
    return o;
}

std::vector<uint8_t> makeicon() {
    std::vector<std::vector<uint8_t>> images{iconimage(32), iconimage(16)};
    const int sizes[] = {32, 16};
    std::vector<uint8_t> o;
    put16(o, 0);
    put16(o, 1);
    put16(o, uint16_t(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        o.push_back(uint8_t(sizes[i]));
        o.push_back(uint8_t(sizes[i]));
        o.push_back(0);
        o.push_back(0);
        put16(o, 1);
        put16(o, 32);
        put32(o, uint32_t(images[i].size()));
        put32(o, offset);
        offset += uint32_t(images[i].size());
    }
    for (auto& im : images) o.insert(o.end(), im.begin(), im.end());
    return o;
}

// ---- output -------------------------------------------------------------------

void array(std::string& out, const char* name, const std::vector<uint8_t>& bytes) {
    out += "const uint8_t ";
    out += name;
    out += "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out += "\n   ";
        out += ' ';
        out += std::to_string(bytes[i]);
        out += ',';
    }
    out += "\n};\n";
}

bool write(const std::string& path, const std::string& text) {
    return tqimg::writefile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkresources OUT.cpp [FOLDER]\n");
        return 2;
    }
    indexed logo = makelogo(), frame = makeframe(false), frame2 = makeframe(true), banner = makebanner();
    std::vector<uint8_t> dlogo = tobmp(logo, false), dframe = tobmp(frame, false), dframe2 = tobmp(frame2, false),
                         dbanner = tobmp(banner, false), icon = makeicon();

    std::string out =
        "// Generated by tools/imagetools/mkresources.cpp: the program's bitmap\n"
        "// resources and icon.  Do not edit.\n"
        "#include <cstdint>\n"
        "#include \"host/hostapp.h\"\n"
        "#include \"platform/resources.h\"\n\n"
        "namespace {\n";
    array(out, "logo", dlogo);
    array(out, "frame", dframe);
    array(out, "frame2", dframe2);
    array(out, "banner", dbanner);
    array(out, "icon", icon);
    out +=
        "}  // namespace\n\n"
        "void registerhostresources() {\n"
        "    plat::registerresource(plat::rt_bitmap, \"IDB_BLNLOGO\", logo);\n"
        "    plat::registerresource(plat::rt_bitmap, \"IDB_FRAME\", frame);\n"
        "    plat::registerresource(plat::rt_bitmap, \"IDB_FRAME2\", frame2);\n"
        "    plat::registerresource(plat::rt_bitmap, \"IDB_BANNER\", banner);\n"
        "    plat::registerresource(plat::rt_icon, hosticonid, icon);\n"
        "}\n";
    if (!write(argv[1], out)) {
        std::fprintf(stderr, "mkresources: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc > 2) {
        std::string dir = argv[2];
        bool ok = tqimg::writefile(dir + "/logo.bmp", tobmp(logo, true)) &&
                  tqimg::writefile(dir + "/frame.bmp", tobmp(frame, true)) &&
                  tqimg::writefile(dir + "/frame2.bmp", tobmp(frame2, true)) &&
                  tqimg::writefile(dir + "/banner.bmp", tobmp(banner, true)) && tqimg::writefile(dir + "/icon.ico", icon);
        if (!ok) {
            std::fprintf(stderr, "mkresources: cannot write into %s\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
