// The hi-score screens' plain data: the name-entry picture with its 8 x 4
// grid of glyphs (each glyph a box of its own colour), the board, the return
// button, the cell cursor and the score font.
#include "gameart.h"

namespace gameart {
namespace {

table make() {
    table t{"rank", 11000, {}, {}, {}};
    picture entry{"Images\\system\\rank\\regrank.cmp", 640, 480};
    for (int g = 0; g < 32; ++g) entry.boxes.push_back(box{192 + 38 * (g % 8), 230 + 38 * (g / 8), 28, 28});
    t.pictures.push_back(entry);
    t.pictures.push_back(picture{"Images\\system\\rank\\ranking.cmp", 640, 480});
    t.pictures.push_back(picture{"Images\\system\\rank\\ret.cmp", 144, 48});
    t.pictures.push_back(picture{"Images\\system\\rank\\regcursor.cmp", 32, 32, 1, true});
    t.fonts = {{"font\\score.fnt", 20, 700, "ＭＳ ゴシック"}};
    return t;
}

}  // namespace

const table& ranktable() {
    static const table t = make();
    return t;
}

}  // namespace gameart
