// tqsnd: writes the demo app's sounds at build time.
//   tqsnd chime OUT.wav     a short chime (wave file)
//   tqsnd tune OUT.sgt      a looping background tune (music segment)
#include <cstdio>
#include <cstring>

#include "soundtools/soundtools.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqsnd chime|tune OUT\n");
        return 2;
    }
    tqsnd::bytes b;
    if (std::strcmp(argv[1], "chime") == 0) b = tqsnd::chimewav();
    else if (std::strcmp(argv[1], "tune") == 0) b = tqsnd::tunesgt();
    else {
        std::fprintf(stderr, "tqsnd: unknown sound %s\n", argv[1]);
        return 2;
    }
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "tqsnd: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
