// A stand-in for the displayable base's code, which lives in the plug-ins
// that draw: enough for the display-list tests' own displayable objects.
#include "engine/image.h"
#include "engine/process.h"

Image::Image()
    : fromfile(0), filename(nullptr), alphaname(nullptr), sprite(nullptr), colorkey(0), share(0), alpha(31.0f),
      blend(0), fadestep(0), fadetarget(0), x(0), y(0), movex(0), movey(0), movestep(0), moveframes(0), hover(0),
      anim(nullptr), animcount(0) {
    typename_ = "Image";
    if (currentprocess) currentprocess->adddisplayable(this);
}
Image::~Image() {
    if (sprite && currentprocess) currentprocess->removeobject(this);
    if (currentprocess) currentprocess->removedisplayable(this);
}
int Image::callmethod(int) { return 0; }
int Image::savestate(plat::file*) { return 1; }
const uint8_t* Image::loadstate(const uint8_t*, const uint8_t*) { return nullptr; }
int Image::setvalue(const void*) { return 1; }
int Image::assign(Object*) { return 0; }
void Image::update() {}
int Image::render(int) { return 1; }
int Image::clear() { return 1; }
jz3Sprite* Image::makesprite() { return nullptr; }
int Image::setposition(float, float) { return 1; }
int Image::setfont(const char*) { return 1; }
