// Writes the shipped game's generated data at build time:
//   hibari_genart <game folder> <table>...
#include <cstdio>
#include <string>

#include "gameart.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hibari_genart <game folder> <table>...\n");
        return 2;
    }
    // Tables are written in argument order. An unknown name is found only when its turn comes, so
    // the files of the tables before it are already on disk when the program returns 1.
    for (int i = 2; i < argc; ++i) {
        const gameart::table* t = gameart::findtable(argv[i]);
        if (!t) {
            std::fprintf(stderr, "hibari_genart: no table %s\n", argv[i]);
            return 1;
        }
        std::string error;
        if (!gameart::write(*t, argv[1], error)) {
            std::fprintf(stderr, "hibari_genart: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
