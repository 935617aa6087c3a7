// Showing finished frames in a window, and the display facts.
//
// A display belongs to one window.  With SDL it owns one renderer and one
// streaming texture in the back buffer's 16-bit format; on SDL's software
// renderer a 32-bit one in the window's format that the layer fills itself,
// converted and scaled: at a whole-number scale with the pixels the renderer
// would make, sharp, at any other smoothed bilinearly (presentscale.h).  A
// present uploads the frame and scales it to the window with its aspect
// ratio kept (the rest of the window black).  When the texture a present
// needs cannot be made, the one in use stays and the frame goes through the
// 16-bit texture, scaled by the renderer.  A present of a frame that did not change, at the
// same offset, with the same composition, in a window that was not exposed,
// resized or restored since, shows nothing new and is skipped: what is on
// screen stays.  Headless every present is recorded with a copy of what the
// window then shows and its offset.
//
// The desktop can always show a 16-bit window; a test setting reports a
// 32-bit desktop instead to exercise the full-screen-only path.  Full screen
// is borderless desktop full screen: the desktop mode itself is never
// changed, so changedisplaysettings only records the request.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/api.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace plat {

// A desktop format that cannot hold a 16-bit window.
inline constexpr int fmt_x8r8g8b8 = 22;

struct displaymode {
    int32_t width = 0;
    int32_t height = 0;
    int format = fmt_unknown;
};

// The desktop's mode: its size and format (fmt_r5g6b5 unless a test set
// another).  1 on success.
PLAT_API int getadapterdisplaymode(displaymode* out);
// The modes a full-screen display can take; the first 16-bit one is used
// when the desktop has another format.
PLAT_API std::vector<displaymode> enumadaptermodes();

// ChangeDisplaySettings results and flags.
inline constexpr int DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr int DISP_CHANGE_RESTART = 1;
inline constexpr int DISP_CHANGE_FAILED = -1;
inline constexpr uint32_t CDS_FULLSCREEN = 0x00000004;
// Switching to mode (none: back to the desktop's mode).  The desktop keeps
// its mode; the request is recorded and answers DISP_CHANGE_SUCCESSFUL, or
// what a test set.
PLAT_API int changedisplaysettings(const displaymode* mode, uint32_t flags);

// Test settings: the desktop's format, a desktop mode that cannot be read,
// the answer of changedisplaysettings, displays that cannot be made, and
// the next count texture operations of SDL displays (making a texture,
// filling it) that fail.
// resetdisplayfacts restores the defaults.
PLAT_API void setdesktopformat(int format);
PLAT_API void setdisplaymodeunreadable(bool fail);
PLAT_API void setdisplaychangeresult(int result);
PLAT_API void setdisplaycreatefailures(int count);
PLAT_API void settexturefailures(int count);
PLAT_API void resetdisplayfacts();
// Recorded display changes, oldest first (a mode with width 0: restore).
PLAT_API std::vector<displaymode> displaychanges();

// The presenting device of one window.  None when it cannot be made
// (the reason is written to stderr).
class display;
PLAT_API display* createdisplay(hwnd w, int32_t width, int32_t height, int format);
PLAT_API void destroydisplay(display* d);
// Shows the src part of the frame with its top-left corner at dest's
// top-left corner (dest minus src is the offset; the frame is not
// stretched beyond the scaling to the window), over black.  The window's
// composition, if any, is drawn on top.  changed says whether any pixel of
// the frame may differ from the frame of the last present; when it is false
// and nothing else differs (the parts, the composition, the window's need of
// a repaint), the window keeps what it shows.  1 on success.
PLAT_API int presentframe(display* d, const surface* frame, const rect* src, const rect* dest, bool changed = true);

// Headless record of presents.  The most recent ones keep a copy of the
// frame's pixels (rows packed, width x height values).
struct presentrecord {
    hwnd window = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int format = fmt_unknown;
    rect src;
    rect dest;
    int32_t dx = 0;  // dest.left - src.left
    int32_t dy = 0;  // dest.top - src.top
    // What the window shows after the present: the frame with the
    // composition drawn over it when it was shown anew, else the picture
    // shown before.
    std::vector<uint16_t> pixels;
    bool shown = false;  // the frame was uploaded and shown anew
};
// Presents asked for, and those that showed a frame anew (the rest were
// skipped because nothing on screen would change).
PLAT_API size_t presentcount();
PLAT_API size_t shownpresentcount();
// The last n presents (fewer when fewer are kept), oldest first.
PLAT_API std::vector<presentrecord> lastpresents(size_t n = 1);
PLAT_API void clearpresents();
// Number of displays made so far (device creations).
PLAT_API size_t displaycreations();

}  // namespace plat
