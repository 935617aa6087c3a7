// The probe plug-in's displayable objects.
#include "evsprite.h"
#include <string>
#include "engine/bytes.h"
#include "engine/convert.h"
#include "engine/process.h"
#include "jz3/sprite.h"
#include "jz3/texture.h"
#include "platform/files.h"

// Keeps one rectangle in step across the object, its sprite and the sprite's texture, and carries
// it through a save as a fixed 16-byte record.
MethodDescriptor* TestSprite::methods = nullptr;

int TestSprite::callmethod(int index) { return callmethodin(methods, index, this); }

void TestSprite::place(float px, float py, int w, int h) {
    // A sprite already made by loadstate skips this block too, so place adds no object record
    // after a restore.
    if (!sprite) {
        sprite = makesprite();
        if (currentprocess) currentprocess->addobject(this);
    }
    x = px;
    y = py;
    sprite->x = px;
    sprite->y = py;
    sprite->texture->width = w;
    sprite->texture->height = h;
}

int TestSprite::savestate(plat::file* f) {
    std::string rec;
    puti32(rec, ftoi(x));
    puti32(rec, ftoi(y));
    puti32(rec, sprite ? sprite->texture->width : 0);
    puti32(rec, sprite ? sprite->texture->height : 0);
    uint32_t done = 0;
    // Four 4-byte fields make the 16; a short write returns 0.
    return plat::writefile(f, rec.data(), 16, &done) && done == 16;
}

const uint8_t* TestSprite::loadstate(const uint8_t* p, const uint8_t* end) {
    ByteReader in(p, end);
    int32_t px, py, w, h;
    // All four are read before anything is assigned, so a truncated record leaves the object
    // unchanged.
    if (!in.i32(px) || !in.i32(py) || !in.i32(w) || !in.i32(h)) return nullptr;
    // As the displayable base does: a restore makes the sprite but leaves
    // the object record to the restore.
    if (w > 0) {
        if (!sprite) sprite = makesprite();
        x = float(px);
        y = float(py);
        sprite->x = x;
        sprite->y = y;
        sprite->texture->width = w;
        sprite->texture->height = h;
    }
    // Width 0 also gets here, with 16 bytes consumed and no sprite made.
    return in.pos();
}
