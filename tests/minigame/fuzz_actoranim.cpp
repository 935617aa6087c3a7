// Fuzz entry for actor animation files: any bytes go through the reader,
// then, written as the file "anim.txt" of the current directory, through an
// actor that reads and steps the animation (continue records naming
// "anim.txt" loop, any other name is followed or missing).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "minigame/actor.h"
#include "platform/init.h"

namespace {
struct LayerShutdown {
    ~LayerShutdown() { plat::shutdown(); }
} layershutdown;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ActorAnimRecord> records;
    parseanimfile(text, records);
    {
        std::ofstream f("anim.txt", std::ios::binary | std::ios::trunc);
        f.write(text.data(), std::streamsize(text.size()));
    }
    Actor a;
    a.readanimfile("anim.txt");
    for (int i = 0; i < 64; ++i) a.stepanimation();
    return 0;
}
