// Media streams: opening any bytes (allowed containers only, no second
// file) and decoding a few packets' worth of audio.
#include <vector>

#include "platform/audiostream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::mediastream* m = plat::openmediastreammemory(std::span<const uint8_t>(data, size));
    if (!m) return 0;
    plat::streamsource* src = plat::mediastreamsource(m);
    std::vector<int16_t> out(4096 * 2);
    for (int i = 0; i < 8; ++i) {
        plat::streamchunk c = src->produce(out.data(), 4096);
        if (c.frames > 4096) __builtin_trap();
        if (c.ended) break;
    }
    src->rewind();
    src->produce(out.data(), 1024);
    plat::closemediastream(m);
    return 0;
}
