// The parameter screen: built from the store at every open, its regions
// with hover and tooltips, the slide, and the drawing order.
#include "parameter/parameter.h"

#include <cstdio>
#include <string>

#include "common/gamefolder.h"
#include "parameter/hsobject.h"

namespace {

// Regions in the order they are tested: the OK bar and the two detail
// buttons, each with its highlight at the region's own position.
constexpr region regions[3] = {{20, 427, 601, 39}, {233, 211, 60, 21}, {346, 211, 60, 21}};
const char* const highlightnames[3] = {"Images\\parameter\\ok_r.cmp", "Images\\parameter\\detail_n_r.cmp",
                                       "Images\\parameter\\detail_s_r.cmp"};
const char* const tooltipnames[3] = {"Images\\parameter\\ex_end.cmp", "Images\\parameter\\ex_para_n.cmp",
                                     "Images\\parameter\\ex_para_s.cmp"};

constexpr jz3TextColor grey{83, 83, 83}, higher{128, 128, 255}, lower{255, 128, 128};

// The three rows of a record: current value, maximum, and both as of the
// last history update.
struct row {
    int32_t value, maximum, hisvalue, hismaximum;
};
// The order acting, charm, love is the row index for both the detail numbers and the gauges, so
// changing it here moves both.
std::array<row, 3> rowsof(const StatusRecord& s) {
    return {row{s.acting, s.max_acting, s.his_acting, s.his_max_acting},
            row{s.charm, s.max_charm, s.his_charm, s.his_max_charm},
            row{s.love, s.max_love, s.his_love, s.his_max_love}};
}

// A format with a single conversion is fine: printf evaluates the surplus b and ignores it.
void text(jz3Sprite* s, int x, int y, const char* format, int32_t a, int32_t b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    s->textout(x, y, buf, 0, nullptr);
}

void setcolor(jz3Sprite* s, jz3TextColor c) { s->settextcolor(c.r, c.g, c.b); }

}  // namespace

// While the screen is active a second call changes nothing and still returns 1. Otherwise the
// store is read again, so each opening shows the current records.
int CParameter::open() {
    if (active) return 1;
    shown = 0;
    build();
    slide.start();
    active = 1;
    return 1;
}

// Draws the numbers into the detail image itself, so status[heroine] and details[heroine] must
// both be set before the call. Writing once per build is enough; draw only places the finished
// image.
void CParameter::writedetail(int heroine) {
    jz3Sprite* s = details[heroine].get();
    // Columns of the previous numbers, the current value and its maximum.
    const int hisx = heroine == 0 ? 97 : 118, valuex = heroine == 0 ? 187 : 27, maxx = heroine == 0 ? 208 : 48;
    const std::array<row, 3> rows = rowsof(status[heroine]);
    s->setfont(gamepath("font\\parameter_s.fnt").c_str());
    setcolor(s, grey);
    for (int i = 0; i < 3; ++i) text(s, hisx, 24 + 35 * i, "%3d/%3d", rows[i].hisvalue, rows[i].hismaximum);
    s->setfont(gamepath("font\\parameter_l.fnt").c_str());
    for (int i = 0; i < 3; ++i) {
        const row& r = rows[i];
        // The colour compares the value with the last history update: 120 after 100 takes higher,
        // 80 after 100 takes lower, and an unchanged value stays grey.
        setcolor(s, r.value == r.hisvalue ? grey : r.value > r.hisvalue ? higher : lower);
        text(s, valuex, 23 + 35 * i, "%3d", r.value);
        setcolor(s, grey);
        text(s, maxx, 23 + 35 * i, "/%3d", r.maximum);
    }
}

