// Modal message boxes.  Text and caption are CP932.
//
// With SDL a box is drawn by the dialog group inside the game window (the
// window registered with setmessageboxbackdrop), over its last frame dimmed,
// so it is scaled with the window and shown full screen too; a box raised
// while a dialog is open is drawn over the dialog.  The caption, the text
// wrapped to the box and the buttons of its type: OK; OK and キャンセル;
// はい and いいえ.  The first button has the focus: Enter presses the
// focused button, Tab and the arrow keys move between them, Escape and the
// close box answer idok for mb_ok and idcancel for mb_okcancel, and do
// nothing for mb_yesno.  The box is modal as a dialog is: its loop keeps
// taking messages and drawing; a close request (or WM_QUIT) answers idok,
// idcancel or idno and is queued again for the program.  Where there is no
// game window yet (errors while it opens), SDL's own message box is shown,
// and where even that cannot open, the text goes to stderr as
// "caption: text" and the box answers as a close request would.
//
// Headless, boxes are recorded for tests and written to stderr as
// "caption: text" in UTF-8, never blocking.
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
// Headless: boxes are drawn in the game window and run as with SDL,
// answered by the dialog group's action queue (an empty queue answers as a
// close request would); they are still recorded.  Turned off by
// clearmessageboxes.
PLAT_API void setheadlessboxesinwindow(bool on);

}  // namespace plat
