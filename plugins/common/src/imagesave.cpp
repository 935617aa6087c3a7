// The saved record of an Image, also the first part of every descendant's
// record.  Little-endian, texts without terminator:
//
//   name length            16-bit; 0 when the object has no file name, and
//                          then the record ends here
//   name                   that many bytes
//   alpha name length, alpha name (16-bit length; 0 when none)
//   fromfile, share, colour key        32-bit each
//   width, height          32-bit each, only when fromfile is 0
//   x, y, move target x, y             32-bit floats
//   move step, move length             32-bit signed
//   alpha (float), blend (32-bit), fade step, fade target (floats)
//   font length, font name (16-bit length; 0 when none)
//   text colour            3 bytes: red, green, blue
//   frame count            32-bit; 0 ends the record here
//   frames                 kind (32-bit), name length (32-bit), name, and for
//                          a frame: colour key, blend, alpha, left, right,
//                          top, bottom, duration (32-bit signed each)
//   animation counter      32-bit signed
#include <cstring>
#include <string>
#include "common/imagemethods.h"
#include "common/imagerestore.h"
#include "engine/bytes.h"
#include "engine/convert.h"
#include "engine/image.h"
#include "jz3/sprite.h"
#include "platform/files.h"

namespace {

bool puttext16(std::string& out, const char* s) {
    size_t n = s ? std::strlen(s) : 0;
    if (n > 65535) return false;
    putu16(out, static_cast<uint16_t>(n));
    if (n) out.append(s, n);
    return true;
}

// The loader of file-made images while loadimagerecord runs; none: the
// sprite's own loader.
imagefileloader restoreloader = nullptr;

int writeall(plat::file* f, const std::string& rec) {
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

}  // namespace

int Image::savestate(plat::file* f) {
    std::string rec;
    if (!filename || !*filename) {
        putu16(rec, 0);
        return writeall(f, rec);
    }
    if (!puttext16(rec, filename) || !puttext16(rec, alphaname)) return 0;
    putu32(rec, fromfile);
    puti32(rec, share);
    puti32(rec, colorkey);
    if (fromfile == 0) {
        puti32(rec, sprite ? sprite->getwidth() : 0);
        puti32(rec, sprite ? sprite->getheight() : 0);
    }
    putf32(rec, x);
    putf32(rec, y);
    putf32(rec, movex);
    putf32(rec, movey);
    puti32(rec, movestep);
    puti32(rec, moveframes);
    putf32(rec, alpha);
    puti32(rec, blend);
    putf32(rec, fadestep);
    putf32(rec, fadetarget);
    if (!puttext16(rec, sprite ? sprite->fontfile : nullptr)) return 0;
    jz3TextColor color = sprite ? sprite->textcolor : jz3TextColor{};
    putu8(rec, color.r);
    putu8(rec, color.g);
    putu8(rec, color.b);
    putu32(rec, anim ? static_cast<uint32_t>(anim->count()) : 0);
    for (AnimFrame* a = anim; a; a = static_cast<AnimFrame*>(a->next)) {
        putu32(rec, a->kind);
        size_t n = strnlen(a->name, sizeof a->name);
        putu32(rec, static_cast<uint32_t>(n));
        rec.append(a->name, n);
        if (a->kind == animframe) {
            for (int32_t v : {a->colorkey, a->blend, a->alpha, a->left, a->right, a->top, a->bottom, a->duration})
                puti32(rec, v);
        }
    }
    if (anim) puti32(rec, animcount);
    return writeall(f, rec);
}

const uint8_t* Image::loadstate(const uint8_t* p, const uint8_t* end) {
    ByteReader in(p, end);
    uint16_t namelen = 0;
    if (!in.u16(namelen)) return nullptr;
    delete[] filename;
    filename = nullptr;
    delete[] failedname;
    failedname = nullptr;
    if (namelen == 0) return in.pos();

    std::string name, alpha_;
    uint16_t alphalen = 0;
    uint32_t fromfile_ = 0;
    int32_t share_ = 0, colorkey_ = 0;
    if (!in.text(name, namelen) || !in.u16(alphalen) || !in.text(alpha_, alphalen) || !in.u32(fromfile_) ||
        !in.i32(share_) || !in.i32(colorkey_))
        return nullptr;
    int32_t width = 0, height = 0;
    if (fromfile_ == 0 && (!in.i32(width) || !in.i32(height))) return nullptr;

    setownedtext(filename, name);
    // An empty alpha name is no alpha file.
    setownedtext(alphaname, alphalen ? alpha_.c_str() : nullptr);
    fromfile = fromfile_;
    share = share_;
    colorkey = colorkey_;

    // The object record is rebuilt by the restore itself.
    if (!sprite) sprite = makesprite();
    if (fromfile) {
        if (restoreloader)
            restoreloader(this, apppath(filename).c_str(), colorkey, share);
        else
            sprite->load(apppath(filename).c_str(), colorkey, share);
    } else {
        sprite->create(filename, width, height, colorkey, share);
    }
    // The alpha map after the image: loading an image sets the sprite's
    // alpha map from the image's own plane.  The stored name is a full path.
    if (alphaname) sprite->loadalphachannel(alphaname);

    if (!in.f32(x) || !in.f32(y)) return nullptr;
    sprite->setposition(x, y);
    if (!in.f32(movex) || !in.f32(movey) || !in.i32(movestep) || !in.i32(moveframes) || !in.f32(alpha) ||
        !in.i32(blend) || !in.f32(fadestep) || !in.f32(fadetarget))
        return nullptr;
    sprite->setblend(static_cast<jz3spritealphaop>(blend), static_cast<int16_t>(ftoi(alpha)));

    uint16_t fontlen = 0;
    std::string font;
    if (!in.u16(fontlen) || !in.text(font, fontlen)) return nullptr;
    if (fontlen) sprite->setfont(font.c_str());
    uint8_t rgb[3];
    if (!in.bytes(rgb, 3)) return nullptr;
    sprite->textcolor = jz3TextColor{rgb[0], rgb[1], rgb[2]};

    jz3listdeleteall(anim);
    animcount = 0;
    uint32_t frames = 0;
    if (!in.u32(frames)) return nullptr;
    for (uint32_t i = 0; i < frames; ++i) {
        auto* a = new AnimFrame;
        jz3listappend(anim, a);
        uint32_t len = 0;
        std::string text;
        if (!in.u32(a->kind) || !in.u32(len) || !in.text(text, len)) return nullptr;
        // The name field holds 259 characters; a longer stored name is cut.
        size_t n = std::min<size_t>(text.size(), sizeof a->name - 1);
        std::memcpy(a->name, text.data(), n);
        a->name[n] = 0;
        if (a->kind == animframe) {
            for (int32_t* v : {&a->colorkey, &a->blend, &a->alpha, &a->left, &a->right, &a->top, &a->bottom,
                               &a->duration})
                if (!in.i32(*v)) return nullptr;
        }
    }
    if (frames && !in.i32(animcount)) return nullptr;
    return in.pos();
}

const uint8_t* loadimagerecord(Image* image, const uint8_t* p, const uint8_t* end, imagefileloader loader) {
    if (!image) return nullptr;
    imagefileloader outer = restoreloader;
    restoreloader = loader;
    const uint8_t* after = image->Image::loadstate(p, end);
    restoreloader = outer;
    return after;
}
