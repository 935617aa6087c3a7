// The script methods of Image.  Every handler pops its argument count first
// and checks it (the count message names the object's own type and the
// method), then pops the arguments last first.
#include <cstdlib>
#include <cstring>
#include <string>
#include "common/imagemethods.h"
#include "common/plugintable.h"
#include "common/scriptstring.h"
#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/events.h"
#include "engine/image.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "jz3/sprite.h"
#include "platform/msgbox.h"

namespace {
const char* const captionlang = "ソラン言語";
const char* const textnocount = "パラメータ数の取得に失敗しました。";
const char* const textnoanimname = "アニメーションファイル名の取得に失敗しました。";
const char* const textanimfailed = "アニメーションファイルの読み込みに失敗しました。";

// The cast is unchecked, so the handlers may only be reached through an Image or a class derived
// from it.
Image* img(Object* self) { return static_cast<Image*>(self); }
}  // namespace

// Appends one method to list. Type names past the 16 places of a ParamList are dropped, and the
// value-initialised places after the last name stay null, which is where makeparams stops. A name
// without '&' is kept by pointer, so it must outlive the list, as a literal does.
void addmethod(MethodDescriptor*& list, int index, const char* name, std::initializer_list<const char*> params,
               MethodHandler handler) {
    ParamList signature{};
    size_t n = 0;
    for (const char* p : params)
        if (n < signature.size()) signature[n++] = p;
    addnode(list, new MethodDescriptor(index, name, makeparams(signature), handler));
}

int image_create(Object* self) {
    Image* o = img(self);
    if (!popargcount(self, 5, "create")) return 0;
    float ck, share, h, w;
    std::string name;
    // The script's order is name, width, height, share, colour key, so the colour key is on top of
    // the stack.
    if (!popfloat(ck) || !popfloat(share) || !popfloat(h) || !popfloat(w) || !poptext(name)) return 0;
    o->fromfile = 0;
    o->ensuresprite();
    o->colorkey = ftoi(ck);
    // The share flag is for this call only: a restore makes the sprite
    // without sharing.
    o->share = 0;
    setownedtext(o->filename, name);
    // A file name that failed earlier no longer describes this object; left in place,
    // hasframeimage would still match it and an animation frame of that name would not be tried
    // again.
    setownedtext(o->failedname, nullptr);
    o->sprite->create(o->filename, ftoi(w), ftoi(h), o->colorkey, ftoi(share));
    o->sprite->settextcolor(16, 16, 16);
    return 1;
}

int image_load(Object* self) {
    Image* o = img(self);
    if (!popargcount(self, 3, "load")) return 0;
    float ck, share;
    std::string file;
    if (!popfloat(ck) || !popfloat(share) || !poptext(file)) return 0;
    // A failed load keeps the image (and the animation) the object had.
    if (!o->loadimagefile(file.c_str(), ftoi(share), ftoi(ck))) return 0;
    // A plain image ends a running animation: with its records left, stepanimation would replace
    // the new image when the next frame came due.
    jz3listdeleteall(o->anim);
    o->animcount = 0;
    return 1;
}

int image_loadalpha(Object* self) {
    Image* o = img(self);
    if (!popargcount(self, 1, "loadalpha")) return 0;
    std::string file;
    if (!poptext(file)) return 0;
    if (!o->sprite) return 0;
    o->loadalphafile(file.c_str());
    return 1;
}

// Pops by hand instead of through popargcount and poptext, so that a missing count, a missing name
// and a failed load each get a message box of their own. A wrong count is left to checkargcount.
int image_loadanim(Object* self) {
    Image* o = img(self);
    Number count;
    if (!pop(&count)) {
        plat::messagebox(textnocount, captionlang);
        return 0;
    }
    if (!checkargcount(ftoi(count.value), 1, self->typename_, "loadanim")) return 0;
    String name;
    if (!pop(&name)) {
        plat::messagebox(textnoanimname, captionlang);
        return 0;
    }
    // readanimfile drops the old animation before it opens the file, so unlike a failed load, a
    // file that cannot be opened leaves the object without one. A file with no records counts as
    // success.
    if (!o->readanimfile(name.str())) {
        plat::messagebox(textanimfailed, name.str());
        return 0;
    }
    return 1;
}

