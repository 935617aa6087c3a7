// The application object of the main program.
#include "host/hostapp.h"

#include <cstring>
#include <string>

#include "engine/plugin.h"
#include "engine/process.h"
#include "host/runscene.h"
#include "launcher/logoscene.h"
#include "launcher/menuscene.h"
#include "platform/files.h"

HostApp::HostApp() {
    scene = nullptr;
    classicon = nullptr;
}

HostApp::~HostApp() {
    delete scene;
    scene = nullptr;
    delete[] inputstate.keys;
    inputstate.keys = nullptr;
    inputstate.keycount = 0;
    if (process) {
        process->teardown();
        delete process;
        process = nullptr;
    }
    freeplugins();
    // An icon still installed goes back to the program's own.
    restoreicon();
}

int HostApp::init(plat::hinstance instance, const std::string& tail) {
    setname(tavikname, tavikname);
    readconfig(config);
    commandline = tail;
    int windowed = config[0] == 0 ? 1 : 0;
    int made = create(instance, commandline.data(), 640, 480, windowed, hosticonid);
    if (hwnd) programicon = reinterpret_cast<plat::hicon>(plat::getclasslongptr(hwnd, plat::GCL_HICON));
    if (!made) return 0;

    process = new Process;
    process->app = this;
    process->input = &inputstate;

    inputstate.keycount = 256;
    inputstate.keys = new jz3KeyState[256];
    for (int i = 0; i < 256; ++i) inputstate.keys[i] = jz3KeyState{i, BUTTON_UP};

    initscene(scenelogo, nullptr);
    showfps(0);
    return 1;
}

int HostApp::initscene(int kind, void* data) {
    setactivesprite(nullptr);
    jz3DXGAppScene* old = scene;
    scene = nullptr;
    scenekind = kind;

    std::string folder;
    const char* appfolder = static_cast<const char*>(data);
    if (kind == scenelogo) {
        scene = new LogoScene;
    } else if (kind == scenemenu) {
        if (!cmdline || !*cmdline) {
            scene = new MenuScene;
        } else {
            // The app named on the command line takes the menu's place, once.
            scenekind = kind = scenerun;
            folder = plat::getcurrentdirectory() + "\\apps\\" + cmdline + "\\";
            cmdline[0] = '\0';
            appfolder = folder.c_str();
        }
    }
    if (kind == scenerun) {
        bindplugins(appfolder ? appfolder : "");
        auto* run = new RunScene(this);
        if (!run->loadapp(appfolder ? appfolder : "")) {
            settitle(menutitle);
            delete run;
            // The previous scene stays; the kind stays that of an app until
            // the next switch.
            scene = old;
            return 1;
        }
        scene = run;
    }
    delete old;
    return 1;
}

plat::lresult HostApp::wmproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp) {
    if (message == plat::WM_KEYDOWN) {
        // ESC and F12 close the program, but not while an app runs.
        if ((wp == plat::wparam(plat::VK_ESCAPE) || wp == plat::wparam(plat::VK_F12)) && scenekind != scenerun)
            plat::destroywindow(window);
        return 0;
    }
    return jz3DXGApp::wmproc(window, message, wp, lp);
}

int HostApp::renderinit() {
    if (scene) scene->renderinit();
    return 1;
}

int HostApp::render() {
    if (scene) scene->render();
    return 1;
}

void HostApp::setappicon(plat::hicon icon) {
    restoreicon();
    if (!icon) return;
    if (!hwnd) {
        plat::destroyicon(icon);
        return;
    }
    classicon = reinterpret_cast<plat::hicon>(plat::setclasslongptr(hwnd, plat::GCL_HICON, reinterpret_cast<intptr_t>(icon)));
    appicon = icon;
}

void HostApp::restoreicon() {
    // Tracked by the app icon itself, so that the program's icon comes back
    // even when the class had none before.
    if (!appicon) return;
    if (hwnd && plat::iswindow(hwnd))
        plat::setclasslongptr(hwnd, plat::GCL_HICON, reinterpret_cast<intptr_t>(classicon));
    plat::destroyicon(appicon);
    appicon = nullptr;
    classicon = nullptr;
}

void HostApp::bindplugins(const char* folder) { ::bindplugins(process, folder); }

void HostApp::freeplugins() { ::freeplugins(); }
