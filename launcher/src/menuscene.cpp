// The menu scene.
#include "launcher/menuscene.h"

#include <cstdio>
#include <string>
#include <vector>

#include "jz3/sprite.h"
#include "launcher/launcher.h"
#include "launcher/links.h"
#include "platform/files.h"
#include "platform/window.h"
#include "textsprites.h"

// The maker's home page: a setting of this build.
const char* const makerhomepage = "https://tavik.example.org/";
const char* const textheader = "ソランアプリを選択してください";

namespace {

// Pitch and family bits of the menu's fonts.
constexpr uint8_t fixed_pitch = 1;
constexpr uint8_t ff_script = 0x40;

const char* const gothic = "MS ゴシック";

plat::font* makefont(int32_t height, int32_t weight, bool italic, uint8_t pitchandfamily, const char* face) {
    return plat::createfont(height, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, plat::shiftjis_charset, 0, 0,
                            plat::antialiased_quality, pitchandfamily, face);
}

using launcher::colour;
using launcher::follow;
using launcher::over;
using launcher::recolour;
using launcher::textsprite;

constexpr colour blue{0, 0, 255}, paleblue{128, 128, 255}, olive{128, 128, 0}, yellow{255, 255, 0},
    red{255, 0, 0}, white{255, 255, 255};

const char* const textprev = "<PREV>";
const char* const textnext = "<NEXT>";
const char* const textsettings = "環境設定";

}  // namespace

PageLabel::~PageLabel() {
    delete sprite;
    sprite = nullptr;
}

MenuScene::MenuScene() {
    jz3DXGApp* app = jz3DXGAppScene::s_app;
    // After an app has run, the window still carries the title taken from that app's info.txt, so
    // the menu puts its own back.
    if (app && app->hwnd) plat::setwindowtext(app->hwnd, menutitle);

    makerlink = textsprite("makerlink", 200, 20, 0, 0, nullptr, blue, makerhomepage);
    makerlink->setposition(440, 460);

    header = textsprite("header", 640, 20, 1, 1, nullptr, white, nullptr);
    header->fill(uint16_t(0));
    plat::textsize size;
    header->textout(0, 0, textheader, 0, &size);
    // The measured width puts the end of the text at x 632: a text 232 wide starts at x 400. The
    // sprite itself is 640 wide and runs on past the right edge.
    header->setposition(float(632 - size.cx), 4);

    counterfont = makefont(24, 900, false, fixed_pitch, gothic);
    counter = textsprite("ページ数", 64, 24, 0, 0, counterfont, yellow, nullptr);
    counter->setposition(2, 2);
    smallfont = makefont(15, 400, false, fixed_pitch, gothic);
    pagelabel = textsprite("page", 64, 24, 0, 0, smallfont, yellow, "page");

    buttonfont = makefont(16, 700, false, fixed_pitch, gothic);
    prev = textsprite("PREV", 64, 24, 0, 0, buttonfont, olive, textprev);
    prev->setposition(16, 32);
    next = textsprite("NEXT", 64, 24, 0, 0, buttonfont, olive, textnext);
    next->setposition(88, 32);

    settings = textsprite("settings", 64, 18, 0, 0, smallfont, olive, textsettings);
    settings->setposition(564, 40);

    // These three fonts are shared by the entries and must exist before the scan below, because
    // addentry hands them to each entry's load.
    titlefont = makefont(18, 700, true, fixed_pitch, gothic);
    textfont = makefont(14, 400, false, fixed_pitch | ff_script, "");
    entrybuttonfont = makefont(12, 400, false, fixed_pitch | ff_script, gothic);

    const std::string cwd = plat::getcurrentdirectory();
    std::vector<std::string> names;
    plat::scandirectory(cwd + "\\apps\\*", names, plat::scankind::directories);
    for (const std::string& n : names) addentry(cwd, n);

    // With no entries the division (0 - 1) / 5 truncates to 0, which still gives one page; 5
    // entries give 1 page and 6 give 2. The row of page labels is made only from two pages on, so
    // labels and labelfont otherwise stay null.
    pages = menupages(entrycount);
    page = 1;
    if (pages >= 2) {
        labelfont = makefont(12, 400, true, fixed_pitch, gothic);
        for (int32_t i = 0; i < pages; ++i) {
            auto* l = new PageLabel;
            l->sprite = textsprite("pagelabel", 14, 16, 0, 0, labelfont, olive, nullptr);
            l->sprite->setposition(float(160 + 14 * i), 40);
            jz3listappend(labels, l);
        }
    }
    layoutpage();
}

