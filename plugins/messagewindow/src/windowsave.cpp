// The message window's saved record (little-endian):
//
//   image part        the Image record (ends after its name length when the
//                     window has no name)
//   state flag        32-bit: 1 when the window has a sprite, else 0
//   target            64-bit float      } only with the flag 1: the typing
//   speed             32-bit float      } state and the background colour
//   char spacing, line spacing  32-bit signed each
//   fill              red, green, blue (a byte each)
//   command count     32-bit
//   commands          each its kind (32-bit), then its payload
//   next index        32-bit: commands before the next one to run (the count
//                     when none is pending)
//
// The drawn text is not saved: the restore runs the commands before the
// next index again, each typed out in full.
#include <string>

#include "common/imagerestore.h"
#include "engine/bytes.h"
#include "messagewindow/messagewindow.h"
#include "platform/files.h"

namespace {

// A restored window's background: the text window's own load, which makes
// the text layer too.
int loadwindowfile(Image* image, const char* path, int colorkey, int share) {
    auto* w = static_cast<MessageWindow*>(image);
    return w->sprite ? w->textwindow()->loadfile(path, colorkey, share) : 0;
}

}  // namespace

int MessageWindow::savestate(plat::file* f) {
    if (!Image::savestate(f)) return 0;
    std::string rec;
    TextWindowSprite* s = sprite ? textwindow() : nullptr;
    putu32(rec, s ? 1 : 0);
    if (s) {
        putf64(rec, s->target);
        putf32(rec, s->speed);
        puti32(rec, s->charspace);
        puti32(rec, s->linespace);
        putu8(rec, fill[0]);
        putu8(rec, fill[1]);
        putu8(rec, fill[2]);
    }
    uint32_t count = 0, next = 0;
    std::string list;
    for (DisplayCommand* c = commands; c; c = static_cast<DisplayCommand*>(c->next)) {
        if (c == nextcommand) next = count;
        ++count;
        putu32(list, c->kind);
        c->savestate(list);
    }
    if (!nextcommand) next = count;
    putu32(rec, count);
    rec += list;
    putu32(rec, next);
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

const uint8_t* MessageWindow::loadstate(const uint8_t* p, const uint8_t* end) {
    const uint8_t* after = loadimagerecord(this, p, end, loadwindowfile);
    if (!after) return nullptr;
    ByteReader in(after, end);
    TextWindowSprite* s = sprite ? textwindow() : nullptr;

    uint32_t flag = 0;
    if (!in.u32(flag) || flag > 1) return nullptr;
    double target = 0;
    if (flag == 1) {
        float speed = 0;
        int32_t cs = 0, ls = 0;
        if (!in.f64(target) || !in.f32(speed) || !in.i32(cs) || !in.i32(ls) || !in.bytes(fill, 3)) return nullptr;
        if (s) {
            s->setspeed(speed);
            s->setspacing(cs, ls);
            if (fromfile == 0) s->jz3Sprite::fill(fill[0], fill[1], fill[2]);
        }
    }

    deletecommands();
    uint32_t count = 0;
    if (!in.u32(count)) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t kind = 0;
        if (!in.u32(kind) || kind >= cmdkinds) return nullptr;
        DisplayCommand* c = append(kind, false);
        if (!c->loadstate(in)) return nullptr;
    }
    uint32_t next = 0;
    if (!in.u32(next) || next > count) return nullptr;

    // The commands that had run are run again, each alone and typed out in
    // full; the rest stay pending.  Texts before the last settext among them
    // would be cleared by it: they are finished without being drawn.
    // Without a sprite there is nothing to show them on.
    uint32_t lastpage = 0;
    {
        uint32_t i = 0;
        for (DisplayCommand* c = commands; c && i < next; c = static_cast<DisplayCommand*>(c->next), ++i)
            if (c->kind == cmdsettext) lastpage = i;
    }
    nextcommand = commands;
    replaying = 1;
    for (uint32_t i = 0; i < next && nextcommand; ++i) {
        DisplayCommand* c = nextcommand;
        nextcommand = static_cast<DisplayCommand*>(c->next);
        if (!s) continue;
        if (i < lastpage && DisplayCommand::istyping(c->kind)) {
            c->pass();
            continue;
        }
        int out = -1;
        c->run(&out, 1);
        s->showall();
    }
    replaying = 0;
    if (flag == 1 && s) {
        s->target = target;
        s->drawtext();
    }
    return in.pos();
}
