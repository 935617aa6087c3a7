// Where the mini-game finds its data: the shipped game's folder below the
// current directory, whatever app is running.
#pragma once
#include <string>
#include <string_view>

// The game folder followed by a relative name, as every loader of the game
// takes it (relative to the current directory).
std::string dataPath(std::string_view relative);
