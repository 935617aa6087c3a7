// Frame animations of an Image: the animation text file and the per-tick
// step through its records.
//
// An animation file: an ignored first line, then any number of
//   frame records:         a line starting with "0", the image file's name,
//                          eight integer lines (colour-key flag, left, top,
//                          right, bottom, blend, alpha, duration), one
//                          ignored line;
//   continuation records:  a line starting with "1", the name of the
//                          animation file to go on with;
// other lines are skipped.  A frame of duration d is shown for d + 1 ticks.
#include <cstring>
#include <memory>
#include <string>
#include "common/imagemethods.h"
#include "engine/image.h"
#include "jz3/sprite.h"
#include "platform/files.h"

namespace {

// How many files a chain of leading continuations may pass through before
// the animation is given up (a file that only names itself would never end).
constexpr int maxchain = 16;

// Integers as the standard atoi reads them (leading blanks, an optional
// sign, decimal digits; anything else ends the number), held to 32 bits.
int32_t readint(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > int64_t(1) << 32) v = int64_t(1) << 32;  // past every int32; kept from growing
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The line's text without its line end (CR and LF only).
std::string withoutend(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

void setname(AnimFrame* f, const std::string& name) {
    size_t n = std::min<size_t>(name.size(), sizeof f->name - 1);
    std::memcpy(f->name, name.data(), n);
    f->name[n] = 0;
}

// Reads the records of an open animation file into list.  false when the
// file ends inside a record, or is too long to be an animation file.
bool parseanim(plat::file* f, AnimFrame*& list) {
    std::string line;
    if (!f->gets(line)) return true;  // an empty file: no records
    while (f->gets(line)) {
        if (f->tell() > int64_t(plat::maxtextfile)) return false;
        if (line.empty()) continue;
        if (line[0] == '0') {
            auto frame = std::make_unique<AnimFrame>();
            frame->kind = animframe;
            std::string name;
            if (!f->gets(name)) return false;
            setname(frame.get(), withoutend(name));
            int32_t* fields[] = {&frame->colorkey, &frame->left,  &frame->top,   &frame->right,
                                 &frame->bottom,   &frame->blend, &frame->alpha, &frame->duration};
            for (int32_t* field : fields) {
                std::string number;
                if (!f->gets(number)) return false;
                *field = readint(number);
            }
            f->gets(line);  // the record's closing line; may be missing at the end
            jz3listappend(list, frame.release());
        } else if (line[0] == '1') {
            auto next = std::make_unique<AnimFrame>();
            next->kind = animcontinue;
            std::string name;
            if (!f->gets(name)) return false;
            setname(next.get(), withoutend(name));
            jz3listappend(list, next.release());
        }
    }
    return true;
}

}  // namespace

int Image::readanimfile(const char* name) {
    std::string current = name ? name : "";
    for (int depth = 0;; ++depth) {
        animcount = 0;
        jz3listdeleteall(anim);
        if (!name) return 1;
        plat::fileptr f = plat::opennamedptr(apppath(current.c_str()), true);
        if (!f) return 0;
        AnimFrame* list = nullptr;
        if (!parseanim(f.get(), list)) {
            jz3listdeleteall(list);
            return 0;
        }
        anim = list;
        if (!anim) return 1;
        if (anim->kind == animcontinue) {
            // A file that starts by going on with another: the other one is
            // read in its place.
            if (depth + 1 >= maxchain) {
                jz3listdeleteall(anim);
                return 0;
            }
            current = anim->name;
            continue;
        }
        // The first frame is shown at once.
        if (!hasframeimage(anim->name) && !loadimagefile(anim->name, 1, anim->colorkey)) return 0;
        if (sprite) sprite->setblend(static_cast<jz3spritealphaop>(anim->blend), static_cast<int16_t>(anim->alpha));
        return 1;
    }
}

void Image::stepanimation() {
    if (!anim) return;
    if (anim->duration > animcount) {
        ++animcount;
        return;
    }
    AnimFrame* done = anim;
    anim = static_cast<AnimFrame*>(done->next);
    done->next = nullptr;
    delete done;
    animcount = 0;
    if (!anim) return;
    if (anim->kind == animframe) {
        if (!hasframeimage(anim->name)) loadimagefile(anim->name, 1, anim->colorkey);
        if (sprite) sprite->setblend(static_cast<jz3spritealphaop>(anim->blend), static_cast<int16_t>(anim->alpha));
    } else if (anim->kind == animcontinue) {
        std::string next = anim->name;  // the record goes with the list it names the successor of
        readanimfile(next.c_str());
    }
}
