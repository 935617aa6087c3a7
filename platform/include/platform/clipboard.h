// The clipboard's text.  With SDL it is the desktop's clipboard (UTF-8);
// headless a stand-in of the layer's own that tests read and set.  The
// system's side is CP932: text put on the clipboard is converted to UTF-8,
// text taken from it back to CP932, and characters that have no CP932 form
// are dropped.
#pragma once
#include <string>
#include <string_view>
#include "platform/api.h"

namespace plat {

// The clipboard's text as CP932 (empty when it holds no text).
PLAT_API std::string getclipboardtext();
// Puts CP932 text on the clipboard.  1 on success.
PLAT_API int setclipboardtext(std::string_view cp932);

// The clipboard as it holds the text: UTF-8.
PLAT_API std::string getclipboardutf8();
PLAT_API int setclipboardutf8(std::string_view utf8);

}  // namespace plat