void CParameter::build() {
    // Everything from an earlier build goes first; animations is appended to below and would
    // otherwise hold its sprites twice.
    release();
    status[0] = readstatus(statusfile, "N_STATUS");
    status[1] = readstatus(statusfile, "S_STATUS");
    back = loadsprite("Images\\parameter\\back.cmp");
    for (int i = 0; i < 3; ++i) {
        highlights[i] = loadsprite(highlightnames[i]);
        tooltips[i] = loadsprite(tooltipnames[i]);
    }
    details[0] = loadsprite("Images\\parameter\\detail_n.cmp");
    writedetail(0);
    details[1] = loadsprite("Images\\parameter\\detail_s.cmp");
    writedetail(1);
    for (int heroine = 0; heroine < 2; ++heroine) {
        char name[64];
        // The level is padded to two digits, so level 3 loads Lv03.cmp and Lv03_s.cmp. The two
        // images go to slots heroine * 2 and heroine * 2 + 1, which draw places separately.
        std::snprintf(name, sizeof name, "Images\\parameter\\Lv%02d.cmp", status[heroine].level);
        levels[heroine * 2] = loadsprite(name);
        std::snprintf(name, sizeof name, "Images\\parameter\\Lv%02d_s.cmp", status[heroine].level);
        levels[heroine * 2 + 1] = loadsprite(name);
    }
    for (int r = 0; r < 3; ++r) {
        for (int heroine = 0; heroine < 2; ++heroine) {
            auto g = std::make_unique<CGauge>();
            g->load("Images\\parameter\\param_under.cmp",
                    heroine == 0 ? "Images\\parameter\\param_n_upper.cmp" : "Images\\parameter\\param_s_upper.cmp",
                    195, 130);
            g->setdirection(heroine == 0 ? 1 : 0);
            g->setposition(heroine == 0 ? 250 : 390, 97 + 40 * r);
            const row v = rowsof(status[heroine])[r];
            g->setmaximum(v.maximum);
            g->setvalue(v.value);
            // Slots 0 to 2 belong to heroine 0 and 3 to 5 to heroine 1; row 2 of heroine 1 lands
            // in slot 5.
            gauges[heroine * 3 + r] = std::move(g);
        }
    }
    auto addanimation = [&](const char* file, int32_t x, int32_t y) {
        auto a = std::make_unique<CAniSprite>();
        a->load(file, 1);
        a->setposition(x, y);
        animations.push_back(std::move(a));
    };
    for (int r = 0; r < 3; ++r) {
        addanimation("data\\param_face_nalume.ani", 261, 89 + 40 * r);
        addanimation("data\\param_face_sufela.ani", 346, 89 + 40 * r);
    }
    addanimation("data\\param_dot_nalume.ani", 30, 17);
    addanimation("data\\param_dot_sufela.ani", 577, 17);
}

void CParameter::update() {
    mouse = mousestate::current();
    hover = -1;
    // The slide's offset is passed along, so the regions move with the panel. The loop ends at the
    // first hit, which makes the order of regions the priority.
    for (int32_t i = 0; i < 3 && hover < 0; ++i)
        if (regions[i].contains(mouse.x, mouse.y, slide.x, slide.y)) hover = i;
    // Region 1 opens detail 0 and region 2 detail 1; the OK bar, region 0, opens none.
    detail = hover == 1 ? 0 : hover == 2 ? 1 : -1;
    counthover(hover, prevhover, hovercount, 14);
    for (auto& a : animations) a->update();
    // Only a click on the OK bar counts as closing. run returns true once the panel has left the
    // screen, and not before then may the sprites be freed, because draw still uses them during
    // the slide out.
    if (slide.run(mouse.left == 1 && hover == 0, shown, owner ? &owner->schedule : nullptr)) {
        release();
        active = 0;
    }
}

int CParameter::draw(int param) {
    if (!active) return 0;
    const int32_t x = slide.x, y = slide.y;
    showsprite(back.get(), x, y, param);
    showsprite(levels[0].get(), x + 71, y + 60, param);
    showsprite(levels[1].get(), x + 75, y + 25, param);
    showsprite(levels[2].get(), x + 523, y + 60, param);
    showsprite(levels[3].get(), x + 395, y + 25, param);
    for (int32_t i = 0; i < 3; ++i) {
        if (i == hover) showsprite(highlights[i].get(), x + regions[i].x, y + regions[i].y, param);
        else hidesprite(highlights[i].get(), param);
    }
    for (int32_t i = 0; i < 3; ++i) {
        // The tooltip follows prevhover, the region hovercount belongs to, and rises from the
        // bottom edge: a count of 10 puts its top at y + 470.
        if (i == prevhover) showsprite(tooltips[i].get(), x + 390, y + 480 - hovercount, param);
        else hidesprite(tooltips[i].get(), param);
    }
    for (auto& g : gauges) {
        if (!g) continue;
        // Gauges keep the positions given in build; the slide reaches them as a scroll with its
        // sign reversed, as it does the animations below.
        g->setscroll(-x, -y);
        g->draw(param);
    }
    if (detail == 0) showsprite(details[0].get(), x + 15, y + 80, param);
    else hidesprite(details[0].get(), param);
    if (detail == 1) showsprite(details[1].get(), x + 383, y + 80, param);
    else hidesprite(details[1].get(), param);
    for (auto& a : animations) {
        a->setscroll(-x, -y);
        a->render(param);
    }
    return 1;
}

// Leaves the gauge slots in place but null, which is why draw tests each one. It may run on an
// empty screen, as it does at the first build.
void CParameter::release() {
    back.reset();
    for (auto& s : highlights) s.reset();
    for (auto& s : tooltips) s.reset();
    for (auto& s : details) s.reset();
    for (auto& s : levels) s.reset();
    animations.clear();
    for (auto& g : gauges) g.reset();
}
