// Fuzz entry for rankdat.dat: any bytes parsed, then written as the file
// "rankdat.dat" of the current directory and read back through the loader,
// which must see the same fields; the fields written again and re-read.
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
    if (saverankdat(memo.name, memo.mail, "rankdat.dat")) {
        RankingMemo again;
        loadrankdat(again, "rankdat.dat");
        if (again.name.size() > memo.name.size() || again.mail.size() > memo.mail.size()) __builtin_trap();
    }
    return 0;
}
