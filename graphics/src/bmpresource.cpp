// Bitmap resources of the program: the blobs it registered at start-up
// under the type "BITMAP", found by name (or "#id").
#include "jz3/imagefile.h"
#include "jz3/texture.h"
#include "platform/msgbox.h"
#include "platform/resources.h"

jz3Texture* loadresource(const char* name, jz3TextureType type) {
    std::span<const uint8_t> data = plat::findresource(plat::rt_bitmap, name ? name : "");
    jz3Dib24 dib;
    // A resource is normally a packed bitmap; one registered as a whole
    // bitmap file (starting "BM", which no packed header does) is read too.
    bool isfile = data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
    if (data.empty() || !(isfile ? decodebmp(data, dib) : decodedib(data, dib))) {
        plat::messagebox("リソース読み込み失敗", name ? name : "");
        return nullptr;
    }
    jz3Texture* texture = new jz3ImageTexture;
    convertdib(texture, dib, type);
    return texture;
}
