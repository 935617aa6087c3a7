// The program's entry: the command line, the application object, the message
// pump and the end.
#include <string>

#include "engine/process.h"
#include "host/hostapp.h"
#include "platform/msgbox.h"
#include "platform/sessionend.h"
#include "platform/window.h"

namespace {
// The module instance handed to the library (it identifies the program's
// resources; the registry itself is process-wide).
char instancetag;
plat::hinstance programinstance() { return &instancetag; }

// The display went away under the program: the process ends without the
// usual close, so what the close would keep is kept here: the persistent
// globals changed since the last tick, written whole or not at all.
void keepbeforeend(void* context) {
    Process* p = static_cast<HostApp*>(context)->process;
    if (p && p->generalloaded && p->basedir) p->flushgeneral();
}
}  // namespace

HostApp* tavikstart(int argc, char** argv) {
    registerhostresources();
    std::string tail = jointail(argc, argv);
    if (!isappname(tail)) {
        // A name that would reach outside the apps folder is not started;
        // the menu comes instead.
        std::string text = "「" + tail + "」はアプリのフォルダ名として使えません。";
        plat::messagebox(text, tavikname);
        tail.clear();
    }
    auto* app = new HostApp;
    app->setname(tavikname, tavikname);
    if (!app->init(programinstance(), tail)) {
        tavikend(app);
        return nullptr;
    }
    plat::setdisplaylosthook(keepbeforeend, app);
    return app;
}

void tavikend(HostApp* app) {
    if (!app) return;
    plat::setdisplaylosthook(nullptr, nullptr);
    plat::hwnd window = app->hwnd;
    plat::hicon icon = app->programicon;
    delete app;
    // The window outlives the application object only when the pump ended
    // some other way than through its destruction.
    if (window && plat::iswindow(window)) plat::destroywindow(window);
    // The class goes with the program, and the icon it was made with.
    if (plat::unregisterclass(tavikname, programinstance()) && icon) plat::destroyicon(icon);
}

int tavikmain(int argc, char** argv) {
    HostApp* app = tavikstart(argc, argv);
    if (!app) return 0;
    int result = app->run();
    tavikend(app);
    return result;
}
