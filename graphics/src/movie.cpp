// Movie textures: the platform's movie player behind a hidden window of the
// class "jz3Movie", its frames copied into the texture once per drawn frame.
#include "jz3/movie.h"

#include <cstring>

#include "jz3/imagefile.h"
#include "jz3/sprite.h"
#include "platform/movie.h"
#include "platform/window.h"

jz3Movie::jz3Movie() { setname("jz3Movie", "jz3Movie"); }

jz3Movie::~jz3Movie() { release(); }

int jz3Movie::open(const char* name, int format, plat::hinstance instance, plat::hwnd parent) {
    // The class can be registered only once: a second movie while one is
    // open fails here.
    if (!create(instance, 0, plat::SW_HIDE, parent)) return 0;
    if (!name) return 0;
    if (player) {
        plat::closemovie(player);
        player = nullptr;
    }
    player = plat::openmovie(name, format);
    if (!player) return 0;
    width = plat::moviewidth(player);
    height = plat::movieheight(player);
    delete[] frame;
    frame = new uint16_t[size_t(width) * size_t(height)];
    // Black until the first frame has been taken.
    std::memset(frame, 0, size_t(width) * size_t(height) * 2);
    return 1;
}

void jz3Movie::copyframe(uint16_t* destination, int pitch) {
    if (!player || !frame || !destination) return;
    // The newest frame the clock has made due; when none came, the previous
    // contents stay.
    if (plat::updatemovie(player)) {
        if (const uint16_t* latest = plat::movieframe(player))
            std::memcpy(frame, latest, size_t(width) * size_t(height) * 2);
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(destination + size_t(y) * size_t(pitch), frame + size_t(height - 1 - y) * size_t(width),
                    size_t(width) * 2);
}

void jz3Movie::release() {
    if (player) {
        plat::closemovie(player);
        player = nullptr;
    }
    delete[] frame;
    frame = nullptr;
    if (hwnd) {
        plat::destroywindow(hwnd);
        plat::unregisterclass(classname, hinstance);
    }
    hinstance = nullptr;
    hwnd = nullptr;
}

jz3MovieTexture::~jz3MovieTexture() { delete movie; }

int jz3MovieTexture::open(const char* name, jz3TextureType type, plat::hinstance instance) {
    format = s_d3dpp.backbufferformat;
    delete movie;
    movie = new jz3Movie;
    plat::hwnd parent = jz3DXGObject::s_app ? jz3DXGObject::s_app->hwnd : nullptr;
    if (movie->open(name, format, instance, parent)) {
        // The frame's size is bounded by the player, never beyond what a
        // texture may be.
        if (!create(movie->getwidth(), movie->getheight(), type, s_d3dpp.backbufferformat)) return 0;
        return update();
    }
    // Not playable: a texture of one pixel; the movie object stays.
    return create(1, 1, type, s_d3dpp.backbufferformat);
}

int jz3MovieTexture::update() {
    if (!movie) return 0;
    if (!surface) return 1;
    fmodified = 1;
    plat::lockedrect lr;
    if (!lock(&lr, 0, nullptr)) return 1;
    // A movie that did not open has no frame: the one pixel stays as made.
    movie->copyframe(static_cast<uint16_t*>(lr.bits), lr.pitch / 2);
    unlock();
    return 1;
}

jz3Texture* loadmovie(const char* path, jz3TextureType type) {
    auto* texture = new jz3MovieTexture;
    texture->open(path, type, jz3getinstance());
    return texture;
}
