// Input method: composition of Japanese text in place.
//
// A window with an input context associated shows the text being composed
// at the point its composition form names (client coordinates), drawn over
// the presented frame; committed text reaches the window as WM_CHAR
// messages carrying its CP932 bytes, a double-byte character as its lead
// byte and then its trail byte.  With SDL this runs on SDL's text input and
// editing events; headless a test injects composition and committed text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/api.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace plat {

struct imecontext;
using himc = imecontext*;

inline constexpr uint32_t CFS_DEFAULT = 0x0000;
inline constexpr uint32_t CFS_RECT = 0x0001;
inline constexpr uint32_t CFS_POINT = 0x0002;

// COMPOSITIONFORM.
struct compositionform {
    uint32_t dwStyle = 0;
    point ptCurrentPos;
    rect rcArea;
};

PLAT_API himc immcreatecontext();
PLAT_API int immdestroycontext(himc c);
// Attaches the context to the window (none detaches: nothing is composed
// in place there) and returns the one attached before.
PLAT_API himc immassociatecontext(hwnd w, himc c);
PLAT_API himc immgetcontext(hwnd w);
PLAT_API int immsetcompositionwindow(himc c, const compositionform* form);
PLAT_API int immgetcompositionwindow(himc c, compositionform* form);

// What the window shows of a composition now: the text (CP932) and the
// client point of the composition window; empty text when nothing is being
// composed or no context is attached.
struct compositionview {
    std::string text;
    point at;
};
PLAT_API compositionview currentcomposition(hwnd w);

// Headless injection, text in UTF-8 as an input method hands it over.
// Committed text is converted to CP932 and posted to the window as WM_CHAR
// bytes (characters without a CP932 form become '?'); a composition replaces
// the text being composed (empty ends it).
PLAT_API void injectcommittext(hwnd w, std::string_view utf8);
PLAT_API void injectcomposition(hwnd w, std::string_view utf8);

}  // namespace plat
