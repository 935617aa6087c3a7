// score.dat: a file written byte for byte loads into the table, the table is
// written back byte for byte and survives a round trip; missing, foreign,
// short, damaged and unwritable files; the check every new game object
// makes for an older version's file.
#include <climits>

#include "hiscorefixture.h"

using namespace scorefile;

namespace {

using ScoreFile = HiScoreTest;

const char* const damagedtext = "スコアデータが壊れています。\nデータを初期化します。";
const char* const versiontext =
    "ころころDASHのバージョンアップに伴い、古いスコアデータが使用できなくなりました。Xコアデータを初期化します。";
const char* const caption = "ころころDASH";

const std::vector<rec> sample = {{2500000, 0, 31, -1}, {1200000, 7, 8, 16}, {900, 3, -1, -1}, {15, 1, 2, 3},
                                 {-40, 4, 5, 6},       {0, -1, -1, -1},     {0, 9, 9, 9},     {7, 10, 11, 12},
                                 {INT_MIN, 30, 29, 28}, {INT_MAX, 31, 31, 31}};

const std::vector<rec> empty = ten({});

}  // namespace

TEST_F(ScoreFile, AFileWrittenByteForByteLoadsIntoTheTable) {
    std::vector<uint8_t> file = bytes("CDSCORE", sample);
    ASSERT_EQ(file.size(), 167u);
    putscore(file);
    bestscore = 123;
    loadHiScores();
    EXPECT_EQ(table(), sample);
    // The best score shown during play is the first record's.
    EXPECT_EQ(bestscore, 2500000);
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_F(ScoreFile, TheTableIsWrittenByteForByteAndReadBack) {
    settable(sample);
    ASSERT_EQ(writeScoreFile(), 1);
    EXPECT_EQ(getscore(), bytes("CDSCORE", sample));
    settable(empty);
    loadHiScores();
    EXPECT_EQ(table(), sample);
    // Only score.dat is left in the folder: the temporary file was renamed.
    EXPECT_EQ(folderfiles(), std::vector<std::string>{"score.dat"});
}

TEST_F(ScoreFile, ALongerFileLoadsItsFirstTenRecords) {
    std::vector<uint8_t> file = bytes("CDSCORE", sample);
    file.insert(file.end(), {1, 2, 3, 4, 5});
    putscore(file);
    loadHiScores();
    EXPECT_EQ(table(), sample);
    EXPECT_TRUE(plat::messageboxes().empty());
}

// Glyphs outside -1 to 31 read as none; scores are taken as they are, even
// negative ones (the board leaves out every score that is not above 0).
TEST_F(ScoreFile, GlyphsOutsideTheGridReadAsNone) {
    putscore(bytes("CDSCORE", ten({{500, 32, -2, 31}, {400, INT_MIN, INT_MAX, 0}, {-3, 100, -1, 5}})));
    loadHiScores();
    EXPECT_EQ(table(), ten({{500, -1, -1, 31}, {400, -1, -1, 0}, {-3, -1, -1, 5}}));
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_F(ScoreFile, BadFilesGiveAnEmptyTable) {
    enum kind { nofile, folder, file };
    struct row {
        const char* what;
        kind k;
        std::vector<uint8_t> bytes;
        bool damaged;  // the damaged-data notice and best score 0
    };
    const std::vector<uint8_t> good = bytes("CDSCORE", sample);
    const row rows[] = {
        {"missing", nofile, {}, false},
        {"a folder", folder, {}, false},
        {"another tag", file, bytes("CDSCORF", sample), true},
        {"lower-case tag", file, bytes("cdscore", sample), true},
        {"one byte short", file, std::vector<uint8_t>(good.begin(), good.end() - 1), true},
        {"the tag alone", file, bytes("CDSCORE", {}), true},
        {"half a record", file, std::vector<uint8_t>(good.begin(), good.begin() + 15), true},
        {"three bytes", file, bytes("CDS", {}), true},
        {"empty", file, {}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        removescore();
        if (r.k == folder) std::filesystem::create_directories(scorepath());
        if (r.k == file) putscore(r.bytes);
        settable(sample);
        bestscore = 777;
        plat::clearmessageboxes();
        loadHiScores();
        EXPECT_EQ(table(), empty);
        auto boxes = plat::messageboxes();
        if (r.damaged) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, damagedtext);
            EXPECT_EQ(boxes[0].caption, caption);
            EXPECT_EQ(boxes[0].type, plat::mb_ok);
            EXPECT_EQ(bestscore, 0);
            // The file is left for the next save to replace.
            EXPECT_EQ(getscore(), r.bytes);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(bestscore, 777);
        }
        EXPECT_EQ(std::filesystem::is_directory(scorepath()), r.k == folder);
        EXPECT_EQ(std::filesystem::exists(scorepath()), r.k != nofile);
    }
}

// A new game object looks at the tag only: the right tag is left alone even
// when the rest is short; another tag is an older version's file, replaced
// by an empty table with a notice.
TEST_F(ScoreFile, ANewGameReplacesAFileOfAnotherVersion) {
    struct row {
        const char* what;
        std::vector<uint8_t> file;
        bool replaced;
    };
    const row rows[] = {
        {"current", bytes("CDSCORE", sample), false},
        {"current but short", bytes("CDSCORE", {{5}}), false},
        {"the tag alone", bytes("CDSCORE", {}), false},
        {"older version", bytes("CDSCOR2", sample), true},
        {"short and foreign", bytes("CD", {}), true},
        {"empty", {}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        putscore(r.file);
        settable(sample);
        plat::clearmessageboxes();
        {
            CDash g;
        }
        auto boxes = plat::messageboxes();
        if (r.replaced) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, versiontext);
            EXPECT_EQ(boxes[0].caption, caption);
            EXPECT_EQ(getscore(), bytes("CDSCORE", empty));
            EXPECT_EQ(table(), empty);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(getscore(), r.file);
            EXPECT_EQ(table(), sample);
        }
    }
}

