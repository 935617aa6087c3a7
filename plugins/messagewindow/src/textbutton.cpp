// The text button: an Image with a caption drawn on a layer of its own.
//
// Saved record (little-endian): the Image record, then the caption length
// (32-bit; 0: no caption, and the record ends), the caption without a
// terminator, and its x and y in the layer (32-bit signed each).
#include <cstring>
#include <string>

#include "common/imagemethods.h"
#include "engine/bytes.h"
#include "engine/convert.h"
#include "messagewindow/messagewindow.h"
#include "platform/files.h"

MethodDescriptor* TextButton::methods = nullptr;

namespace {

// The caption layer, a plain sprite of this deliverable.
class CaptionSprite : public jz3Sprite {};

const char* const captionname = "CSボタン";

}  // namespace

TextButton::TextButton() { typename_ = "CS"; }

TextButton::~TextButton() {
    delete caption;
    caption = nullptr;
    delete[] captiontext;
    captiontext = nullptr;
}

int TextButton::callmethod(int index) { return callmethodin(methods, index, this); }

int TextButton::render(int param) {
    if (sprite && !sprite->render(nullptr, param)) return 0;
    return caption ? caption->render(nullptr, param) : 1;
}

int TextButton::clear() {
    Image::clear();
    if (caption) caption->clear(1);
    return 1;
}

int TextButton::setposition(float nx, float ny) {
    Image::setposition(nx, ny);
    if (caption) caption->setposition(nx, ny);
    return 1;
}

void TextButton::makecaption() {
    if (caption || !sprite) return;
    // Every button's layer has the same name; not shared, so each has a
    // texture of its own.  Its size is the button's at this moment.
    caption = new CaptionSprite;
    caption->create(captionname, sprite->getwidth(), sprite->getheight(), 1, 0);
    caption->setposition(x, y);
}

int cs_settext(Object* self) {
    auto* b = static_cast<TextButton*>(self);
    if (!popexactcount(3)) return 0;
    std::string text;
    float y, x;
    if (!poptext(text) || !popfloat(y) || !popfloat(x)) return 0;
    // The layer takes its size from the button: a button that was neither
    // made nor loaded has none to give.
    if (!b->sprite) return 0;
    b->makecaption();
    setownedtext(b->captiontext, text);
    b->caption->textcolor = b->sprite->textcolor;
    b->captionx = ftoi(x);
    b->captiony = ftoi(y);
    b->caption->fill(0, 0, 0);
    b->caption->textout(b->captionx, b->captiony, b->captiontext, 0, nullptr);
    return 1;
}

int TextButton::savestate(plat::file* f) {
    if (!Image::savestate(f)) return 0;
    std::string rec;
    const size_t n = captiontext ? std::strlen(captiontext) : 0;
    putu32(rec, static_cast<uint32_t>(n));
    if (n) {
        rec.append(captiontext, n);
        puti32(rec, captionx);
        puti32(rec, captiony);
    }
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

const uint8_t* TextButton::loadstate(const uint8_t* p, const uint8_t* end) {
    const uint8_t* after = Image::loadstate(p, end);
    if (!after) return nullptr;
    ByteReader in(after, end);
    uint32_t n = 0;
    if (!in.u32(n)) return nullptr;
    if (n == 0) {
        delete[] captiontext;
        captiontext = nullptr;
        return in.pos();
    }
    std::string text;
    int32_t cx = 0, cy = 0;
    if (!in.text(text, n) || !in.i32(cx) || !in.i32(cy)) return nullptr;
    setownedtext(captiontext, text);
    captionx = cx;
    captiony = cy;
    // A button without a name has no sprite to size the layer: the caption
    // is kept for the next settext or save, undrawn.
    makecaption();
    if (caption) {
        caption->textcolor = sprite->textcolor;
        caption->textout(captionx, captiony, captiontext, 0, nullptr);
    }
    return in.pos();
}
