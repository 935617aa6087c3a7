// A fixture game folder for the mini-game's tests and benchmarks: every
// picture, brush, animation file and font the mini-game loads, written under
// "apps\雲雀草\" of a folder, in small sizes except where the game's
// geometry needs the real ones (the stage pictures, the brushes).  Sounds
// and music are left out: the game runs silent without them.
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gameart.h"
#include "imagetools/imagetools.h"
#include "platform/files.h"

namespace gamefiles {

struct rgb5 {
    uint8_t r, g, b;
};

// The brush of a blast of diameter d: a disc of that diameter around the
// blast centre (128, 157) of a 256 x 288 frame.
inline bool inbrush(int d, int x, int y) {
    double dx = x + 0.5 - 128, dy = y + 0.5 - 157;
    return dx * dx + dy * dy < (d / 2.0) * (d / 2.0);
}

// The first picture of stage 1: every pixel different from its neighbours
// and none black, so a copy shows where each pixel came from.
inline rgb5 firstpicture(int x, int y) { return {uint8_t(x % 32), uint8_t(y % 32), uint8_t(1 + (x / 32 + y / 32) % 31)}; }
inline rgb5 lastpicture(int x, int y) { return {uint8_t(31 - x % 32), uint8_t(y % 32), 20}; }

inline std::vector<uint8_t> cmp(int w, int h, const std::function<rgb5(int, int)>& f) {
    tqimg::cmpsource s;
    s.width = w;
    s.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb5 c = f(x, y);
            s.red.push_back(c.r);
            s.green.push_back(c.g);
            s.blue.push_back(c.b);
        }
    return tqimg::writecmp(s);
}
inline std::vector<uint8_t> solid(int w, int h, rgb5 c) {
    return cmp(w, h, [c](int, int) { return c; });
}

// A file of the game folder below root, by its name there (backslashes).
inline void put(const std::filesystem::path& root, const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::string system = gameart::gamefolder + relative;
    std::filesystem::path host = root / plat::hostpath(system);
    std::filesystem::create_directories(host.parent_path());
    tqimg::writefile(host.string(), bytes);
}
inline void puttext(const std::filesystem::path& root, const std::string& relative, const std::string& text) {
    put(root, relative, std::vector<uint8_t>(text.begin(), text.end()));
}

// One picture record (rectangle and duration) of an animation file.
inline std::string picture(int l, int t, int r, int b, int frames) {
    return "0\n0\n" + std::to_string(l) + "\n" + std::to_string(t) + "\n" + std::to_string(r) + "\n" +
           std::to_string(b) + "\n0\n0\n" + std::to_string(frames) + "\n\n";
}
// A continue record naming a file of the game folder.
inline std::string continuewith(const std::string& relative) { return "1\n" + (gameart::gamefolder + relative) + "\n"; }
// An animation of one picture that loops.
inline std::string loop(const std::string& relative, int l, int t, int r, int b, int frames) {
    return picture(l, t, r, b, frames) + continuewith(relative);
}

