// The whole program on the demo app, started, back to the menu and ended as
// a player would, in a process of its own: the sanitizer build's leak
// checker then looks at everything that is left when the process ends,
// after the plug-ins were unloaded.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/hostapp.h"
#include "host/runscene.h"
#include "launcher/menuscene.h"
#include "platform/clock.h"
#include "platform/init.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "demoexit: %s\n", what);
    return 1;
}

// One pass of the loop with one tick due, then the queued messages; true
// once the program has been asked to end.
bool tick(HostApp* app) {
    plat::setclock(uint32_t(std::ceil(app->lasttime + jz3DXGApp::tickperiod)));
    app->loop();
    plat::msg m;
    while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (m.message == plat::WM_QUIT) return true;
        plat::translatemessage(&m);
        plat::dispatchmessage(&m);
    }
    return false;
}

// A left click at a client point: pressed in one tick, released in the next.
void click(HostApp* app, int x, int y, bool& quit) {
    plat::point p{x, y};
    plat::clienttoscreen(app->hwnd, &p);
    plat::injectcursorpos(p.x, p.y);
    plat::injectmousebutton(plat::VK_LBUTTON, true);
    quit = quit || tick(app);
    plat::injectmousebutton(plat::VK_LBUTTON, false);
    quit = quit || tick(app);
}

int run() {
    std::vector<std::string> all{"Tavik", "demo"};
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    HostApp* app = tavikstart(int(all.size()), argv.data());
    if (!app) return fail("the program did not start");
    int result = 0;
    bool quit = false;
    auto running = [&] { return dynamic_cast<RunScene*>(app->scene) != nullptr; };
    // The logo, then the demo named on the command line.
    for (int i = 0; i < 400 && !running() && !quit; ++i) quit = tick(app);
    if (!running()) result = fail("the demo did not start");
    // Twice: the demo played a little and taken back to the menu with ESC,
    // then started again from the menu, which frees the first plug-in set.
    for (int round = 0; round < 2 && !result; ++round) {
        if (round == 1) {
            click(app, 320, 100, quit);
            for (int i = 0; i < 10 && !running() && !quit; ++i) quit = tick(app);
            if (!running()) result = fail("the demo did not start from the menu");
        }
        // A click ends the greeting; the demo runs a while, then ESC takes
        // it back to the menu.
        click(app, 320, 240, quit);
        for (int i = 0; i < 120 && !quit; ++i) quit = tick(app);
        plat::injectkey(plat::DIK_ESCAPE, true);
        for (int i = 0; i < 2 && !quit; ++i) quit = tick(app);
        plat::injectkey(plat::DIK_ESCAPE, false);
        for (int i = 0; i < 2 && !quit; ++i) quit = tick(app);
        if (!result && !dynamic_cast<MenuScene*>(app->scene)) result = fail("ESC did not lead to the menu");
    }
    // ESC in the menu closes the program.
    plat::postmessage(app->hwnd, plat::WM_KEYDOWN, plat::wparam(plat::VK_ESCAPE), 0);
    for (int i = 0; i < 3 && !quit; ++i) quit = tick(app);
    if (!result && !quit) result = fail("ESC did not end the program");
    if (!result && !plat::messageboxes().empty()) result = fail("a message box was shown");
    tavikend(app);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: demoexit RUNTIME-TREE");
    if (!plat::init(plat::backend::headless)) return fail("the layer did not start");
    // A copy of the runtime tree, so that the demo's saves and screenshot
    // land in a folder of this run.
    std::string tmpl = (std::filesystem::temp_directory_path() / "demoexit-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return fail("no temporary folder");
    std::filesystem::path root = tmpl;
    std::error_code ec;
    for (const char* part : {"plugin", "apps/demo"}) {
        std::filesystem::create_directories(root / part);
        std::filesystem::copy(std::filesystem::path(argv[1]) / part, root / part,
                              std::filesystem::copy_options::recursive, ec);
        if (ec) return fail("the runtime tree could not be copied");
    }
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(root);
    int result = run();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(root, ec);
    plat::shutdown();
    if (!result) std::printf("1 passed, 0 failed\n");
    return result;
}
