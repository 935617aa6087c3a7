// Movies shown as sprite images: a movie texture owns a movie that plays a
// media file; once per drawn frame the texture copies the movie's current
// frame into its pixels, so sprites that use it show the running movie.
// Playback starts when the file is opened and runs once to its end; the last
// frame stays.  Only one movie plays at a time: the hidden window a movie
// needs has one class, which cannot be registered twice, so a second movie
// opened while one is open gets a texture of one pixel.
#pragma once
#include <cstdint>
#include "jz3/api.h"
#include "jz3/app.h"
#include "jz3/texture.h"

namespace plat {
class movie;
}

class JZ3_API jz3Movie : public jz3Window {
public:
    plat::movie* player = nullptr;  // the decoder; none until open succeeds
    uint16_t* frame = nullptr;      // owned: width x height pixels, the last frame, rows bottom-up
    int width = 0;
    int height = 0;

    jz3Movie();
    ~jz3Movie() override;

    // Makes the hidden window, opens the file with frames in format (23 or
    // 24) and starts playback.  0 on any failure, leaving what was made for
    // release.
    int open(const char* name, int format, plat::hinstance instance, plat::hwnd parent);
    int getwidth() const { return width; }
    int getheight() const { return height; }
    // Copies the latest frame, flipped to top-down, to destination rows
    // pitch pixels apart.
    void copyframe(uint16_t* destination, int pitch);
    // Stops and frees everything, destroys the window and unregisters the
    // class (after which another movie can be opened).
    void release();
};

class JZ3_API jz3MovieTexture : public jz3ImageTexture {
public:
    jz3Movie* movie = nullptr;  // owned

    ~jz3MovieTexture() override;
    // Makes the movie and the texture: at the movie's size, or 1 x 1 when it
    // cannot be played.  1, unless not even that texture can be made.
    int open(const char* name, jz3TextureType type, plat::hinstance instance);
    int update() override;
};
