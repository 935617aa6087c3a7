// The mini-game's plain data: the field's frame, the mascot's and the ball's
// sheets, the effect labels and digit strips, the two popup fonts and the
// animation files.  The brushes, the ring and fire sheets, the stage
// pictures, the sounds and the music are drawn by minigamedraw.cpp.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "gameart.h"

namespace gameart {
namespace {

// One picture record: the cell's rectangle and its frames.
std::string record(int l, int t, int r, int b, int frames) {
    return "0\r\n0\r\n" + std::to_string(l) + "\r\n" + std::to_string(t) + "\r\n" + std::to_string(r) + "\r\n" +
           std::to_string(b) + "\r\n0\r\n0\r\n" + std::to_string(frames) + "\r\n\r\n";
}
// Cells 0 to n - 1 of a row of w x h cells, each shown for frames, looping.
std::string cells(const char* self, int first, int n, int w, int h, int frames) {
    std::string out;
    for (int c = first; c < first + n; ++c) out += record(c * w, 0, c * w + w, h, frames);
    return out + "1\r\n" + gamefolder + self + "\r\n";
}

table make() {
    table t{"minigame", 9000, {}, {}, {}};
    auto add = [&](const char* path, int w, int h, int n = 1, bool keyed = false) {
        t.pictures.push_back(picture{path, w, h, n, keyed});
    };
    add("Images\\action\\frame\\framet.cmp", 640, 48);
    add("Images\\action\\frame\\frameb.cmp", 640, 48);
    add("Images\\action\\frame\\framel.cmp", 64, 384);
    add("Images\\action\\frame\\framer.cmp", 64, 384);
    // The mascot: front, back, left and right, two steps each; the dash,
    // hit and cheer cells after them.
    add("Images\\action\\chars\\soran\\soran.cmp", 32, 48, 12, true);
    add("Images\\action\\chars\\soran\\cosoran.cmp", 32, 32, 2, true);
    add("Images\\action\\chars\\soran\\ora.cmp", 64, 64, 2);
    add("Images\\action\\chars\\soranball\\soranball.cmp", 32, 32, 4, true);
    add("Images\\action\\chars\\soranball\\soranball2.cmp", 32, 32, 4, true);
    add("Images\\action\\effect\\hnum.cmp", 25, 47, 10);
    add("Images\\action\\effect\\hit.cmp", 48, 24);
    add("Images\\action\\rnum.cmp", 13, 20, 10);

    static const char* const walks[4][2] = {
        {"Images\\action\\chars\\soran\\s_f_w.txt", "Images\\action\\chars\\soran\\s_f_d.txt"},
        {"Images\\action\\chars\\soran\\s_b_w.txt", "Images\\action\\chars\\soran\\s_b_d.txt"},
        {"Images\\action\\chars\\soran\\s_l_w.txt", "Images\\action\\chars\\soran\\s_l_d.txt"},
        {"Images\\action\\chars\\soran\\s_r_w.txt", "Images\\action\\chars\\soran\\s_r_d.txt"}};
    for (int d = 0; d < 4; ++d) {
        t.texts.push_back({walks[d][0], cells(walks[d][0], 2 * d, 2, 32, 48, 12)});
        t.texts.push_back({walks[d][1], cells(walks[d][1], 2 * d, 2, 32, 48, 5)});
    }
    t.texts.push_back({"Images\\action\\chars\\soran\\s_dm.txt", cells("Images\\action\\chars\\soran\\s_dm.txt", 8, 2, 32, 48, 6)});
    t.texts.push_back(
        {"Images\\action\\chars\\soran\\s_yeah.txt", cells("Images\\action\\chars\\soran\\s_yeah.txt", 10, 2, 32, 48, 10)});
    t.texts.push_back({"Images\\action\\chars\\soran\\ora.txt", cells("Images\\action\\chars\\soran\\ora.txt", 0, 2, 64, 64, 4)});
    static const char* const balls[4] = {
        "Images\\action\\chars\\soranball\\sb_1.txt", "Images\\action\\chars\\soranball\\sb_2.txt",
        "Images\\action\\chars\\soranball\\sb_3.txt", "Images\\action\\chars\\soranball\\sb_4.txt"};
    for (int l = 0; l < 4; ++l) t.texts.push_back({balls[l], cells(balls[l], l, 1, 32, 32, 8)});

    // The enemies: sheets of 48 x 64 cells (the gopu's 128 x 128); each
    // animation loops over cells of its own.
    struct enemyanims {
        const char* folder;
        int w, h;
        std::vector<std::pair<const char*, int>> anims;  // name, cells
    };
    const enemyanims enemies[] = {
        {"a", 48, 64, {{"a_f_w", 2}, {"a_r_w", 2}, {"a_b_w", 2}, {"a_l_w", 2}, {"a_dm", 2}, {"a_f_d", 1}, {"a_r_d", 1},
                       {"a_b_d", 1}, {"a_l_d", 1}, {"a_f_t", 1}, {"a_r_t", 1}, {"a_b_t", 1}, {"a_l_t", 1}}},
        {"c", 48, 64, {{"c_f_w", 2}, {"c_r_w", 2}, {"c_b_w", 2}, {"c_l_w", 2}, {"c_dm", 2}, {"c_p", 2}}},
        // B walks left with C's file, which shows cells 6 and 7 of B's sheet.
        {"b", 48, 64, {{"b_f_w", 2}, {"b_r_w", 2}, {"b_b_w", 2}, {nullptr, 2}, {"b_dm", 2}, {"b_f_a", 1}, {"b_r_a", 1},
                       {"b_b_a", 1}, {"b_l_a", 1}, {"b_c", 2}, {"b_c2", 2}, {"b_bomb", 2}}},
        {"gopu", 128, 128, {{"g_f_w", 2}, {"g_r_w", 2}, {"g_b_w", 2}, {"g_l_w", 2}, {"g_dm", 2}, {"gaff", 1}, {"garf", 1},
                            {"gabf", 1}, {"galf", 1}, {"gafr", 1}, {"garr", 1}, {"gabr", 1}, {"galr", 1}, {"gafl", 1},
                            {"garl", 1}, {"gabl", 1}, {"gall", 1}}},
    };
    static std::deque<std::string> names;  // the table keeps pointers to its paths
    auto keep = [](std::string s) { return names.emplace_back(std::move(s)).c_str(); };
    for (const enemyanims& e : enemies) {
        const std::string dir = std::string("Images\\action\\chars\\") + e.folder + "\\";
        int first = 0;
        for (const auto& [name, n] : e.anims) {
            if (name) {
                const char* path = keep(dir + name + ".txt");
                t.texts.push_back({path, cells(path, first, n, e.w, e.h, 12)});
            }
            first += n;
        }
        const bool gopu = e.w == 128;
        add(keep(dir + (gopu ? "oru.cmp" : std::string(e.folder) + ".cmp")), e.w, e.h, first, true);
        if (gopu) add("Images\\action\\chars\\gopu\\gopu.cmp", e.w, e.h, first, true);
    }
    // Their attacks and toys.
    add("Images\\action\\chars\\a\\pen.cmp", 32, 32, 2, true);
    add("Images\\action\\chars\\a\\panda.cmp", 32, 32, 2, true);
    t.texts.push_back({"Images\\action\\chars\\a\\panda.txt", cells("Images\\action\\chars\\a\\panda.txt", 0, 2, 32, 32, 10)});
    add("Images\\action\\chars\\gopu\\razer1.cmp", 640, 48);
    add("Images\\action\\chars\\gopu\\razer2.cmp", 48, 480);
    add("Images\\action\\chars\\gopu\\gopufire.cmp", 32, 32, 8, true);
    add("Images\\action\\chars\\gopu\\cri.cmp", 48, 48, 2, true);
    add("Images\\action\\chars\\gopu\\cribit.cmp", 16, 16, 4, true);

    t.fonts = {
        {"font\\sb.fnt", 14, 700, "ＭＳ ゴシック"},
        {"font\\sb2.fnt", 16, 700, "ＭＳ ゴシック"},
    };
    return t;
}

}  // namespace

const table& minigametable() {
    static const table t = make();
    return t;
}

}  // namespace gameart
