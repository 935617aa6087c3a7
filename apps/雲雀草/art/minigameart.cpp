// The mini-game's plain data: the field's frame, the mascot's and the ball's
// sheets, the effect labels and digit strips, the two popup fonts and the
// animation files.  The brushes, the ring and fire sheets, the stage
// pictures, the sounds and the music are drawn by minigamedraw.cpp.
#include <string>

#include "gameart.h"

namespace gameart {
namespace {

// Animation files name their continue targets relative to the current
// directory, as the game does.
const char* const folder = "apps\\雲雀草\\";

// One picture record: the cell's rectangle and its frames.
std::string record(int l, int t, int r, int b, int frames) {
    return "0\r\n0\r\n" + std::to_string(l) + "\r\n" + std::to_string(t) + "\r\n" + std::to_string(r) + "\r\n" +
           std::to_string(b) + "\r\n0\r\n0\r\n" + std::to_string(frames) + "\r\n\r\n";
}
// Cells 0 to n - 1 of a row of w x h cells, each shown for frames, looping.
std::string cells(const char* self, int first, int n, int w, int h, int frames) {
    std::string out;
    for (int c = first; c < first + n; ++c) out += record(c * w, 0, c * w + w, h, frames);
    return out + "1\r\n" + folder + self + "\r\n";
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
