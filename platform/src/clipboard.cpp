// The clipboard: SDL's, or a stand-in when headless.
#include "platform/clipboard.h"

#include <SDL.h>

#include "platform/init.h"
#include "platform/strings.h"
#include "strings_internal.h"

namespace plat {
namespace {

std::string& standin() {
    static std::string text;
    return text;
}

}  // namespace

std::string getclipboardutf8() {
    if (current() != backend::sdl) return standin();
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

int setclipboardutf8(std::string_view utf8) {
    if (current() != backend::sdl) {
        standin().assign(utf8.data(), utf8.size());
        return 1;
    }
    std::string text(utf8);
    return SDL_SetClipboardText(text.c_str()) == 0 ? 1 : 0;
}

std::string getclipboardtext() {
    std::string utf8 = getclipboardutf8(), out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        size_t n = 0;
        char32_t c = utf8at(utf8, pos, &n);
        pos += n ? n : 1;
        // A character the system cannot hold is left out rather than turned
        // into something the player did not copy.
        if (c != char32_t(-1)) out += cp932encode(c);
    }
    return out;
}

int setclipboardtext(std::string_view cp932) { return setclipboardutf8(cp932toutf8(cp932)); }

}  // namespace plat
