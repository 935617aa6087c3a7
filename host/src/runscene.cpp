// The run scene: an app folder loaded into the engine and driven once per
// tick.
#include "host/runscene.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/plugin.h"
#include "engine/process.h"
#include "host/hostapp.h"
#include "host/orphans.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/window.h"

const char* const textnoversion = "このソランアプリには、バージョン情報が無いので実行する事が出来ません。";

namespace {
constexpr size_t titlemax = 255;
}  // namespace

RunScene::RunScene(HostApp* app) : app(app), process(app ? app->process : nullptr) {}

RunScene::~RunScene() {
    Process* p = process;
    if (p) {
        // Persistent globals changed in the last tick are written before
        // the globals go away.
        if (p->generalloaded && p->basedir) p->flushgeneral();
        p->reset();
        jz3listdeleteall(p->frames);
        p->generalloaded = 0;  // frame 0 went with the rest
        jz3listdeleteall(p->types);
        jz3listdeleteall(p->functions);
        if (p->basedir == folder) p->basedir = nullptr;
    }
    delete[] folder;
    folder = nullptr;
    if (app) app->restoreicon();
}

int RunScene::loadapp(const char* appfolder) {
    if (!app || !process || !appfolder) return 0;
    size_t n = std::strlen(appfolder);
    delete[] folder;
    folder = new char[n + 1];
    std::memcpy(folder, appfolder, n + 1);
    const std::string dir = folder;

    // A write cut short by a crash or a kill leaves its temporary file
    // beside its target (in this app's folder, the shipped game's, the
    // current directory); such files go before the app can write anything.
    removeorphanedwrites();

    // The first line of info.txt is the window title.
    if (plat::fileptr info = plat::openfileptr(dir + "info.txt", "r")) {
        std::string line;
        if (info->gets(line, titlemax)) {
            if (!line.empty() && line.back() == '\n') line.pop_back();
            app->settitle(line.c_str());
        }
    }

    if (!readobjlist()) return 0;

    // The version as a little-endian IEEE double, then the reserved word.
    std::vector<uint8_t> version;
    if (!plat::fileexists(dir + "tqver.dat") || !plat::readall(dir + "tqver.dat", version)) version.clear();
    plat::ByteReader in(version);
    double number = 0;
    uint32_t reserved = 0;
    if (!in.f64(number) || !in.u32(reserved)) {
        plat::messagebox(textnoversion, tavikname);
        return 0;
    }
    process->version = number;
    process->reserved = reserved;

    plat::hicon icon = nullptr;
    if (plat::fileexists(dir + "icon.ico")) icon = plat::loadiconfile(dir + "icon.ico", 16, 16);
    app->setappicon(icon);

    process->basedir = folder;
    return process->start() ? 1 : 0;
}

int RunScene::readobjlist() { return ::readobjlist(process, folder); }

int RunScene::renderinit() {
    Process* p = process;
    HostApp* a = app;
    p->runframe();
    if (p->exitflag) {
        // Back to the menu: this scene is deleted here and is not touched
        // again.
        a->initscene(scenemenu, nullptr);
        return 0;
    }
    if (p->unloading) p->runframe();
    return 0;
}

int RunScene::render() { return process->render(); }
