// Tavik: the program a player starts.  The whole command-line tail names an
// app folder under apps; without one the menu of installed apps is shown.
//
// The platform layer runs on SDL.  Setting the environment variable
// TAVIK_HEADLESS to 1 selects the headless backend instead (no window on the
// desktop, no sound, nothing blocks); it exists for automated runs of the
// program and is not a player setting.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/hostapp.h"
#include "platform/init.h"
#include "platform/strings.h"

int main(int argc, char** argv) {
    const char* headless = std::getenv("TAVIK_HEADLESS");
    bool useheadless = headless && std::strcmp(headless, "1") == 0;
    if (!plat::init(useheadless ? plat::backend::headless : plat::backend::sdl)) return 1;

    // The system's names are code page 932: arguments arrive in the
    // desktop's UTF-8 and are converted; one that is not UTF-8 is kept as
    // its bytes.
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        std::string converted;
        if (plat::utf8tocp932(argv[i] ? argv[i] : "", converted)) args.push_back(converted);
        else args.emplace_back(argv[i] ? argv[i] : "");
    }
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    int result = tavikmain(argc, pointers.data());
    plat::shutdown();
    return result;
}
