// Tests of the hi-score table: score.dat in the fixture game folder, written
// and read byte for byte by the test, and the table as the plug-in keeps it.
#pragma once
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "gamefixture.h"
#include "minigame/datapath.h"
#include "minigame/hiscore.h"
#include "platform/files.h"

namespace scorefile {

// One record as the test means it: a score and three glyphs.
struct rec {
    int32_t score;
    int32_t g0 = -1, g1 = -1, g2 = -1;
    bool operator==(const rec&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const rec& r) {
    return o << "{" << r.score << ", " << r.g0 << ", " << r.g1 << ", " << r.g2 << "}";
}

inline void le32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    out.push_back(uint8_t(u & 0xFF));
    out.push_back(uint8_t((u >> 8) & 0xFF));
    out.push_back(uint8_t((u >> 16) & 0xFF));
    out.push_back(uint8_t((u >> 24) & 0xFF));
}

// The bytes of a file: a tag, then the records as given (no padding).
inline std::vector<uint8_t> bytes(const std::string& tag, const std::vector<rec>& records) {
    std::vector<uint8_t> out(tag.begin(), tag.end());
    for (const rec& r : records) {
        le32(out, r.score);
        le32(out, r.g0);
        le32(out, r.g1);
        le32(out, r.g2);
    }
    return out;
}

// Ten records: the ones given, then empty ones (score 0, no glyphs).
inline std::vector<rec> ten(std::vector<rec> first) {
    while (first.size() < 10) first.push_back(rec{0});
    return first;
}

}  // namespace scorefile

class HiScoreTest : public GameTest {
protected:
    // score.dat as the game finds it, below the current directory.
    static std::filesystem::path scorepath() { return plat::hostpath(dataPath("score.dat")); }

    void removescore() {
        std::error_code ec;
        std::filesystem::remove_all(scorepath(), ec);
    }
    void SetUp() override {
        GameTest::SetUp();
        removescore();
    }
    void TearDown() override {
        removescore();
        GameTest::TearDown();
    }

    static void putscore(const std::vector<uint8_t>& bytes) {
        std::ofstream f(scorepath(), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<uint8_t> getscore() {
        std::ifstream f(scorepath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }

    // The module's table as records, for comparison.
    static std::vector<scorefile::rec> table() {
        std::vector<scorefile::rec> out;
        for (const HiScoreRecord& r : hiscores.records) out.push_back({r.score, r.glyphs[0], r.glyphs[1], r.glyphs[2]});
        return out;
    }
    static void settable(const std::vector<scorefile::rec>& records) {
        for (size_t i = 0; i < 10; ++i) {
            const scorefile::rec r = i < records.size() ? records[i] : scorefile::rec{0};
            hiscores.records[i].score = r.score;
            hiscores.records[i].glyphs[0] = r.g0;
            hiscores.records[i].glyphs[1] = r.g1;
            hiscores.records[i].glyphs[2] = r.g2;
        }
    }

    // Files of the game folder other than the fixture's own: what a write
    // leaves there (a temporary file would show).
    static std::vector<std::string> folderfiles() {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(scorepath().parent_path()))
            if (e.path().filename().string().find("score") != std::string::npos) out.push_back(e.path().filename().string());
        return out;
    }

    // Runs f while no file may grow beyond a few bytes: every write of the
    // table fails as on a full disk.
    template <class F>
    static void withfullDisk(F f) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &small);
        f();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_DFL);
    }
};

