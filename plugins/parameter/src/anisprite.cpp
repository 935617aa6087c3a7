// Animation files: section "COMMON" names the image and the number of
// patterns, sections "No0", "No1", ... hold one pattern each.
#include "parameter/anisprite.h"

#include <cstdio>

#include "common/gamefolder.h"
#include "platform/profile.h"

int CAniSprite::load(const char* file, int colorkey) {
    release();
    path = file ? file : "";
    const std::string ini = gamepath(path);
    const std::string image = plat::getprivateprofilestring("COMMON", "Image", "", ini, 259);
    if (image.empty()) return 0;
    const int32_t count = plat::getprivateprofileint("COMMON", "PatternNumber", 0, ini);
    if (count > maxpatterns) return 0;
    for (int32_t n = 0; n < count; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "No%d", n);
        AniPattern p;
        int32_t* fields[] = {&p.x, &p.y, &p.width, &p.height, &p.offsetx, &p.offsety, &p.next, &p.wait};
        static const char* const keys[] = {"x", "y", "width", "height", "offsetx", "offsety", "next", "wait"};
        for (int k = 0; k < 8; ++k) *fields[k] = plat::getprivateprofileint(section, keys[k], 0, ini);
        patterns.push_back(p);
    }
    sprite = std::make_unique<jz3Sprite>();
    if (!sprite->load(gamepath(image).c_str(), colorkey, 0)) {
        release();
        return 0;
    }
    setpattern(0);
    return 1;
}

void CAniSprite::setpattern(int32_t index) {
    if (patterns.empty() || index < 0 || static_cast<size_t>(index) >= patterns.size()) return;
    current = index;
    wait = patterns[static_cast<size_t>(index)].wait;
    counter = 0;
    next = patterns[static_cast<size_t>(index)].next;
}

void CAniSprite::update() {
    if (!sprite || current < 0 || static_cast<size_t>(current) >= patterns.size()) return;
    if (wait <= 0) return;
    // The counter stops once past the wait: a next pattern out of range
    // keeps this one for good without the count running on.
    if (counter <= wait) ++counter;
    if (counter > wait) setpattern(next);
}

void CAniSprite::render(int param) {
    if (!sprite || current < 0 || static_cast<size_t>(current) >= patterns.size()) return;
    const AniPattern& p = patterns[static_cast<size_t>(current)];
    // An empty rectangle is rendered too: the sprite draws nothing, and the
    // area of the pattern shown before is repainted.
    const int32_t px = clamp32(int64_t(p.offsetx) + x - scrollx);
    const int32_t py = clamp32(int64_t(p.offsety) + y - scrolly);
    sprite->setposition(static_cast<float>(px), static_cast<float>(py));
    const plat::rect r{p.x, p.y, clamp32(int64_t(p.x) + p.width), clamp32(int64_t(p.y) + p.height)};
    sprite->render(&r, param);
}

void CAniSprite::release() {
    sprite.reset();
    patterns.clear();
    current = wait = counter = next = 0;
}
