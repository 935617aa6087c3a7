// The main program's application object: its settings file, its scenes (the
// launcher's logo and menu, and the run scene of an app), the keys that close
// it, the window title and the app's icon.
#pragma once
#include <cstdint>
#include <string>

#include "jz3/app.h"
#include "launcher/launcher.h"  // the program's name, the menu title, the scene kinds
#include "platform/window.h"

class Process;

class HostApp : public jz3DXGApp {
public:
    int32_t config[3] = {0, 0, 1};    // config.dat: full-screen flag, two kept values
    int32_t scenekind = -1;           // kind of the current scene
    plat::hicon classicon = nullptr;  // the class icon an installed app icon replaced
    Process* process = nullptr;       // the engine's execution context, owned
    plat::hicon appicon = nullptr;    // the installed app icon, owned while installed
    std::string commandline;          // backing store of jz3App::cmdline
    plat::hicon programicon = nullptr;  // the class icon made with the window

    HostApp();
    ~HostApp() override;

    // Settings, window, Process, registered-key table and the logo scene.
    // 0 when the window cannot be made.
    int init(plat::hinstance instance, const std::string& tail);

    int initscene(int kind, void* data) override;
    plat::lresult wmproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp) override;
    int renderinit() override;
    int render() override;

    void settitle(const char* text) {
        if (hwnd) plat::setwindowtext(hwnd, text);
    }
    // Installs an app's icon as the window class icon (none: the program's
    // own icon comes back).  The host owns the icon from here on.
    void setappicon(plat::hicon icon);
    void restoreicon();

    void bindplugins(const char* folder);
    void freeplugins();
};

// The settings file "config.dat" of the current directory: three 32-bit
// little-endian integers.  A file that is missing or shorter than 12 bytes
// gives the defaults 0, 0, 1, which are then written as a new file (a write
// that fails is not reported).
void readconfig(int32_t config[3]);

// The command-line tail names an app folder under apps: the arguments
// joined with single spaces.
std::string jointail(int argc, char** argv);
// A folder name may not reach outside apps: no path separator ('\' or '/',
// as characters, so a double-byte character's trail byte is not one) and no
// "..".
bool isappname(const std::string& name);

// Bitmap resources and the icon of the program, registered with the
// platform's resource registry before the window is made.
void registerhostresources();
// The icon resource id of the program.
inline constexpr int hosticonid = 101;

// The program: start-up, the message pump, shutdown.  tavikstart builds and
// initialises the application object (none when it fails), tavikend destroys
// it and its window; tavikmain runs the whole program.  The platform layer
// must be started before (main selects SDL or headless).
HostApp* tavikstart(int argc, char** argv);
void tavikend(HostApp* app);
int tavikmain(int argc, char** argv);
