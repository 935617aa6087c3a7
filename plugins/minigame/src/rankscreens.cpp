// The pieces the name entry and the board share: their input, the return
// button, the glyph sprites, the score texts and the cursor moves.
#include "minigame/rankscreens.h"

#include <cstdio>

#include "engine/process.h"
#include "jz3/app.h"
#include "jz3/sprite.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "platform/window.h"

namespace rankscreen {
namespace {

// The name-entry screen shows this same picture as its background; each glyph sprite loads it
// whole, and drawglyph renders just one glyph's part of it.
const char* const glyphpicture = "Images\\system\\rank\\regrank.cmp";

const jz3InputState& input() {
    // Static, so the returned reference stays valid when there is no process or input; everything
    // then reads as not pressed.
    static const jz3InputState none{};
    return currentprocess && currentprocess->input ? *currentprocess->input : none;
}

bool pressed(jz3ButtonState s) { return s == BUTTON_PRESSED; }
bool keypressed(int code) { return pressed(registeredkey(code)); }

// DirectInput key codes.
enum : int { dik_escape = 1, dik_return = 28, dik_space = 57, dik_up = 200, dik_left = 203, dik_right = 205,
             dik_down = 208 };

}  // namespace

bool confirmed() {
    const jz3InputState& in = input();
    return pressed(in.lbutton) || keypressed(dik_space) || keypressed(dik_return) || pressed(in.joybutton[0]);
}

bool cancelled() {
    const jz3InputState& in = input();
    return pressed(in.rbutton) || keypressed(dik_escape) || pressed(in.joybutton[1]);
}

arrows arrowspressed() {
    const jz3InputState& in = input();
    return arrows{keypressed(dik_left) || pressed(in.joyleft), keypressed(dik_right) || pressed(in.joyright),
                  keypressed(dik_up) || pressed(in.joyup), keypressed(dik_down) || pressed(in.joydown)};
}

plat::point mouse() {
    const jz3InputState& in = input();
    return plat::point{in.mousex, in.mousey};
}

// The caller owns the sprite and must delete it. The relative path is resolved through dataPath.
jz3Sprite* loadsprite(const char* relative, int colorkey, float x, float y) {
    auto* s = new jz3Sprite;
    s->load(dataPath(relative).c_str(), colorkey, 1);
    s->setposition(x, y);
    return s;
}

// Loads only the slots that are still null, so nameEntry can call it on each tick at little cost.
void makeglyphsprites() {
    for (HiScoreRecord& r : hiscores.records)
        for (jz3Sprite*& s : r.glyphsprites)
            if (!s) s = loadsprite(glyphpicture, 0, 0, 0);
}

int drawglyph(const HiScoreRecord& r, int place, float x, float y, int front) {
    const int32_t glyph = r.glyphs[place];
    jz3Sprite* s = r.glyphsprites[place];
    // A place with no drawable glyph is not an error: it returns 1, because renderNameEntry stops
    // drawing on 0.
    if (glyph < 0 || glyph >= glyphkinds || !s) return 1;
    s->setposition(x, y);
    const plat::rect source = glyphsource(glyph);
    return s->render(&source, front);
}

jz3Sprite* scoretext(int32_t score, int right, float y) {
    auto* s = new jz3Sprite;
    s->create("ランキングスコア", 160, 24, 1, 0);
    s->settextcolor(11, 0, 67);
    s->setfont(dataPath("font\\score.fnt").c_str());
    char text[16];
    std::snprintf(text, sizeof text, "%d", score);
    plat::textsize size{};
    // Colour and font are set before the text is drawn, and size receives its width. The sprite is
    // then placed so that the text ends at right: 48 pixels wide with right 364 puts it at x 316.
    s->textout(0, 0, text, 0, &size);
    s->setposition(float(right - size.cx), y);
    return s;
}

}  // namespace rankscreen

// ---------------------------------------------------------------------------
// The game object's parts of both screens

void CDash::loadScreen(const char* picture) {
    // With a null picture the object still gets its sprite, just without an image; openNameEntry
    // relies on this when the score earns no place.
    ensuresprite();
    if (picture) sprite->load(dataPath(picture).c_str(), 0, 1);
}

void CDash::openReturnButton() {
    delete retbutton;
    retbutton = rankscreen::loadsprite("Images\\system\\rank\\ret.cmp", 0, 68, 419);
    rethover = 0;
}

void CDash::hoverReturnButton() {
    const plat::point m = rankscreen::mouse();
    rethover = retbutton && retbutton->hittest(m.x, m.y) ? 1 : 0;
}

// Returns 0 only when a render fails. The button is drawn only while the mouse is over it.
int CDash::renderScreen(int front) {
    if (sprite && !sprite->render(nullptr, front)) return 0;
    if (!retbutton) return 1;
    if (!rethover) {
        retbutton->clear(1);
        return 1;
    }
    return retbutton->render(nullptr, front);
}

// Moves the real mouse cursor, so the hit tests that follow find the new cell. From cell 10, step
// 8 gives 18, column 2 and row 2, so the point is (293, 331), inside that cell's square. Leaving
// the grid, or stepping sideways past a row's end as from 7 to 8, goes to (140, 448), below and
// right of the return button's corner.
void CDash::moveCursor(int from, int step) {
    const int to = from + step;
    plat::point p;
    if (to < 0 || to > 31 || (from % 8 == 0 && step == -1) || (to % 8 == 0 && step == 1)) p = plat::point{140, 448};
    else p = plat::point{217 + 38 * (to % 8), 255 + 38 * (to / 8)};
    Process* process = currentprocess;
    plat::hwnd window = process && process->app ? static_cast<jz3Window*>(process->app)->hwnd : nullptr;
    // The point is in window coordinates, while setcursorpos takes screen coordinates.
    plat::clienttoscreen(window, &p);
    plat::setcursorpos(p.x, p.y);
}

void CDash::freeScreens() {
    // Takes the pointer by reference and nulls it, so calling freeScreens twice deletes nothing
    // twice.
    auto drop = [](jz3Sprite*& s) {
        delete s;
        s = nullptr;
    };
    drop(retbutton);
    drop(cursor);
    drop(entryscore);
    for (jz3Sprite*& s : boardscores) drop(s);
    nameentry = board = rethover = glyphcount = entrysaved = 0;
    cell = 0;
    // The entry points into the hi-score table, which owns the record, so it is only forgotten;
    // the glyph sprites stay with their records too.
    entry = nullptr;
}