int image_setposition(Object* self) {
    Image* o = img(self);
    if (!o->sprite) return 0;
    if (!popargcount(self, 2, "setposition")) return 0;
    float x, y;
    if (!popfloat(y) || !popfloat(x)) return 0;
    // This also cancels a move in progress, since Image::setposition zeroes both step counters and
    // makes the new place the start and the target.
    o->setposition(x, y);
    return 1;
}

int image_render(Object* self) {
    Image* o = img(self);
    if (!o->sprite) return 0;
    if (!popargcount(self, 1, "render")) return 0;
    float param;
    if (!popfloat(param)) return 0;
    // Nothing is drawn here: the object is handed to the process's display together with param.
    // Without a current process the call still gives 1.
    if (currentprocess) currentprocess->adddisplay(o, 1, ftoi(param));
    return 1;
}

int image_clear(Object* self) {
    if (!popargcount(self, 0, "clear")) return 0;
    // Undoes render by taking the object off the display; the sprite and its picture are not
    // touched.
    if (currentprocess) currentprocess->removedisplay(img(self));
    return 1;
}

int image_textout(Object* self) {
    Image* o = img(self);
    if (!o->sprite) return 0;
    if (!popargcount(self, 3, "textout")) return 0;
    float x, y;
    std::string text;
    if (!poptext(text) || !popfloat(y) || !popfloat(x)) return 0;
    o->sprite->textout(ftoi(x), ftoi(y), text.c_str(), 0, nullptr);
    return 1;
}

int image_setfont(Object* self) {
    Image* o = img(self);
    if (!o->sprite) return 0;
    if (!popargcount(self, 1, "setfont")) return 0;
    std::string file;
    if (!poptext(file)) return 0;
    std::string path = fontpath(file);
    o->setfont(path.c_str());
    return 1;
}

int image_settextcolor(Object* self) {
    Image* o = img(self);
    if (!o->sprite) return 0;
    if (!popargcount(self, 3, "settextcolor")) return 0;
    float r, g, b;
    if (!popfloat(b) || !popfloat(g) || !popfloat(r)) return 0;
    o->sprite->settextcolor(lowbyte(r), lowbyte(g), lowbyte(b));
    return 1;
}

int image_setblend(Object* self) {
    Image* o = img(self);
    if (!popargcount(self, 2, "setblend")) return 0;
    float op, alpha;
    if (!popfloat(alpha) || !popfloat(op)) return 0;
    if (!o->sprite) return 0;
    // The field keeps the value as given, because stepfade counts on from it; only the sprite gets
    // the limited one. An alpha of 40000 stays 40000 here and reaches the sprite as 32767, where a
    // bare cast to 16 bits would give -25536.
    o->alpha = alpha;
    o->blend = ftoi(op);
    int32_t a = ftoi(alpha);
    if (a < -32768) a = -32768;
    if (a > 32767) a = 32767;
    o->sprite->setblend(static_cast<jz3spritealphaop>(o->blend), static_cast<int16_t>(a));
    return 1;
}

int image_fill(Object* self) {
    Image* o = img(self);
    if (!o->sprite) return 0;
    if (!popargcount(self, 3, "fill")) return 0;
    float r, g, b;
    if (!popfloat(b) || !popfloat(g) || !popfloat(r)) return 0;
    o->sprite->fill(lowbyte(r), lowbyte(g), lowbyte(b));
    return 1;
}

