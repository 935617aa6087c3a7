// The game folder and the names of its data files.
#include "minigame/datapath.h"

const char* const gamefolder = "apps\\雲雀草\\";

std::string dataPath(std::string_view relative) {
    std::string path = gamefolder;
    path.append(relative);
    return path;
}
