// Display commands: what each kind does to its window, and its payload in
// the window's save record (little-endian, texts without a terminator):
//
//   0 settext, 1 addtext   length (32-bit), text
//   2 textcolor            red, green, blue (a byte each)
//   3 speed                32-bit float
//   4 setfont, 5 rubifont  length (32-bit), font path (0: the default font)
//   6 rubi                 length, base text, length, ruby text
//   7 refstart             id (16-bit), flags (16-bit)
//   8 refend               nothing
#include <string>

#include "engine/bytes.h"
#include "messagewindow/messagewindow.h"

namespace {

void puttext(std::string& rec, const std::string& s) {
    putu32(rec, static_cast<uint32_t>(s.size()));
    rec += s;
}

bool gettext(ByteReader& in, std::string& s) {
    uint32_t n = 0;
    return in.u32(n) && in.text(s, n);
}

}  // namespace

DisplayCommand::~DisplayCommand() = default;

void DisplayCommand::perform(int* out) {
    TextWindowSprite* s = window && window->sprite ? window->textwindow() : nullptr;
    if (kind != cmdspeed) *out = static_cast<int>(kind);
    if (!s) return;
    switch (kind) {
    case cmdsettext: s->settext(text.c_str(), 1); break;
    case cmdaddtext: s->settext(text.c_str(), 0); break;
    case cmdtextcolor: s->settextcolor(r, g, b); break;
    case cmdspeed: s->setspeed(speed); break;
    case cmdsetfont: s->setfont(text.c_str()); break;
    case cmdrubifont: s->setrubyfont(text.c_str()); break;
    case cmdrubi: s->setruby(text.c_str(), rubytext.c_str()); break;
    case cmdrefstart: window->openref(id, flags); break;
    case cmdrefend: window->closerefs(); break;
    default: break;
    }
}

void DisplayCommand::pass() {
    TextWindowSprite* s = window && window->sprite ? window->textwindow() : nullptr;
    if (!s) return;
    if (kind == cmdrubi) s->setruby(text.c_str(), rubytext.c_str());
    s->passtext(text.c_str());
}

DisplayCommand* DisplayCommand::run(int* out, int immediate) {
    DisplayCommand* c = this;
    for (;;) {
        c->perform(out);
        auto* after = static_cast<DisplayCommand*>(c->next);
        if (immediate || istyping(c->kind) || !after) return after;
        c = after;
    }
}

void DisplayCommand::savestate(std::string& rec) const {
    switch (kind) {
    case cmdsettext:
    case cmdaddtext:
    case cmdsetfont:
    case cmdrubifont:
        puttext(rec, text);
        break;
    case cmdtextcolor:
        putu8(rec, r);
        putu8(rec, g);
        putu8(rec, b);
        break;
    case cmdspeed: putf32(rec, speed); break;
    case cmdrubi:
        puttext(rec, text);
        puttext(rec, rubytext);
        break;
    case cmdrefstart:
        putu16(rec, id);
        putu16(rec, flags);
        break;
    default: break;
    }
}

bool DisplayCommand::loadstate(ByteReader& in) {
    switch (kind) {
    case cmdsettext:
    case cmdaddtext:
    case cmdsetfont:
    case cmdrubifont:
        return gettext(in, text);
    case cmdtextcolor: return in.u8(r) && in.u8(g) && in.u8(b);
    case cmdspeed: return in.f32(speed);
    case cmdrubi: return gettext(in, text) && gettext(in, rubytext);
    case cmdrefstart: return in.u16(id) && in.u16(flags);
    case cmdrefend: return true;
    default: return false;
    }
}
