// The shipped game's generated data: every picture, font, animation and ini
// file of its game folder, described by tables.  Each plug-in of the game
// adds its own table (tables.cpp lists them); the generator program writes a
// table's files into a folder at build time, and tests write the same files
// into their fixture folders.
//
// Every picture is drawn in colours of its own, exact in 16 bits (5 bits a
// channel), so a test can tell from one pixel of a frame which picture, and
// which cell or box of it, is shown there.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gameart {

// The game folder below the current directory, where the game's plug-ins
// look for their files and where animation files name their continue
// targets (CP932).
inline constexpr const char* gamefolder = "apps\\雲雀草\\";

// A box of its own colour inside a picture.
struct box {
    int x, y, w, h;
};

struct picture {
    const char* path;  // CP932 with backslashes, relative to the game folder
    int width, height;  // of one cell
    int cells = 1;      // cells side by side, each in its own colour
    bool keyed = false;  // a frame of the key colour round every cell: the top-left pixel is the key
    std::vector<box> boxes = {};
};

struct textfile {
    const char* path;
    std::string text;  // written as it is (CP932, CR LF)
};

struct fontfile {
    const char* path;
    int height, weight;
    const char* face;  // CP932
};

struct table {
    const char* name;
    int colourbase;  // first colour number of the table (tables keep apart)
    std::vector<picture> pictures;
    std::vector<textfile> texts;
    std::vector<fontfile> fonts;
};

// The frame colour of keyed pictures (0x00RRGGBB), used by no part.
inline constexpr uint32_t keycolour = 0xF800F8;

// The colour (0x00RRGGBB) of part n of a picture: cells first, then boxes.
// 0 when the table has no such picture or part.
uint32_t colour(const table& t, std::string_view path, int part = 0);
// The same as a 16-bit R5G6B5 pixel.
uint16_t pixel(const table& t, std::string_view path, int part = 0);

// Writes a table's files below folder (a host path), making folders as
// needed.  false with a message on failure.
bool write(const table& t, const std::string& folder, std::string& error);

// The tables of the game, and one by name (null when there is none).
std::span<const table* const> tables();
const table* findtable(std::string_view name);

// The parameter plug-in's table ("parameter").
const table& parametertable();
// The mini-game's table ("minigame").
const table& minigametable();
// The mini-game's hi-score screens ("rank").
const table& ranktable();

}  // namespace gameart