TEST_F(ScoreFile, ANewGameLeavesAMissingFileOrAFolderAlone) {
    settable(sample);
    {
        CDash g;
    }
    EXPECT_FALSE(std::filesystem::exists(scorepath()));
    std::filesystem::create_directories(scorepath());
    {
        CDash g;
    }
    EXPECT_TRUE(std::filesystem::is_directory(scorepath()));
    EXPECT_TRUE(plat::messageboxes().empty());
    EXPECT_EQ(table(), sample);
}

// A write that fails leaves the old file whole, shows no box and leaves no
// temporary file behind.
TEST_F(ScoreFile, AFailedWriteKeepsTheOldFile) {
    const std::vector<uint8_t> old = bytes("CDSCORE", sample);
    putscore(old);
    settable(ten({{99, 1, 2, 3}}));
    int written = 1;
    withfullDisk([&] { written = writeScoreFile(); });
    EXPECT_EQ(written, 0);
    EXPECT_EQ(getscore(), old);
    EXPECT_EQ(folderfiles(), std::vector<std::string>{"score.dat"});
    EXPECT_TRUE(plat::messageboxes().empty());

    // An older version's file that cannot be replaced stays too.
    const std::vector<uint8_t> foreign = bytes("OLDSCOR", sample);
    putscore(foreign);
    withfullDisk([&] { CDash g; });
    EXPECT_EQ(getscore(), foreign);
    EXPECT_EQ(folderfiles(), std::vector<std::string>{"score.dat"});

    // A folder in the file's place is not replaced.
    removescore();
    std::filesystem::create_directories(scorepath());
    EXPECT_EQ(writeScoreFile(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(scorepath()));
}

TEST_F(ScoreFile, EncodingAndDecodingAgree) {
    settable(sample);
    const auto encoded = encodehiscores(hiscores);
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), bytes("CDSCORE", sample));
    HiScoreTable back{};
    ASSERT_EQ(decodehiscores(encoded, back), 1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(back.records[i].score, sample[size_t(i)].score);
        EXPECT_EQ(back.records[i].glyphs[2], sample[size_t(i)].g2);
    }
    // A damaged input leaves the table as it was.
    HiScoreTable kept{};
    kept.records[3].score = 42;
    EXPECT_EQ(decodehiscores(std::span<const uint8_t>(encoded.data(), 166), kept), 0);
    EXPECT_EQ(kept.records[3].score, 42);
}