int image_fade(Object* self) {
    Image* o = img(self);
    if (!popargcount(self, 2, "fade")) return 0;
    float step, target;
    if (!popfloat(target) || !popfloat(step)) return 0;
    // Only stores the request; stepfade carries it out on each update, while blend is not 0 and a
    // sprite exists. The step is a size without direction: from alpha 0 with step 30 and target
    // 100 the ticks give 30, 60, 90, 100. A step of 0 or less stops the fade.
    o->fadestep = step;
    o->fadetarget = target;
    return 1;
}

int image_move(Object* self) {
    Image* o = img(self);
    if (!popargcount(self, 3, "move")) return 0;
    float tx, ty, ticks;
    if (!popfloat(ticks) || !popfloat(ty) || !popfloat(tx)) return 0;
    // The start is whatever x and y hold, and stepmove does the moving. From x 0 to 100 in 4 ticks
    // the sprite stands at 25, 50, 75 and 100. With 0 or fewer ticks no step runs and the sprite
    // stays where it is.
    o->movex = tx;
    o->movey = ty;
    o->moveframes = ftoi(ticks);
    o->movestep = 0;
    return 1;
}

namespace {
// Registers a sprite event of this object: from 2.2 on an event entry with
// a data block (owned by the base plug-in, the first loaded); below 2.2 the
// old-style handler slot of the object's record.
int registerspriteevent(Object* self, int kind, int slot, int polledfirst, const char* method) {
    Image* o = img(self);
    if (!popargcount(self, 2, method)) return 0;
    float value, address;
    if (!popfloat(value) || !popfloat(address)) return 0;
    Process* p = currentprocess;
    if (!p) return 0;
    if (p->version >= 2.2) {
        // Allocated before the old entry is removed, so that running out of memory leaves the
        // earlier registration in force.
        auto* data = static_cast<SpriteEventData*>(std::malloc(sizeof(SpriteEventData)));
        if (!data) return 0;
        data->object = o;
        // Only the low 16 bits are kept here: 65537 becomes 1. The slot path below keeps the whole
        // float.
        data->value = static_cast<uint16_t>(ftoi(value));
        data->frame = p->currentframe();
        data->x = 0;
        data->y = 0;
        // Registering again replaces the object's handler of this kind instead of adding a second.
        // It has to come before setevent, or the new entry would be removed too.
        removeobjectevents(&p->events, o, kind);
        p->setevent(nullptr, kind, ftou(address), polledfirst, data);
        return 1;
    }
    // The slot's value is pushed to the handler as the float it was given.
    int32_t bits;
    // The bit pattern is copied, not the number: 1.0 is stored as 0x3F800000, while a cast would
    // store 1.
    std::memcpy(&bits, &value, 4);
    return p->sethandler(o, slot, ftou(address), bits);
}
}  // namespace

// Each handler names its event twice, as the entry kind used from 2.2 on and as the slot used
// below it, and the two must match. The clicks pass 1 for polledfirst, the mouse-over and
// mouse-leave events 0.
int image_onLclick(Object* self) { return registerspriteevent(self, SpriteLeftClick, slotleftclick, 1, "onLclick"); }
int image_onRclick(Object* self) { return registerspriteevent(self, SpriteRightClick, slotrightclick, 1, "onRclick"); }
int image_onmouseover(Object* self) {
    return registerspriteevent(self, SpriteMouseOver, slotmouseover, 0, "onmouseover");
}
int image_onmouseleave(Object* self) {
    return registerspriteevent(self, SpriteMouseLeave, slotmouseleave, 0, "onmouseleave");
}

int image_screenshot(Object* self) {
    Image* o = img(self);
    if (!popargcount(self, 0, "screenshot")) return 0;
    if (!o->sprite) return 0;
    o->sprite->copy(nullptr, nullptr, 0, 0);
    return 1;
}

