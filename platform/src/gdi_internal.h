// Internals shared by the text group's sources.
#pragma once
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace plat {

// The font file for a record: the face-name override, the installed face
// (Japanese faces mapped to the IPA fonts), else the fallback.  *realbold
// and *realitalic tell whether the file is itself a bold or italic face.
// Empty when none is found.
struct fontchoice {
    std::string path;
    int index = 0;  // face index inside the file
    bool realbold = false;
    bool realitalic = false;
};
// Candidates in order of preference; the caller takes the first that opens.
std::vector<fontchoice> findfontfiles(const logfonta& lf);

// Releases the default font, FreeType and fontconfig at layer shutdown.
void gdishutdown();
void fontlookupshutdown();

}  // namespace plat
