// Modal message boxes.  Text and caption are CP932.  With SDL they are shown
// as SDL message boxes (converted to UTF-8); headless they are recorded for
// tests and written to stderr as "caption: text" in UTF-8, never blocking.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "platform/api.h"

namespace plat {

// Button sets and answers, with the values the system's code uses.
enum : unsigned { mb_ok = 0x0, mb_okcancel = 0x1, mb_yesno = 0x4 };
enum : int { idok = 1, idcancel = 2, idyes = 6, idno = 7 };

// Shows the box and returns the button chosen (idok, idyes, idno, ...).
// Headless: returns the next queued answer, or by default idok for mb_ok,
// idcancel for mb_okcancel and idno for mb_yesno, so a retry question never
// loops in a test.
PLAT_API int messagebox(std::string_view text, std::string_view caption, unsigned type = mb_ok);

// The SDL window (SDL_Window*) that boxes are made modal to; none by default.
PLAT_API void setmessageboxwindow(void* sdlwindow);

// Headless record: every box shown, oldest first (CP932 as given).
struct messageboxrecord {
    std::string text;
    std::string caption;
    unsigned type = mb_ok;
};
PLAT_API std::vector<messageboxrecord> messageboxes();
PLAT_API void clearmessageboxes();
// Answer for the next headless box (answers are used in queue order);
// cleared by clearmessageboxes.
PLAT_API void queuemessageboxanswer(int answer);

}  // namespace plat
