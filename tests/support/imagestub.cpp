// A stand-in for the displayable base's code, which lives in the plug-ins
// that draw: enough for the test plug-ins' and the engine tests' own
// displayable objects.  Their sprites have a texture of their own (not from
// the texture manager): only its size matters to hit tests.
#include "engine/image.h"
#include "engine/process.h"
#include "jz3/sprite.h"
#include "jz3/texture.h"

namespace {
class StandInSprite : public jz3Sprite {
public:
    jz3Texture own;
    StandInSprite() { texture = &own; }
    ~StandInSprite() override { texture = nullptr; }
};
}  // namespace

Image::Image() { enterprocess(); }
Image::~Image() { leaveprocess(); }
int Image::callmethod(int) { return 0; }
int Image::savestate(plat::file*) { return 1; }
const uint8_t* Image::loadstate(const uint8_t*, const uint8_t*) { return nullptr; }
int Image::setvalue(const void*) { return 1; }
int Image::assign(Object*) { return 0; }
void Image::update() {}
int Image::render(int) { return 1; }
int Image::clear() { return 1; }
jz3Sprite* Image::makesprite() { return new StandInSprite; }
int Image::setposition(float, float) { return 1; }
int Image::setfont(const char*) { return 1; }
