// The displayable script object: construction, the per-tick steps, drawing,
// image and alpha files, and the event entries that die with an object.
#include <cstring>
#include <string>
#include "common/imagemethods.h"
#include "engine/convert.h"
#include "engine/evententry.h"
#include "engine/image.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "jz3/sprite.h"
#include "jz3/texture.h"

namespace {

// The sprite of an Image: a class of this deliverable, so that deleting it
// frees it with the allocator that made it.
class ImageSprite : public jz3Sprite {};

// The sprite's per-tick hook is protected in the library classes; its owner
// calls it through a member pointer named in a derived class.
struct spritehook : jz3Sprite {
    static void tick(jz3Sprite* s) { (s->*(&spritehook::renderinit))(); }
};

int16_t toalpha(float a) {
    int32_t v = ftoi(a);
    if (v < -32768) v = -32768;
    if (v > 32767) v = 32767;
    return static_cast<int16_t>(v);
}

}  // namespace

AnimFrame::~AnimFrame() = default;

Image::Image() { enterprocess(); }

Image::~Image() {
    delete[] filename;
    filename = nullptr;
    delete[] alphaname;
    alphaname = nullptr;
    delete[] failedname;
    failedname = nullptr;
    jz3listdeleteall(anim);
    leaveprocess();
}

int Image::callmethod(int index) { return callmethodin(methods, index, this); }
int Image::setvalue(const void*) { return 1; }
int Image::assign(Object*) { return 0; }

void Image::spritetick(jz3Sprite* s) {
    if (s) spritehook::tick(s);
}

void Image::update() {
    busy = 0;
    stepanimation();
    stepmove();
    stepfade();
    if (sprite) spritetick(sprite);
}

// A move of n ticks places the sprite at start + (target - start) * i / n
// after tick i; the start stays in x and y until the last tick.
void Image::stepmove() {
    if (movestep >= moveframes || !sprite) return;
    const int32_t i = movestep + 1;
    movestep = i;
    const double d = double(moveframes) / double(i);
    const float nx = static_cast<float>((double(movex) - double(x)) / d + double(x));
    const float ny = static_cast<float>((double(movey) - double(y)) / d + double(y));
    sprite->clear(1);
    sprite->setposition(nx, ny);
    busy = 1;
    if (i >= moveframes) {
        x = nx;
        y = ny;
    }
}

void Image::stepfade() {
    if (!(fadestep > 0) || blend == 0 || !sprite) return;
    if (alpha < fadetarget) {
        alpha += fadestep;
        if (alpha > fadetarget) alpha = fadetarget;
    } else if (alpha > fadetarget) {
        alpha -= fadestep;
        if (alpha < fadetarget) alpha = fadetarget;
    } else {
        return;
    }
    busy = 1;
    sprite->setblend(static_cast<jz3spritealphaop>(blend), toalpha(alpha));
}

int Image::render(int param) {
    if (!sprite) return 1;
    if (anim && anim->kind == animframe) {
        plat::rect r{anim->left, anim->top, anim->right, anim->bottom};
        return sprite->render(&r, param);
    }
    return sprite->render(nullptr, param);
}

int Image::clear() {
    if (sprite) sprite->clear(1);
    return 1;
}

jz3Sprite* Image::makesprite() { return new ImageSprite; }

int Image::setposition(float nx, float ny) {
    x = movex = nx;
    y = movey = ny;
    movestep = moveframes = 0;
    if (sprite) sprite->setposition(nx, ny);
    return 1;
}

int Image::setfont(const char* path) {
    if (sprite) sprite->setfont(path);
    return 1;
}

namespace {
// Reads an image into a sprite without losing the one it has when the read
// fails: the texture is read on a scratch sprite first and handed over only
// when the read succeeded.
int loadinto(jz3Sprite* sprite, const std::string& path, int colorkey, int share) {
    ImageSprite scratch;
    if (!scratch.load(path.c_str(), colorkey, share)) return 0;
    std::swap(sprite->texture, scratch.texture);  // the old texture goes with the scratch sprite
    sprite->drawstate.colorkey = scratch.drawstate.colorkey;
    sprite->drawstate.fcolorkey = colorkey;
    sprite->fredraw = 1;
    sprite->updatealphachannel();
    return 1;
}
}  // namespace

jz3Sprite* Image::ensuresprite() {
    if (!sprite) {
        sprite = makesprite();
        if (currentprocess) currentprocess->addobject(this);
    }
    return sprite;
}

int Image::loadimagefile(const char* name, int share_, int colorkey_) {
    if (!name) return 0;
    ensuresprite();
    if (!loadinto(sprite, apppath(name), colorkey_, share_)) {
        setownedtext(failedname, name);
        return 0;
    }
    setownedtext(failedname, nullptr);
    setownedtext(filename, name);
    fromfile = 1;
    share = share_;
    colorkey = colorkey_;
    return 1;
}

int Image::hasframeimage(const char* name) const {
    if (filename && std::strcmp(filename, name) == 0) return 1;
    return failedname && std::strcmp(failedname, name) == 0 ? 1 : 0;
}

int Image::loadalphafile(const char* name) {
    if (!sprite || !name) return 0;
    std::string path = apppath(name);
    setownedtext(alphaname, path);
    return sprite->loadalphachannel(path.c_str());
}

