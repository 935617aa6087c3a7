// Animation files: any bytes as a .ani file load or are refused, and the
// player then updates and draws without reading outside its patterns or
// overflowing its sums.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "parameter/anisprite.h"
#include "common/gamefolder.h"
#include "imagetools/imagetools.h"
#include "jz3/renderlist.h"
#include "jz3/sprite.h"
#include "jz3/texture.h"
#include "platform/files.h"
#include "platform/init.h"
#include "platform/surface.h"

namespace {

// A game folder in a scratch folder with one picture the seeds name.
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    plat::init(plat::backend::headless);
    // A memory file system when there is one: rewriting a file in place is
    // flushed at every close on some disk file systems.
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_aniXXXXXX" : "/tmp/fuzz_aniXXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    // The game folder's files are read only inside the runtime tree, the
    // current directory.
    if (chdir(tmpl.c_str()) != 0) std::abort();
    static std::string folder = tmpl;
    gamefolderbase() = folder + "\\";
    std::filesystem::create_directories(plat::hostpath(gamepath("data\\")));
    std::filesystem::create_directories(plat::hostpath(gamepath("Images\\")));
    tqimg::cmpsource src;
    src.width = 32;
    src.height = 8;
    src.red.assign(256, 31);
    src.green.assign(256, 3);
    src.blue.assign(256, 9);
    std::vector<uint8_t> cmp = tqimg::writecmp(src);
    std::ofstream(plat::hostpath(gamepath("Images\\i.cmp")), std::ios::binary)
        .write(reinterpret_cast<const char*>(cmp.data()), std::streamsize(cmp.size()));
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });

    jz3DXGBase::s_d3dpp.backbufferformat = plat::fmt_r5g6b5;
    jz3DXGBase::s_screenwidth = 640;
    jz3DXGBase::s_screenheight = 480;
    jz3DXGBase::s_backbuffer = plat::surface::create(640, 480, plat::fmt_r5g6b5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setup();
    {
        std::ofstream out(plat::hostpath(gamepath("data\\f.ani")), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    {
        CAniSprite a;
        if (a.load("data\\f.ani", 1)) {
            if (!a.sprite || a.patterns.size() > size_t(maxpatterns)) std::abort();
        } else if (a.sprite || !a.patterns.empty()) {
            std::abort();
        }
        a.setposition(100, 100);
        for (int i = 0; i < 64; ++i) {
            a.update();
            if (!a.patterns.empty() && (a.current < 0 || size_t(a.current) >= a.patterns.size())) std::abort();
            a.render(0);
        }
        a.setscroll(-2147483647, 2147483647);
        a.render(1);
    }
    jz3SpriteRender::freelists();
    jz3DXGClear::freelist();
    jz3Sprite::s_texmanager.freeall();
    return 0;
}
