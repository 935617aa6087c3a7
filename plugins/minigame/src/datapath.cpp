// The names of the game's data files.  They stay relative to the current
// directory, as the animation files' continue records name them, so that a
// record naming its own file is recognised byte for byte and loops without
// reading the file again.
#include "minigame/datapath.h"

#include "common/gamefolder.h"

std::string dataPath(std::string_view relative) {
    std::string path = gamefoldername;
    path.append(relative);
    return path;
}
