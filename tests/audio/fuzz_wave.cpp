// Wave reader: any bytes are refused or give whole stereo frames, never a
// read outside the input.
#include <cstdlib>

#include "jz3/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jz3WaveFormat format;
    std::vector<int16_t> frames;
    if (!jz3readwave(std::span<const uint8_t>(data, size), format, frames)) {
        if (!frames.empty()) std::abort();
        return 0;
    }
    if (frames.empty() || frames.size() % 2) std::abort();
    if (format.channels < 1 || format.channels > 2) std::abort();
    return 0;
}