MenuScene::~MenuScene() {
    // Entries and labels own sprites made with this scene's fonts, so both lists go before the
    // fonts are deleted.
    jz3listdeleteall(entries);
    jz3listdeleteall(labels);
    for (jz3Sprite** s : {&header, &makerlink, &counter, &pagelabel, &prev, &next, &settings}) {
        delete *s;
        *s = nullptr;
    }
    // The sprites are gone, so no font is selected any more.
    for (plat::font** f : {&counterfont, &smallfont, &buttonfont, &labelfont, &titlefont, &textfont, &entrybuttonfont}) {
        if (*f) plat::deletefont(*f);
        *f = nullptr;
    }
}

// Makes an entry only for a folder that holds an info.txt. Skipped names are not counted, so
// entrycount matches the list that menupages and the page arithmetic rely on. The folder keeps its
// closing backslash, which both initscene and isinsidefolder expect.
void MenuScene::addentry(const std::string& currentdirectory, const std::string& name) {
    if (name == "." || name == "..") return;
    const std::string folder = currentdirectory + "\\apps\\" + name + "\\";
    if (!plat::fileexists(folder + "info.txt")) return;
    auto* e = new AppEntry;
    e->load(folder.c_str(), titlefont, textfont, entrybuttonfont);
    jz3listappend(entries, e);
    ++entrycount;
}

AppEntry* MenuScene::entry(int32_t k) const {
    return entries ? static_cast<AppEntry*>(entries->nth(k)) : nullptr;
}

// Brings everything that depends on the page up to date: counter, label colours and entry
// positions. It must run after each change of page; renderinit only handles the hover state.
void MenuScene::layoutpage() {
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", page, pages);
    counter->fill(0, 0, 0);
    counter->settextcolor(yellow.r, yellow.g, yellow.b);
    plat::textsize size;
    counter->textout(0, 0, text, 0, &size);
    // The word follows the counter's measured width, so it moves right when the numbers gain a
    // digit.
    pagelabel->setposition(float(size.cx + 6), 10);

    int32_t i = 1;
    for (auto* l = labels; l; l = static_cast<PageLabel*>(l->next), ++i) {
        std::snprintf(text, sizeof text, "%d", i);
        recolour(l->sprite, text, i == page ? red : olive);
        // The label has just been redrawn unlit, so its flag must agree. With a stale 1,
        // renderinit would see no change under the mouse and leave the label unlit.
        l->hover = 0;
    }

    int32_t k = 0;
    for (auto* e = entries; e; e = static_cast<AppEntry*>(e->next), ++k) {
        // On page 2, entry 7 has offset 1 - 2 + 1 = 0 and sits at x 0, y 60 + 80 * 2 = 220. Entry
        // 3 has offset -1 and goes to x -640, entry 12 has offset 1 and goes to x 640.
        int32_t offset = offsetof_(k);
        if (offset >= -1 && offset <= 1) {
            e->setposition(float(offset * 640), float(60 + 80 * (k % 5)));
        } else {
            // Entries of pages further away are not drawn; what they showed
            // when their page was current is taken off the screen.
            e->hide();
        }
        // Hover tests run only for the current page, so a highlight on an entry that leaves it
        // would otherwise stay lit.
        if (offset != 0) e->leave();
    }
}