// The whole folder.  Must run with root as the current directory (paths of
// the system are relative to it).
inline void write(const std::filesystem::path& root) {
    const rgb5 frame{6, 6, 12};
    put(root, "Images\\action\\frame\\framet.cmp", solid(640, 48, frame));
    put(root, "Images\\action\\frame\\frameb.cmp", solid(640, 48, frame));
    put(root, "Images\\action\\frame\\framel.cmp", solid(64, 384, frame));
    put(root, "Images\\action\\frame\\framer.cmp", solid(64, 384, frame));
    for (int d = 32; d <= 256; d += 32)
        put(root, "Images\\action\\BallMask\\mask" + std::to_string(d) + ".cmp", cmp(256, 288, [d](int x, int y) {
                return inbrush(d, x, y) ? rgb5{31, 31, 31} : rgb5{0, 0, 0};
            }));
    for (int s = 1; s <= 4; ++s) {
        std::string n = std::to_string(s);
        put(root, "Images\\action\\hcg\\stg" + n + "_fst.cmp", cmp(640, 480, firstpicture));
        put(root, "Images\\action\\hcg\\stg" + n + "_lst.cmp", cmp(640, 480, lastpicture));
    }
    const std::string soran = "Images\\action\\chars\\soran\\";
    put(root, soran + "soran.cmp", cmp(128, 96, [](int x, int y) { return rgb5{uint8_t(8 + x / 32), 20, uint8_t(8 + y / 48)}; }));
    put(root, soran + "cosoran.cmp", solid(64, 32, {28, 24, 4}));
    put(root, soran + "ora.cmp", solid(64, 64, {4, 8, 16}));
    puttext(root, soran + "ora.txt", loop(soran + "ora.txt", 0, 0, 64, 64, 10));
    const char* walks[] = {"s_f_w", "s_b_w", "s_l_w", "s_r_w", "s_f_d", "s_b_d", "s_l_d", "s_r_d"};
    for (int i = 0; i < 8; ++i) {
        std::string f = soran + walks[i] + ".txt";
        puttext(root, f, loop(f, 32 * (i % 4), 48 * (i / 4), 32 * (i % 4) + 32, 48 * (i / 4) + 48, 10));
    }
    puttext(root, soran + "s_dm.txt", loop(soran + "s_dm.txt", 0, 48, 32, 96, 10));
    puttext(root, soran + "s_yeah.txt", loop(soran + "s_yeah.txt", 32, 48, 64, 96, 10));
    const std::string ball = "Images\\action\\chars\\soranball\\";
    put(root, ball + "soranball.cmp", cmp(128, 32, [](int x, int) { return rgb5{uint8_t(20 + x / 32), 10, 28}; }));
    put(root, ball + "soranball2.cmp", solid(128, 32, {31, 31, 20}));
    for (int l = 1; l <= 4; ++l) {
        std::string f = ball + "sb_" + std::to_string(l) + ".txt";
        puttext(root, f, loop(f, 32 * (l - 1), 0, 32 * l, 32, 10));
    }
    const std::string effect = "Images\\action\\effect\\";
    put(root, effect + "burst.cmp", solid(512, 288, {12, 10, 4}));
    put(root, effect + "burst2.cmp", solid(512, 288, {4, 4, 12}));
    put(root, effect + "hnum.cmp", cmp(250, 47, [](int x, int) { return rgb5{31, uint8_t(x / 25 * 3), 0}; }));
    put(root, effect + "hit.cmp", solid(48, 24, {31, 16, 0}));
    put(root, effect + "fire.cmp", cmp(576, 192, [](int x, int y) { return rgb5{31, uint8_t(x / 96 * 4), uint8_t(y / 96)}; }));
    put(root, "Images\\action\\rnum.cmp", cmp(130, 20, [](int x, int) { return rgb5{31, 31, uint8_t(x / 13)}; }));
    // The enemies: sheets of 48 x 64 cells (128 x 128 for the gopu), every
    // animation one looping cell of its own; their attacks' pictures.
    struct sheet {
        const char* folder;
        const char* image;
        int w, h;
        std::vector<std::string> anims;
    };
    const sheet sheets[] = {
        {"a", "a.cmp", 48, 64, {"a_f_w", "a_r_w", "a_b_w", "a_l_w", "a_dm", "a_f_d", "a_r_d", "a_b_d", "a_l_d",
                               "a_f_t", "a_r_t", "a_b_t", "a_l_t"}},
        {"c", "c.cmp", 48, 64, {"c_f_w", "c_r_w", "c_b_w", "c_l_w", "c_dm", "c_p"}},
        {"b", "b.cmp", 48, 64, {"b_f_w", "b_r_w", "b_b_w", "b_dm", "b_f_a", "b_r_a", "b_b_a", "b_l_a", "b_c", "b_c2",
                               "b_bomb"}},
        {"gopu", "oru.cmp", 128, 128, {"g_f_w", "g_r_w", "g_b_w", "g_l_w", "g_dm", "gaff", "garf", "gabf", "galf",
                                       "gafr", "garr", "gabr", "galr", "gafl", "garl", "gabl", "gall"}},
    };
    for (const sheet& s : sheets) {
        const std::string dir = std::string("Images\\action\\chars\\") + s.folder + "\\";
        const int n = int(s.anims.size());
        put(root, dir + s.image, cmp(s.w * n, s.h, [&s](int x, int) { return rgb5{uint8_t(1 + x / s.w), 12, 24}; }));
        for (int i = 0; i < n; ++i) {
            const std::string f = dir + s.anims[i] + ".txt";
            puttext(root, f, loop(f, s.w * i, 0, s.w * i + s.w, s.h, 10));
        }
    }
    put(root, "Images\\action\\chars\\gopu\\gopu.cmp", solid(128 * 17, 128, {20, 4, 20}));
    put(root, "Images\\action\\chars\\a\\pen.cmp", cmp(64, 32, [](int x, int) { return rgb5{4, uint8_t(8 + x / 32), 30}; }));
    put(root, "Images\\action\\chars\\a\\panda.cmp", solid(32, 32, {28, 28, 28}));
    puttext(root, "Images\\action\\chars\\a\\panda.txt", loop("Images\\action\\chars\\a\\panda.txt", 0, 0, 32, 32, 10));
    put(root, "Images\\action\\chars\\gopu\\razer1.cmp", solid(640, 48, {30, 4, 4}));
    put(root, "Images\\action\\chars\\gopu\\razer2.cmp", solid(48, 480, {30, 4, 4}));
    put(root, "Images\\action\\chars\\gopu\\gopufire.cmp", cmp(256, 32, [](int x, int) { return rgb5{31, uint8_t(x / 32 * 3), 2}; }));
    put(root, "Images\\action\\chars\\gopu\\cri.cmp", solid(96, 48, {16, 28, 31}));
    put(root, "Images\\action\\chars\\gopu\\cribit.cmp", solid(64, 16, {20, 30, 31}));
    std::vector<uint32_t> sparkle(16 * 16, tqimg::rgb(160, 160, 255));
    put(root, "Images\\action\\chars\\b\\mg.bmp", tqimg::writebmp24(16, 16, sparkle));
    tqimg::fntsource font;
    font.height = 16;
    font.weight = 700;
    font.facename = "ＭＳ ゴシック";
    put(root, "font\\sb.fnt", tqimg::writefnt(font));
    put(root, "font\\sb2.fnt", tqimg::writefnt(font));
    // The hi-score screens: the name-entry picture with each glyph square
    // in a colour of its own, the board, the return button, the cursor.
    const std::string rank = "Images\\system\\rank\\";
    put(root, rank + "regrank.cmp", cmp(640, 480, [](int x, int y) {
            const int c = (x - 192) / 38, r = (y - 230) / 38;
            const bool inglyph = x >= 192 && y >= 230 && c < 8 && r < 4 && (x - 192) % 38 < 28 && (y - 230) % 38 < 28;
            return inglyph ? rgb5{uint8_t(c * 4 + 1), uint8_t(r * 8 + 1), 31} : rgb5{2, 2, 6};
        }));
    put(root, rank + "ranking.cmp", solid(640, 480, {2, 6, 2}));
    put(root, rank + "ret.cmp", solid(144, 48, {20, 4, 4}));
    put(root, rank + "regcursor.cmp", solid(32, 32, {31, 31, 0}));
    put(root, "font\\score.fnt", tqimg::writefnt(font));
}

}  // namespace gamefiles
