// Fuzz entry for rankdat.dat: any bytes parsed, then written as the file
// "rankdat.dat" of the current directory and read back through the loader,
// which must see the same fields; the name survives being written again.
// (The atomic save itself syncs to disk, too slow to run per input.)
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "minigame/ranking.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RankingMemo memo = parserankdat(bytes);
    for (const std::string* field : {&memo.name, &memo.mail})
        if (field->size() > 255 || field->find('\n') != std::string::npos ||
            field->find('\0') != std::string::npos)
            __builtin_trap();
    {
        std::ofstream f("rankdat.dat", std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    RankingMemo loaded;
    loadrankdat(loaded, "rankdat.dat");
    if (size <= 4096 && (loaded.name != memo.name || loaded.mail != memo.mail)) __builtin_trap();
    if (parserankdat(formatrankdat(memo.name, memo.mail)).name != memo.name) __builtin_trap();
    return 0;
}