// Each tick first updates all highlights, then acts on a press using the hits just found. The
// chain below takes the first match, so one click does at most one thing.
int MenuScene::renderinit() {
    jz3DXGApp* app = jz3DXGAppScene::s_app;
    if (!app) return 0;
    const int x = app->inputstate.mousex, y = app->inputstate.mousey;

    bool onmaker = over(makerlink, x, y);
    follow(makerlink, makerhover, onmaker, makerhomepage, paleblue, blue);
    // On the first page the label does not light up and a click on it does nothing; the next label
    // behaves likewise on the last page.
    bool prevlit = page > 1 && over(prev, x, y);
    follow(prev, prevhover, prevlit, textprev, yellow, olive);
    bool nextlit = page < pages && over(next, x, y);
    follow(next, nexthover, nextlit, textnext, yellow, olive);
    bool onsettings = over(settings, x, y);
    follow(settings, settingshover, onsettings, textsettings, yellow, olive);

    int32_t hoveredpage = 0;
    int32_t i = 1;
    for (auto* l = labels; l; l = static_cast<PageLabel*>(l->next), ++i) {
        bool on = over(l->sprite, x, y);
        // Noted before the current page is skipped, so a click on the current label still counts
        // as a hit and merely lays out the same page again.
        if (on) hoveredpage = i;
        if (i == page) continue;  // the current page's label stays red
        if (int32_t(on) != l->hover) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", i);
            follow(l->sprite, l->hover, on, text, yellow, olive);
        }
    }

    // Only the entries of the current page are under the mouse: the others
    // are off the screen or not drawn at all.
    AppEntry* onhome = nullptr;
    AppEntry* onreadme = nullptr;
    AppEntry* onframe = nullptr;
    int32_t k = 0;
    for (auto* e = entries; e; e = static_cast<AppEntry*>(e->next), ++k) {
        if (offsetof_(k) != 0) continue;
        if (e->hithome(x, y)) onhome = e;
        if (e->hitreadme(x, y)) onreadme = e;
        // hitframe gives 0 while the mouse is over one of the entry's buttons, so a click on a
        // button does not also start the app.
        if (e->hitframe(x, y)) onframe = e;
    }

    if (app->inputstate.lbutton != BUTTON_PRESSED) return 0;
    if (onmaker) {
        openaddress(makerhomepage);
    } else if (onhome) {
        openaddress(onhome->url);
    } else if (onreadme) {
        const std::string folder = onreadme->folder;
        // The path is built from the same folder string that is passed along, since openappfile
        // demands that exact prefix.
        openappfile(folder + "readme.txt", folder);
    } else if (hoveredpage) {
        page = hoveredpage;
        layoutpage();
    } else if (prevhover) {
        if (page > 1) {
            --page;
            layoutpage();
        }
    } else if (nexthover) {
        if (page < pages) {
            ++page;
            layoutpage();
        }
    } else if (onsettings) {
        // The settings label has no action.
    } else if (onframe) {
        // The run scene replaces this one here when the app starts; nothing
        // of this scene is touched after.
        app->initscene(scenerun, onframe->folder);
        return 0;
    }
    return 0;
}

int MenuScene::render() {
    int ok = 1;
    int32_t k = 0;
    for (auto* e = entries; e; e = static_cast<AppEntry*>(e->next), ++k) {
        int32_t offset = offsetof_(k);
        // Offsets only grow along the list, so no later entry can be in range either. The
        // neighbouring pages are drawn too, at their places beside the screen.
        if (offset >= 2) break;
        // A failed entry turns the result to 0, but the remaining entries and labels are still
        // drawn.
        if (offset >= -1 && !e->render()) ok = 0;
    }
    for (jz3Sprite* s : {counter, pagelabel, prev, next}) s->render(nullptr, 0);
    for (auto* l = labels; l; l = static_cast<PageLabel*>(l->next)) l->sprite->render(nullptr, 0);
    for (jz3Sprite* s : {makerlink, header, settings}) s->render(nullptr, 0);
    return ok;
}
