// The hi-score table and its file score.dat: reading with the damaged-data
// notice, the check every new game object runs for an older version's file,
// and writing the table as one step.
#include "minigame/hiscore.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jz3/sprite.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

namespace {

// Keeps the global hi-score table and its file in step. The file is the seven-byte tag followed by
// 16 bytes per record: the score and three glyph numbers, each 32 bits. checkScoreFile() looks at
// the tag alone and replaces a file that lacks it, while loadHiScores() also needs the full
// length. The encoder and decoder spell out the layout separately and must change together.
constexpr char scoretag[7] = {'C', 'D', 'S', 'C', 'O', 'R', 'E'};
constexpr const char* scorefile = "score.dat";
constexpr const char* caption = "ころころDASH";

// Stores the lowest byte first: 1000 (0x3E8) becomes E8 03 00 00.
void put32(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

bool hastag(std::span<const uint8_t> bytes) {
    return bytes.size() >= sizeof scoretag && std::memcmp(bytes.data(), scoretag, sizeof scoretag) == 0;
}

// The first bytes of score.dat, at most n; false when the file cannot be
// opened (missing, a folder, unreadable).
bool readscorefile(size_t n, std::vector<uint8_t>& out) {
    plat::fileptr f = plat::opennamedptr(dataPath(scorefile));
    if (!f) return false;
    out.resize(n);
    // Cut to the bytes really read, so a short file fails the callers' tag or length test.
    out.resize(f->read(out.data(), n));
    return true;
}

}  // namespace

std::array<uint8_t, scorefilesize> encodehiscores(const HiScoreTable& table) {
    std::array<uint8_t, scorefilesize> out{};
    std::memcpy(out.data(), scoretag, sizeof scoretag);
    uint8_t* p = out.data() + sizeof scoretag;
    for (const HiScoreRecord& r : table.records) {
        put32(p, r.score);
        for (int g = 0; g < 3; ++g) put32(p + 4 + 4 * g, r.glyphs[g]);
        p += 16;
    }
    return out;
}

int decodehiscores(std::span<const uint8_t> bytes, HiScoreTable& table) {
    // Tested before the first write, so refused data leaves the table untouched.
    if (!hastag(bytes) || bytes.size() < scorefilesize) return 0;
    plat::ByteReader in(bytes);
    in.skip(sizeof scoretag);
    for (HiScoreRecord& r : table.records) {
        in.i32(r.score);
        for (int g = 0; g < 3; ++g) {
            int32_t v = noglyph;
            in.i32(v);
            // A glyph number outside the known range becomes noglyph, while the rest of the record
            // is kept.
            r.glyphs[g] = v >= noglyph && v < glyphkinds ? v : noglyph;
        }
    }
    return 1;
}

void emptyhiscores(HiScoreTable& table) {
    for (HiScoreRecord& r : table.records) {
        r.score = 0;
        for (int32_t& g : r.glyphs) g = noglyph;
    }
}

plat::rect glyphsource(int glyph) {
    // Eight glyphs to a row, 38 pixels apart and 28 square: glyph 10 is column 2, row 1, giving
    // 268, 268, 296, 296.
    const int c = glyph % 8, r = glyph / 8;
    return plat::rect{192 + 38 * c, 230 + 38 * r, 220 + 38 * c, 258 + 38 * r};
}

void loadHiScores() {
    std::vector<uint8_t> bytes;
    if (!readscorefile(scorefilesize, bytes)) {
        emptyhiscores(hiscores);
        return;
    }
    if (decodehiscores(bytes, hiscores)) {
        // Relies on record 0 holding the highest score.
        bestscore = hiscores.records[0].score;
        return;
    }
    plat::messagebox("スコアデータが壊れています。\nデータを初期化します。", caption, plat::mb_ok);
    emptyhiscores(hiscores);
    bestscore = 0;
}

void checkScoreFile() {
    std::vector<uint8_t> bytes;
    // A missing file passes silently; an empty one lacks the tag and is replaced.
    if (!readscorefile(sizeof scoretag, bytes) || hastag(bytes)) return;
    plat::messagebox("ころころDASHのバージョンアップに伴い、古いスコアデータが使用できなくなりました。"
                     "Xコアデータを初期化します。",
                     caption, plat::mb_ok);
    emptyhiscores(hiscores);
    writeScoreFile();
}

int writeScoreFile() {
    const std::string path = dataPath(scorefile);
    const auto bytes = encodehiscores(hiscores);
    plat::atomicwriter w;
    // Each step runs only if the one before succeeded, so 1 means that the commit went through.
    if (w.open(path) && w.write(bytes.data(), bytes.size()) && w.commit()) return 1;
    std::fprintf(stderr, "hi-score table not saved: %s cannot be written\n", plat::cp932toutf8(path).c_str());
    return 0;
}

void freeglyphsprites() {
    for (HiScoreRecord& r : hiscores.records)
        for (jz3Sprite*& s : r.glyphsprites) {
            delete s;
            s = nullptr;
        }
}
