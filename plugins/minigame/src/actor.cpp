// The actor base: animation records, the animation step, drawing and the
// circle hit test.
#include "minigame/actor.h"

#include <cstring>
#include <string>

#include "engine/convert.h"
#include "platform/files.h"

namespace {

// The whole file as text mode reads it; false when it cannot be opened or
// is too large to be an animation (a continue record may name any file).
bool readtext(const char* path, std::string& text) {
    plat::fileptr f = plat::opennamedptr(path, true);
    if (!f) return false;
    char buffer[4096];
    for (size_t n; (n = f->read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, n);
        if (text.size() > plat::maxtextfile) return false;
    }
    return true;
}

void copypath(char (&field)[260], const char* path) {
    std::strncpy(field, path ? path : "", sizeof field - 1);
    field[sizeof field - 1] = 0;
}

}  // namespace

int trunci(double v) { return ftoi(v); }

ActorAnimFrame::~ActorAnimFrame() = default;

Actor::Actor() = default;

Actor::~Actor() { jz3listdeleteall(frames); }

int Actor::init() { return 1; }
void Actor::update() {}
int Actor::damage() { return 0; }
int Actor::hitTest(int, int, int) { return 0; }
void Actor::activate() { activated = 1; }
void Actor::renderinit() { stepanimation(); }

int Actor::draw(int front) {
    if (curframe && curframe->kind == actorpicture) {
        plat::rect r = curframe->rect();
        jz3Sprite::render(&r, front);
    } else if (!animfile[0]) {
        // An actor that never asked for an animation shows its whole image.
        jz3Sprite::render(nullptr, front);
    }
    return 1;
}

int Actor::readanimfile(const char* path) {
    std::string next = path ? path : "";
    // A file whose first record continues with another file is followed at
    // once, so the first record current is always a picture; a chain that
    // never reaches one ends with no records.
    for (int files = 0; files < maxanimchain; ++files) {
        copypath(animfile, next.c_str());
        animcounter = 0;
        jz3listdeleteall(frames);
        curframe = nullptr;
        std::string text;
        if (!readtext(animfile, text)) return 0;
        std::vector<ActorAnimRecord> records;
        parseanimfile(text, records);
        for (const ActorAnimRecord& r : records) {
            auto* f = new ActorAnimFrame;
            f->kind = r.kind;
            std::memcpy(f->values, r.values, sizeof f->values);
            copypath(f->name, r.name.c_str());
            jz3listappend(frames, f);
        }
        if (!frames || frames->kind != actorcontinue) {
            curframe = frames;
            return 1;
        }
        next = frames->name;
    }
    jz3listdeleteall(frames);
    curframe = nullptr;
    return 1;
}

void Actor::stepanimation() {
    if (!curframe) return;
    ++animcounter;
    if (curframe->duration() > animcounter) return;
    animcounter = 0;
    ActorAnimFrame* following = curframe->nextframe();
    // The last picture of a file without a closing continue record stays.
    if (!following) return;
    curframe = following;
    clear(1);
    if (curframe->kind == actorcontinue) {
        if (std::strcmp(curframe->name, animfile) == 0) {
            curframe = frames;
        } else {
            std::string path = curframe->name;
            readanimfile(path.c_str());
        }
    }
}

int Actor::circlehittest(int px, int py, int r) {
    int half = hitsize / 2;
    int cx = trunci(float(hitx) + x);
    int cy = trunci(float(hity) + y);
    return distancesquared(cx, cy, px, py) < squared(int64_t(half) + r) ? 1 : 0;
}
