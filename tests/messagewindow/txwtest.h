// Whole-app tests of the message-window plug-in: the fixture apps' vocabulary
// with "TXW", "CS" and showmsgboxes, and readers of the windows' state.
#pragma once
#include <string>
#include <vector>

#include "apptest.h"
#include "common/textwindow.h"
#include "messagewindow/messagewindow.h"
#include "platform/gdi.h"

// Type numbers after the base vocabulary, and the function number of
// showmsgboxes.
inline constexpr int typetxw = 9, typecs = 10;

// Method numbers.
namespace tx {
enum { create, load, setposition, render, clear, textout, setfont, settextcolor, setblend, fill, fade, onLclick,
       onRclick, onmouseover, onmouseleave, settext, addtext, cleartext, setspeed, setspace, showall, move,
       setrubifont, rubi, refstart, refend };
}
namespace cs {
enum { create, load, loadanim, setposition, render, clear, textout, setfont, settextcolor, setblend, fill, onLclick,
       onRclick, onmouseover, onmouseleave, settext };
}

inline Vocabulary txwvocabulary() {
    return basevocabulary().with({"TXW", "CS"}, {"showmsgboxes"}, {{TQ_TXWS_PLUGIN, "tqpTXWS.dll"}});
}

class TxwTest : public AppTest {
protected:
    TxwTest() : AppTest(txwvocabulary()) {}

    MessageWindow* window(int index) const { return static_cast<MessageWindow*>(var(1, index)); }
    TextWindowSprite* text(int index) const {
        MessageWindow* w = window(index);
        return w ? static_cast<TextWindowSprite*>(w->sprite) : nullptr;
    }
    TextButton* button(int index) const { return static_cast<TextButton*>(var(1, index)); }

    // The loaded message-window plug-in.
    static plat::module* txws() {
        for (PluginRecord* r = pluginlist; r; r = static_cast<PluginRecord*>(r->next))
            if (std::strcmp(r->name, "tqpTXWS.dll") == 0) return r->module;
        return nullptr;
    }
    // The kinds of a window's commands, oldest first.
    static std::vector<uint32_t> kinds(const MessageWindow* w) {
        std::vector<uint32_t> out;
        for (DisplayCommand* c = w->commands; c; c = static_cast<DisplayCommand*>(c->next)) out.push_back(c->kind);
        return out;
    }
    // Commands before the next one to run (the count when none is pending).
    static int nextindex(const MessageWindow* w) {
        int i = 0;
        for (DisplayCommand* c = w->commands; c && c != w->nextcommand; c = static_cast<DisplayCommand*>(c->next)) ++i;
        return i;
    }
    static std::vector<RefRegion*> regions(const TextWindowSprite* s) {
        std::vector<RefRegion*> out;
        for (RefRegion* r = s ? s->refs : nullptr; r; r = static_cast<RefRegion*>(r->next)) out.push_back(r);
        return out;
    }
    // Advance of a text in the default font.
    static int width(const std::string& t) {
        plat::textsize s;
        plat::gettextextent(nullptr, t, s);
        return s.cx;
    }
    static int lineheight() {
        plat::textsize s;
        plat::gettextextent(nullptr, "a", s);
        return s.cy;
    }
    // Pixels of a sprite's texture.
    static uint16_t texel(const jz3Sprite* s, int x, int y) {
        plat::lockedrect lr;
        plat::rect one{x, y, x + 1, y + 1};
        if (!s || !s->texture || !s->texture->lock(&lr, plat::lock_readonly, &one)) return 0xDEAD;
        uint16_t v = *static_cast<const uint16_t*>(lr.bits);
        s->texture->unlock();
        return v;
    }
    // How many texels of the box have the pixel value v (or, with v -1,
    // are not black).
    static int count(const jz3Sprite* s, int x0, int y0, int x1, int y1, int v = -1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint16_t p = texel(s, x, y);
                n += v < 0 ? p != 0 : p == v;
            }
        return n;
    }
    // The same on the last presented frame.
    int screencount(int x0, int y0, int x1, int y1, int v = -1) const {
        std::vector<uint16_t> f = frame();
        if (f.size() != 640u * 480u) return -1;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint16_t p = f[size_t(y) * 640 + x];
                n += v < 0 ? p != 0 : p == v;
            }
        return n;
    }
    // A left press in one tick, released in the next, where the mouse is.
    void press() {
        mouse(true);
        tick();
        mouse(false);
        tick();
    }
    // A record as the object's savestate writes it.
    std::vector<uint8_t> record(Object* o) {
        std::string path = folder + "record.bin";
        plat::file* f = plat::openfile(path, "wb");
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        EXPECT_EQ(o->savestate(f), 1);
        plat::closefile(f);
        std::vector<uint8_t> out;
        plat::readall(path, out);
        return out;
    }
};

// A module with a message window "w" of w x h at (x, y) in mod:0 and a
// Waiter in mod:1, more variables after them, the window shown when told,
// then the body; it ends by waiting for good.
inline std::string windowmodule(const std::string& moredecls, int w, int h, int x, int y, bool shown,
                                const std::string& body);
// A module body that ends by waiting for good on the Waiter in variable w.
inline std::string holding(const std::string& body, int w) {
    return body + "\nhold: invokem mod:" + std::to_string(w) + ", 1, 0\njmp hold\n";
}
// A handler that traces its one pushed value after a marker.
inline std::string tracer(const std::string& label, int marker) {
    return label + ": decl Number\npop 0:0\ninvokef trace, " + std::to_string(marker) + "\ninvokef trace, 0:0\nend\n";
}

inline std::string windowmodule(const std::string& moredecls, int w, int h, int x, int y, bool shown,
                                const std::string& body) {
    std::string s = "decl TXW\ndecl Waiter\n" + moredecls + "\n";
    s += "invokem mod:0, 0, \"w\", " + std::to_string(w) + ", " + std::to_string(h) + ", 0, 0\n";
    s += "invokem mod:0, 2, " + std::to_string(x) + ", " + std::to_string(y) + "\n";
    if (shown) s += "invokem mod:0, 3, 0\n";
    return holding(s + body, 1);
}
