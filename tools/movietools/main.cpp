// tqmovie: writes a movie fixture file.
//   tqmovie OUT.mpg WIDTH HEIGHT FRAMES FPS [mpeg|ffv1] [sound]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movietools/movietools.h"

// Fills a moviespec from the arguments, has writemovie encode the whole movie in memory and then
// writes it out in one go, so a failed encoding leaves the output path untouched.
int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: tqmovie OUT WIDTH HEIGHT FRAMES FPS [mpeg|ffv1] [sound]\n");
        return 2;
    }
    tqmov::moviespec spec;
    spec.width = std::atoi(argv[2]);
    spec.height = std::atoi(argv[3]);
    spec.frames = std::atoi(argv[4]);
    spec.fps = std::atoi(argv[5]);
    // Anything but "ffv1", or no word at all, selects MPEG.
    spec.container = argc > 6 && std::strcmp(argv[6], "ffv1") == 0 ? tqmov::kind::ffv1avi : tqmov::kind::mpeg1mp2;
    spec.sound = argc > 7 && std::strcmp(argv[7], "sound") == 0;
    std::vector<uint8_t> bytes = tqmov::writemovie(spec);
    if (bytes.empty()) {
        std::fprintf(stderr, "tqmovie: the movie could not be encoded\n");
        return 1;
    }
    FILE* f = std::fopen(argv[1], "wb");
    // fclose belongs to the test because buffered bytes may fail to reach the disk until then.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "tqmovie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