int image_copy(Object* self) {
    Image* o = img(self);
    if (!popargcount(self, 1, "copy")) return 0;
    // A reference holder of the source's type, bound to the caller's
    // variable by the pop.
    Object holder;
    // Type and reference flag must be set before the pop, which uses them to bind the holder.
    holder.typename_ = "Image";
    holder.isref = 1;
    if (!pop(&holder)) return 0;
    Object* from = holder.resolve();
    // resolve can give back the holder itself; that is a plain Object, and cast to Image it would
    // be read past its end.
    if (!from || from == &holder) return 0;
    auto* source = static_cast<Image*>(from);
    if (!o->sprite || !source->sprite) return 0;
    // Both rectangles span their whole sprite: a 640 x 480 source and a 320 x 240 target give {0,
    // 0, 640, 480} and {0, 0, 320, 240}.
    plat::rect src{0, 0, source->sprite->getwidth(), source->sprite->getheight()};
    plat::rect dst{0, 0, o->sprite->getwidth(), o->sprite->getheight()};
    o->sprite->copy(source->sprite, &src, &dst);
    return 1;
}

int image_savebmp(Object* self) {
    Image* o = img(self);
    if (!popargcount(self, 1, "savebmp")) return 0;
    std::string file;
    if (!poptext(file)) return 0;
    if (!o->sprite) return 0;
    // A name a script may not write is a file that cannot be opened:
    // nothing is written, and that goes unnoticed as any failed write does.
    if (iswritablepath(file.c_str())) o->sprite->savebmp(file.c_str());
    return 1;
}

// One list head shared by every Image, read by callmethod; null until initmethods has run.
MethodDescriptor* Image::methods = nullptr;

MethodDescriptor* Image::initmethods() {
    // A repeated call hands back the list already built, so no method is appended twice.
    if (methods) return methods;
    // A reference, so that the first append sets Image::methods itself; a copy of the pointer
    // would leave the head null.
    MethodDescriptor*& m = methods;
    // Compiled scripts call by these numbers, so an existing one must not change. The types stand
    // in script order, the reverse of the handler's pops, and their number must equal the count
    // the handler checks.
    addmethod(m, 0, "create", {"String", "Number", "Number", "Number", "Number"}, image_create);
    addmethod(m, 1, "load", {"String", "Number", "Number"}, image_load);
    addmethod(m, 2, "loadalpha", {"String"}, image_loadalpha);
    addmethod(m, 3, "loadanim", {"String"}, image_loadanim);
    addmethod(m, 4, "setposition", {"Number", "Number"}, image_setposition);
    addmethod(m, 5, "render", {"Number"}, image_render);
    addmethod(m, 6, "clear", {}, image_clear);
    addmethod(m, 7, "textout", {"Number", "Number", "String"}, image_textout);
    addmethod(m, 8, "setfont", {"String"}, image_setfont);
    addmethod(m, 9, "settextcolor", {"Number", "Number", "Number"}, image_settextcolor);
    addmethod(m, 10, "setblend", {"Number", "Number"}, image_setblend);
    addmethod(m, 11, "fill", {"Number", "Number", "Number"}, image_fill);
    addmethod(m, 12, "fade", {"Number", "Number"}, image_fade);
    addmethod(m, 13, "move", {"Number", "Number", "Number"}, image_move);
    addmethod(m, 14, "onLclick", {"Address", "Number"}, image_onLclick);
    addmethod(m, 15, "onRclick", {"Address", "Number"}, image_onRclick);
    addmethod(m, 16, "onmouseover", {"Address", "Number"}, image_onmouseover);
    addmethod(m, 17, "onmouseleave", {"Address", "Number"}, image_onmouseleave);
    addmethod(m, 18, "screenshot", {}, image_screenshot);
    // The '&' is stripped by makeparams and becomes the by-reference flag, leaving the type
    // "Image" that the holder in image_copy carries.
    addmethod(m, 19, "copy", {"Image&"}, image_copy);
    addmethod(m, 20, "savebmp", {"String"}, image_savebmp);
    return methods;
}

// Run this only when no more script calls can arrive, since callmethod goes through the same
// nodes.
void Image::freemethods() { freelist(methods); }
