// The shipped game's folder, "apps\雲雀草\" below the current directory the
// program had when the plug-in was loaded (not the running app's folder):
// the parameter and mini-game plug-ins keep their data files there.
//
// Each plug-in that includes this keeps its own copy of the stored folder.
// Call initgamefolder() once when the plug-in is loaded; gamepath(name) then
// gives the path of a file of the game folder, as long as the name may be.
#pragma once
#include <string>
#include <string_view>

#include "platform/files.h"

// CP932 in the binary (the sources are compiled with a CP932 execution
// character set).
inline constexpr const char* gamefoldername = "apps\\雲雀草\\";

// The current directory at load time as a CP932 path ending in '\'; empty
// when it has no exact CP932 form, and the game folder is then taken
// relative to the current directory.
inline std::string& gamefolderbase() {
    static std::string base;
    return base;
}

inline void initgamefolder() {
    std::string& base = gamefolderbase();
    base.clear();
    // A name without an exact CP932 form comes back with '?' in place of
    // what has none, and then names no folder that exists.
    std::string cp = plat::getcurrentdirectory();
    if (cp.empty() || !plat::directoryexists(cp)) return;
    if (cp.back() != '\\') cp += '\\';
    base = std::move(cp);
}

// "<current directory>\apps\雲雀草\<name>": a fresh string per call.
inline std::string gamepath(std::string_view name) {
    std::string out = gamefolderbase();
    out += gamefoldername;
    out += name;
    return out;
}
