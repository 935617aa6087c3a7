// The image loader: chooses the reader from the path's extension and puts
// the decoded pixels into textures.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include "jz3/imagefile.h"
#include "jz3/texture.h"
#include "platform/files.h"
#include "platform/msgbox.h"

namespace {

const char* const caption = "jz3DXGDLL";

void cannotopen(const char* path) {
    std::string text = path;
    text += "が開けません。";
    plat::messagebox(text, caption);
}

char* copyname(const char* s) {
    size_t n = std::strlen(s) + 1;
    char* p = new char[n];
    std::memcpy(p, s, n);
    return p;
}

// Copies rows of packed pixels into the locked texture.
int writepixels(jz3Texture* texture, const uint16_t* pixels) {
    plat::lockedrect locked;
    if (!texture->lock(&locked, 0, nullptr)) return 0;
    for (int y = 0; y < texture->height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch),
                    pixels + size_t(y) * size_t(texture->width), size_t(texture->width) * 2);
    texture->unlock();
    return 1;
}

}  // namespace

int loadcmp(jz3Texture* texture, const char* path, jz3TextureType type) {
    std::vector<uint8_t> file;
    jz3CmpImage image;
    int format = jz3DXGBase::s_d3dpp.backbufferformat;
    // A file that cannot be read whole or is not a well-formed image is
    // reported like one that cannot be opened.
    if (!plat::readnamed(path, file) || !decodecmp(file, format, image)) {
        cannotopen(path);
        return 0;
    }
    if (!texture->create(image.width, image.height, type, 0)) return 0;
    if (texture->format != format && !decodecmp(file, texture->format, image)) return 0;
    if (!writepixels(texture, image.pixels.data())) return 0;
    if (image.hasalpha) {
        if (!texture->alphamap) texture->alphamap = new jz3AlphaMap;
        texture->alphamap->set(image.alphawidth, image.alphaheight, image.alpha.data());
    }
    return 1;
}

int convertdib(jz3Texture* texture, const jz3Dib24& dib, jz3TextureType type) {
    if (!texture->create(dib.width, dib.height, type, 0)) return 0;
    std::vector<uint16_t> pixels;
    dibto16(dib, texture->format, pixels);
    return writepixels(texture, pixels.data());
}

jz3Texture* loadbmp(const char* path, jz3TextureType type) {
    std::vector<uint8_t> file;
    jz3Dib24 dib;
    if (!plat::readnamed(path, file) || !decodebmp(file, dib)) {
        cannotopen(path);
        return nullptr;
    }
    // The texture is the result even when its surface could not be made; it
    // then draws nothing.
    jz3Texture* texture = new jz3ImageTexture;
    convertdib(texture, dib, type);
    return texture;
}

jz3Texture* loadimage(const char* path, jz3TextureType type) {
    if (!path) return nullptr;
    std::string_view p = path;
    char ext[5] = {};
    if (p.size() >= 4)
        for (int i = 0; i < 4; ++i) {
            char c = p[p.size() - 4 + size_t(i)];
            ext[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
    jz3Texture* texture;
    if (ext[0] != '.') {
        texture = loadresource(path, type);
    } else if (std::strcmp(ext, ".cmp") == 0) {
        texture = new jz3ImageTexture;
        if (!loadcmp(texture, path, type)) {
            delete texture;
            texture = nullptr;
        }
    } else if (std::strcmp(ext, ".bmp") == 0) {
        texture = loadbmp(path, type);
    } else {
        texture = loadmovie(path, type);
    }
    if (texture) {
        delete[] texture->name;
        texture->name = copyname(path);
    }
    return texture;
}
