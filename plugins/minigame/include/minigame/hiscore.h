// The hi-score table: the ten best scores, each with a name of up to three
// glyphs, kept for the whole plug-in run and mirrored in score.dat of the
// game folder.
//
// score.dat is 167 bytes, integers little-endian:
//   0          7  the tag "CDSCORE", no terminator
//   7 + 16 i   4  score of record i (signed)
//   11 + 16 i  4  glyph 0 of record i (0 to 31, -1 none)
//   15 + 16 i  4  glyph 1
//   19 + 16 i  4  glyph 2
// for the records i = 0 to 9, the best first.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/surface.h"

class jz3Sprite;

// Glyph g (0 to 31) is the cell in column g % 8 and row g / 8 of the glyph
// grid of the name-entry picture.
inline constexpr int32_t glyphkinds = 32;
inline constexpr int32_t noglyph = -1;

struct HiScoreRecord {
    int32_t score = 0;
    int32_t glyphs[3] = {};             // 0 to 31, or -1 for none
    jz3Sprite* glyphsprites[3] = {};   // draw the glyphs; the screens make them
};

struct HiScoreTable {
    HiScoreRecord records[10];
};

inline constexpr size_t scorefilesize = 167;

// The file's bytes for the table's scores and glyphs.
std::array<uint8_t, scorefilesize> encodehiscores(const HiScoreTable& table);
// Reads scores and glyphs from a file's bytes into the table (its sprites
// stay as they are).  1 when the bytes start with the tag and hold all ten
// records; 0 when they are damaged (another tag, or too short), and the
// table is left as it was.  A glyph outside -1 to 31 reads as -1.
int decodehiscores(std::span<const uint8_t> bytes, HiScoreTable& table);
// Every record: score 0 and no glyphs; the sprites stay.
void emptyhiscores(HiScoreTable& table);

// The 28 x 28 square of glyph g (0 to 31) in the name-entry picture, the
// source rectangle of its sprite.
plat::rect glyphsource(int glyph);

// The script's inithiscore: score.dat into the module's table.  A missing
// file is an empty table; a damaged one says so and empties the table.
void loadHiScores();
// Run by every new game object: a score.dat of another tag (an older
// version's) is replaced by an empty table, with a notice.
void checkScoreFile();
// Writes the module's table to score.dat as one step: the old file stays
// whole until the new one is complete.  1 on success; a failure is written
// to stderr (no box is shown) and the result is 0.
int writeScoreFile();
// Deletes the thirty glyph sprites of the module's table.
void freeglyphsprites();
