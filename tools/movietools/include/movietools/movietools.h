// Movie fixture writer: small movie files made through libavcodec, with a
// picture pattern that tests can compute for every frame and pixel.
#pragma once
#include <cstdint>
#include <vector>

namespace tqmov {

enum class kind {
    ffv1avi,   // lossless FFV1 video in AVI: frames decode to the pattern exactly
    mpeg1mp2,  // MPEG-1 video with MP2 sound in an MPEG program stream: the common case
};

struct moviespec {
    kind container = kind::ffv1avi;
    int width = 320;
    int height = 240;
    int frames = 10;
    int fps = 30;
    bool sound = false;  // a 440 Hz tone for the whole length
};

// The colour of pixel (x, y) of frame k, 0xRRGGBB.  Red and blue are
// multiples of 8 and green of 4, so both 16-bit formats hold it exactly.
uint32_t patternpixel(int frame, int x, int y);

// The file's bytes; empty when the encoders are missing.
std::vector<uint8_t> writemovie(const moviespec& spec);

}  // namespace tqmov
