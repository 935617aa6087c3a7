// One app of the menu: its description and its sprites.
#include <algorithm>
#include <cstring>
#include <string>

#include "jz3/sprite.h"
#include "launcher/menuscene.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "textsprites.h"

namespace {

constexpr size_t tokenmax = 255;

bool isspace932(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The first up to tokenmax bytes of a token, never ending inside a
// double-byte character.
std::string bounded(std::string_view token) {
    size_t keep = 0;
    while (keep < token.size()) {
        size_t len = plat::cp932charlen(token, keep);
        if (len == 0 || keep + len > tokenmax) break;
        keep += len;
    }
    return std::string(token.substr(0, keep));
}

void copyfield(char (&field)[256], const std::string& text) {
    size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

using launcher::colour;
using launcher::follow;
using launcher::over;
using launcher::textsprite;

// Buttons are dark red, lit red under the mouse; the title is pale gold and
// the description white.
constexpr colour button{128, 0, 0}, buttonlit{255, 0, 0}, gold{255, 240, 180}, white{255, 255, 255};

const char* const textreadme = "<README>";
const char* const texthome = "<HOME>";

}  // namespace

InfoTokens readinfotokens(const std::string& text) {
    InfoTokens t;
    std::string* fields[] = {&t.title, &t.text1, &t.text2, &t.url};
    size_t pos = 0;
    for (std::string* f : fields) {
        // White space never occurs inside a double-byte character (trail
        // bytes are 0x40 and above), so the bytes can be split directly.
        while (pos < text.size() && isspace932(text[pos])) ++pos;
        size_t start = pos;
        while (pos < text.size() && !isspace932(text[pos])) ++pos;
        *f = bounded(std::string_view(text).substr(start, pos - start));
    }
    return t;
}

AppEntry::~AppEntry() {
    for (jz3Sprite** s : {&titlesprite, &text1, &text2, &banner, &frame, &home, &readme}) {
        delete *s;
        *s = nullptr;
    }
    delete[] folder;
    folder = nullptr;
}

int AppEntry::load(const char* folderpath, plat::font* titlefont, plat::font* textfont, plat::font* buttonfont) {
    size_t n = std::strlen(folderpath);
    delete[] folder;
    folder = new char[n + 1];
    std::memcpy(folder, folderpath, n + 1);
    const std::string dir = folder;

    InfoTokens t;
    if (plat::fileptr f = plat::openfileptr(dir + "info.txt", "r")) {
        std::string text;
        char buf[4096];
        size_t got;
        // A description is a few lines; a huge file is read no further than
        // its first 64 KiB.
        while (text.size() < 65536 && (got = f->read(buf, sizeof buf)) > 0) text.append(buf, got);
        t = readinfotokens(text);
    }
    copyfield(title, t.title);
    copyfield(url, t.url);

    if (plat::fileexists(dir + "readme.txt"))
        readme = textsprite("README", 56, 18, 0, 0, buttonfont, button, textreadme);
    if (url[0] != '\0' && std::strcmp(url, "\n") != 0) home = textsprite("URL", 36, 18, 0, 0, buttonfont, button, texthome);

    titlesprite = textsprite("title", 440, 20, 1, 0, titlefont, gold, title);
    text1 = textsprite("text", 440, 20, 1, 0, textfont, white, t.text1.c_str());
    text2 = textsprite("text", 440, 20, 1, 0, textfont, white, t.text2.c_str());

    frame = new jz3Sprite;
    frame->load("IDB_FRAME", 0, 1);
    banner = new jz3Sprite;
    // The app's own banner; the default one when it has none (or it cannot
    // be read).
    if (!plat::fileexists(dir + "logo.bmp") || !banner->load((dir + "logo.bmp").c_str(), 0, 1))
        banner->load("IDB_BANNER", 0, 1);
    return 1;
}

void AppEntry::setposition(float x, float y) {
    frame->setposition(x, y);
    banner->setposition(x + 10, y + 20);
    titlesprite->setposition(x + 220, y + 10);
    text1->setposition(x + 240, y + 32);
    text2->setposition(x + 240, y + 52);
    if (home) home->setposition(x + 588, y + 10);
    if (readme) readme->setposition(home ? x + 532 : x + 580, y + 10);
}

int AppEntry::render() {
    for (jz3Sprite* s : {frame, banner, titlesprite, text1, text2})
        if (!s->render(nullptr, 0)) return 0;
    if (home) home->render(nullptr, 0);
    if (readme) readme->render(nullptr, 0);
    return 1;
}

int AppEntry::hithome(int x, int y) {
    if (!home) return 0;
    follow(home, homehover, over(home, x, y), texthome, buttonlit, button);
    return homehover;
}

int AppEntry::hitreadme(int x, int y) {
    if (!readme) return 0;
    follow(readme, readmehover, over(readme, x, y), textreadme, buttonlit, button);
    return readmehover;
}

int AppEntry::hitframe(int x, int y) {
    // A button under the mouse keeps the frame from lighting up.
    bool onbutton = over(home, x, y) || over(readme, x, y);
    int now = !onbutton && over(frame, x, y) ? 1 : 0;
    if (now != framehover) {
        framehover = now;
        frame->load(now ? "IDB_FRAME2" : "IDB_FRAME", 0, 1);
    }
    return now;
}

void AppEntry::leave() {
    if (home) follow(home, homehover, false, texthome, buttonlit, button);
    if (readme) follow(readme, readmehover, false, textreadme, buttonlit, button);
    if (framehover) {
        framehover = 0;
        frame->load("IDB_FRAME", 0, 1);
    }
}

void AppEntry::hide() {
    for (jz3Sprite* s : {frame, banner, titlesprite, text1, text2, home, readme})
        if (s) s->clear(1);
}
