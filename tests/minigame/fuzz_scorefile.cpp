// Fuzz entry for score.dat: any bytes are decoded into a table, and a table
// that decodes is written back and must decode to the same records with
// every glyph in range; then the bytes, written as the game folder's
// score.dat, go through the loader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>

#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/hiscore.h"
#include "platform/files.h"
#include "platform/init.h"
#include "platform/msgbox.h"

namespace {
struct LayerShutdown {
    ~LayerShutdown() { plat::shutdown(); }
} layershutdown;

bool same(const HiScoreTable& a, const HiScoreTable& b) {
    for (int i = 0; i < 10; ++i) {
        if (a.records[i].score != b.records[i].score) return false;
        for (int g = 0; g < 3; ++g)
            if (a.records[i].glyphs[g] != b.records[i].glyphs[g]) return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    HiScoreTable decoded{};
    if (decodehiscores(bytes, decoded)) {
        for (const HiScoreRecord& r : decoded.records)
            for (int32_t g : r.glyphs)
                if (g < noglyph || g >= glyphkinds) std::abort();
        const auto again = encodehiscores(decoded);
        HiScoreTable back{};
        if (!decodehiscores(again, back) || !same(decoded, back)) std::abort();
    }
    const std::filesystem::path file = plat::hostpath(dataPath("score.dat"));
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    loadHiScores();
    for (const HiScoreRecord& r : hiscores.records)
        for (int32_t g : r.glyphs)
            if (g < noglyph || g >= glyphkinds) std::abort();
    plat::clearmessageboxes();
    return 0;
}
