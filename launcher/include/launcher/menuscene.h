// The menu of installed apps: every folder under apps with an info.txt, five
// to a page, each with its banner, title, two lines of description and
// optional home-page and readme buttons; a click on an entry starts its app.
#pragma once
#include <cstdint>
#include <string>

#include "jz3/app.h"
#include "jz3/listnode.h"
#include "platform/gdi.h"

class jz3Sprite;

// One app of the menu.
class AppEntry : public jz3ListNode {
public:
    char* folder = nullptr;       // owned: "<current directory>\apps\<name>\"
    char title[256] = {};
    char url[256] = {};           // home page; empty when none
    jz3Sprite* titlesprite = nullptr;
    jz3Sprite* text1 = nullptr;
    jz3Sprite* text2 = nullptr;
    jz3Sprite* banner = nullptr;
    jz3Sprite* frame = nullptr;
    jz3Sprite* home = nullptr;    // or none
    jz3Sprite* readme = nullptr;  // or none
    int32_t homehover = 0;
    int32_t readmehover = 0;
    int32_t framehover = 0;

    AppEntry() = default;
    ~AppEntry() override;

    // Reads the folder's info.txt (title, two text lines, home page) and
    // makes the sprites with the menu's fonts.
    int load(const char* folderpath, plat::font* titlefont, plat::font* textfont, plat::font* buttonfont);
    void setposition(float x, float y);
    int render();
    // Hover tests at the mouse position: colour changes on entering and
    // leaving; each returns whether the mouse is over it.
    int hithome(int x, int y);
    int hitreadme(int x, int y);
    // Over the frame but over neither button: the frame lights up.
    int hitframe(int x, int y);
    // The mouse is elsewhere: every highlight goes back.
    void leave();
    // Takes the entry's sprites off the screen.
    void hide();
};

// The four tokens of an info.txt: title, two text lines, home page.  Tokens
// are separated by white space; each keeps at most 255 bytes (cut at a
// character boundary, the rest of a longer token dropped); missing tokens
// are empty.
struct InfoTokens {
    std::string title, text1, text2, url;
};
InfoTokens readinfotokens(const std::string& text);

// Pages of the menu for a number of entries: five entries a page, at least
// one page.
inline int32_t menupages(int32_t entries) { return (entries - 1) / 5 + 1; }

// A label of the page row.
class PageLabel : public jz3ListNode {
public:
    jz3Sprite* sprite = nullptr;
    int32_t hover = 0;

    PageLabel() = default;
    ~PageLabel() override;
};

class MenuScene : public jz3DXGAppScene {
public:
    jz3Sprite* header = nullptr;
    jz3Sprite* makerlink = nullptr;
    AppEntry* entries = nullptr;
    int32_t entrycount = 0;
    int32_t page = 1;               // the current page, from 1
    int32_t pages = 1;
    plat::font* counterfont = nullptr;
    jz3Sprite* counter = nullptr;
    plat::font* smallfont = nullptr;
    jz3Sprite* pagelabel = nullptr;  // the word "page"
    plat::font* buttonfont = nullptr;
    jz3Sprite* prev = nullptr;
    jz3Sprite* next = nullptr;
    jz3Sprite* settings = nullptr;
    plat::font* labelfont = nullptr;
    PageLabel* labels = nullptr;

    // Hover state of the four labels, and the fonts every entry shares.
    int32_t makerhover = 0;
    int32_t prevhover = 0;
    int32_t nexthover = 0;
    int32_t settingshover = 0;
    plat::font* titlefont = nullptr;
    plat::font* textfont = nullptr;
    plat::font* entrybuttonfont = nullptr;

    MenuScene();
    ~MenuScene() override;
    void addentry(const std::string& currentdirectory, const std::string& name);
    void layoutpage();
    int render() override;
    int renderinit() override;

    // The page (from 0) of entry k, and its offset from the current page.
    static int32_t pageof(int32_t k) { return k / 5; }
    int32_t offsetof_(int32_t k) const { return pageof(k) - page + 1; }
    AppEntry* entry(int32_t k) const;
};

// The maker's home page, shown and opened by the link at the bottom right.
extern const char* const makerhomepage;
extern const char* const textheader;
