// The one-line text entry field.
#include "jz3/edit.h"

#include <cstring>
#include <string_view>

#include "jz3/app.h"
#include "platform/strings.h"

// The buffer starts zeroed, so text is a valid empty string from the start; drawtext and onchar
// rely on its terminator.
jz3DXGEdit::jz3DXGEdit() : text(new char[256]()), capacity(256), caretcount(0), caretstep(1), caretx(1) {}

jz3DXGEdit::~jz3DXGEdit() {
    delete[] text;
    text = nullptr;
    if (himc) plat::immdestroycontext(himc);
    himc = nullptr;
}

int jz3DXGEdit::create(const char* name, int width, int height, int colorkey, int share) {
    if (texture) {
        s_texmanager.release(texture);
        texture = nullptr;
    }
    texture = s_texmanager.create(name, width, height, 1, share);
    if (!texture) return 0;
    if (!fill(jz3DXGBase::getcolor(255, 255, 255))) return 0;
    plat::lockedrect locked;
    if (texture->lock(&locked, plat::lock_readonly, nullptr)) {
        // The fill has just made every pixel white, so the first one gives white exactly as this
        // texture's 16-bit format stores it, whichever format that is.
        drawstate.colorkey = *static_cast<const uint16_t*>(locked.bits);
        texture->unlock();
    }
    drawstate.fcolorkey = colorkey;
    // A repeated create replaces the input context, so the old one is destroyed first.
    if (himc) plat::immdestroycontext(himc);
    himc = plat::immcreatecontext();
    compform.dwStyle = plat::CFS_POINT;
    return 1;
}

int jz3DXGEdit::drawtext() {
    fill(uint8_t(255), uint8_t(255), uint8_t(255));
    // Empty text has no width to measure, so the caret goes straight to column 1, where text would
    // begin.
    if (!text[0]) {
        caretx = 1;
        return 1;
    }
    plat::textsize size;
    if (!textout(1, 1, text, 0, &size)) return 0;
    caretx = size.cx + 1;
    return 1;
}

void jz3DXGEdit::setcomposform() {
    // caretx counts from the field's left edge; adding the sprite's position places the
    // composition window at the caret.
    compform.ptCurrentPos.x = int32_t(float(caretx) + x);
    compform.ptCurrentPos.y = int32_t(y + 1);
    compform.rcArea = plat::rect{0, 0, texture ? texture->width : 0, texture ? texture->height : 0};
    plat::immsetcompositionwindow(himc, &compform);
    if (s_app && s_app->hwnd) plat::immassociatecontext(s_app->hwnd, himc);
}

void jz3DXGEdit::setactive(int flag) {
    if (flag) setcomposform();
    factive = flag;
    // Redrawing also wipes the caret line that render left in the texture.
    drawtext();
}

void jz3DXGEdit::onchar(int ch) {
    if (ch < 0 || ch > 0xFF) return;  // characters arrive as single bytes
    size_t length = std::strlen(text);
    if (ch == 8) {
        if (length == 0) return;
        // Remove the last whole character: found by walking the text from
        // its start, since a trail byte may look like a character of its own
        // (and a lead byte may follow a single-byte character).
        std::string_view view(text, length);
        size_t last = 0;
        for (size_t pos = 0; pos < length;) {
            last = pos;
            size_t n = plat::cp932charlen(view, pos);
            pos += n ? n : 1;
        }
        text[last] = 0;
        drawtext();
        // A text that had a single byte is empty now: the composition
        // window stays where it was.
        if (length >= 2) setcomposform();
        return;
    }
    if (ch == 9 || ch == 10 || ch == 13) return;
    // Other control characters (Escape, Ctrl combinations, Delete) are not
    // text.
    if (ch < 0x20 || ch == 0x7F) return;
    if (length + 2 > size_t(capacity)) {
        int grown = capacity + 256;
        char* bigger = new char[size_t(grown)]();
        std::memcpy(bigger, text, length + 1);
        delete[] text;
        text = bigger;
        capacity = grown;
    }
    text[length] = char(ch);
    text[length + 1] = 0;
    drawtext();
    setcomposform();
}

void jz3DXGEdit::renderinit() {
    caretcount += caretstep;
    // The count swings between 0 and 30, one step a call, so the caret fades smoothly.
    if (caretcount >= 30) caretstep = -1;
    if (caretcount < 1) caretstep = 1;
}

int jz3DXGEdit::render(const plat::rect* srcrect, int front) {
    if (factive && texture) {
        // The grey level peaks at 30 * 8 = 240, which fits a byte.
        uint8_t g = uint8_t(caretcount * 8);
        texture->line(caretx + 1, 1, caretx + 1, texture->height - 2, g, g, g);
    }
    return jz3Sprite::render(srcrect, front) ? 1 : 0;
}
