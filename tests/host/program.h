// The whole program in-process, headless: a fresh runtime tree per test
// (plugin/zbpBase.Dll is the test base plug-in), fixture apps made with the
// module assembler, the program started through tavikstart and driven one
// tick at a time with injected input and the settable clock.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/plugin.h"
#include "engine/process.h"
#include "host/hostapp.h"
#include "host/runscene.h"
#include "jz3/renderlist.h"
#include "jz3/sprite.h"
#include "launcher/logoscene.h"
#include "launcher/menuscene.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/modules.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "tqasm/tqasm.h"
#include "resetlayer.h"

// The functions of the test base plug-in, in the order every fixture's
// obj.lst lists them.
inline const char* const fixturefuncs = ".funcs mark yield hold exit fail\n";

// Module sources.
inline std::string modulesource(const std::string& body) {
    return std::string(".version 2.4\n.types Number\n") + fixturefuncs + body;
}
// general: marks its number, then ends (main starts).
inline std::string generalmarking(int n) { return modulesource("invokef mark, " + std::to_string(n) + "\nend\n"); }
// main: marks its number and waits for good.
inline std::string mainholding(int n) { return modulesource("invokef mark, " + std::to_string(n) + "\ninvokef hold\nend\n"); }
// main: marks n, runs for ticks more ticks, marks n + 1 and exits.
inline std::string mainexiting(int n, int ticks) {
    return modulesource("decl Number\ndecl Number\ninvokef mark, " + std::to_string(n) +
                        "\nloop: invokef yield\naddf mod:0, 1\nassign mod:1, mod:0\nltf mod:1, " +
                        std::to_string(ticks) + "\njz mod:1, done\njmp loop\ndone: invokef mark, " +
                        std::to_string(n + 1) + "\ninvokef exit\nend\n");
}

struct AppFiles {
    std::string general = generalmarking(100);
    std::string main = mainholding(1);
    std::vector<std::string> types{"Number"};
    std::vector<std::string> functions{"mark", "yield", "hold", "exit", "fail"};
    bool version = true;
    bool hasgeneral = true;
    // info.txt exactly as written; empty: none.
    std::string info = "App\r\nfirst\r\nsecond\r\n";
    bool readme = false;
    std::vector<uint8_t> icon;  // icon.ico when not empty
};


class ProgramTest : public ::testing::Test {
protected:
    std::filesystem::path root;
    std::filesystem::path oldcwd;
    HostApp* app = nullptr;
    bool quit = false;
    int ticks = 0;

    void SetUp() override {
        resetlayer();
        std::filesystem::create_directories(TQ_HOST_FIXTURES);
        std::string tmpl = std::string(TQ_HOST_FIXTURES) + "/run-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root / "plugin");
        std::filesystem::create_directories(root / "apps");
        std::filesystem::copy_file(TQ_HOST_BASE_PLUGIN, root / "plugin" / "zbpBase.Dll");
        oldcwd = std::filesystem::current_path();
        std::filesystem::current_path(root);
    }

    void TearDown() override {
        finish();
        std::filesystem::current_path(oldcwd);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Writes a file by its system path (CP932, backslashes).
    static void writefile(const std::string& path, const std::string& bytes) {
        plat::fileptr f = plat::openfileptr(path, "wb");
        ASSERT_TRUE(f) << path;
        ASSERT_EQ(f->write(bytes.data(), bytes.size()), 1);
    }
    static std::string assemble(const std::string& source) {
        tqasm::result r = tqasm::assemble(source, tqasm::encoding::cp932);
        EXPECT_TRUE(r.ok) << r.error;
        return std::string(r.bytes.begin(), r.bytes.end());
    }

    // An app folder apps\<name>\ with the given files.
    void makeapp(const std::string& name, const AppFiles& f = {}) {
        const std::string dir = "apps\\" + name + "\\";
        ASSERT_EQ(plat::createdirectory("apps\\" + name), 1);
        if (!f.info.empty()) writefile(dir + "info.txt", f.info);
        tqasm::result lst = tqasm::objlst(f.types, f.functions);
        ASSERT_TRUE(lst.ok);
        writefile(dir + "obj.lst", std::string(lst.bytes.begin(), lst.bytes.end()));
        if (f.version) {
            std::vector<uint8_t> v = tqasm::tqver(2.4);
            writefile(dir + "tqver.dat", std::string(v.begin(), v.end()));
        }
        if (f.hasgeneral) writefile(dir + "general.bin", assemble(f.general));
        writefile(dir + "main.bin", assemble(f.main));
        if (f.readme) writefile(dir + "readme.txt", "read me\r\n");
        if (!f.icon.empty()) writefile(dir + "icon.ico", std::string(f.icon.begin(), f.icon.end()));
    }

    // The program with these arguments after the program name.
    HostApp* start(std::vector<std::string> args = {}) {
        std::vector<std::string> all{"Tavik"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        app = tavikstart(int(all.size()), argv.data());
        return app;
    }

    void finish() {
        if (!app) return;
        tavikend(app);
        app = nullptr;
        pump();
    }

    // Dispatches every queued message; WM_QUIT ends the program.
    void pump() {
        if (pumpqueue()) quit = true;
    }

    // One pass of the loop with exactly one tick due.
    void tick(int n = 1) {
        for (int i = 0; i < n && !quit; ++i) {
            pump();
            if (quit) return;
            plat::setclock(uint32_t(std::ceil(app->lasttime + jz3DXGApp::tickperiod)));
            app->loop();
            ++ticks;
            pump();
        }
    }

    // The logo's whole run: 30 ticks of delay, 62 of fade, 240 of hold and
    // the one that switches.
    static constexpr int logoticks = 30 + 62 + 240 + 1;

    MenuScene* menu() const { return app ? dynamic_cast<MenuScene*>(app->scene) : nullptr; }
    LogoScene* logo() const { return app ? dynamic_cast<LogoScene*>(app->scene) : nullptr; }
    RunScene* running() const { return app ? dynamic_cast<RunScene*>(app->scene) : nullptr; }

    // Starts the program and runs the logo out.
    void startmenu(std::vector<std::string> args = {}) {
        ASSERT_NE(start(std::move(args)), nullptr);
        tick(logoticks);
    }

    void moveto(int x, int y) {
        plat::point p{x, y};
        plat::clienttoscreen(app->hwnd, &p);
        plat::injectcursorpos(p.x, p.y);
    }
    // A left click at a client point: pressed in one tick, released in the
    // next.
    void click(int x, int y) {
        moveto(x, y);
        plat::injectmousebutton(plat::VK_LBUTTON, true);
        tick();
        plat::injectmousebutton(plat::VK_LBUTTON, false);
        tick();
    }
    void key(int vk) {
        plat::postmessage(app->hwnd, plat::WM_KEYDOWN, plat::wparam(vk), 0);
        pump();
    }

    std::string title() const { return app ? plat::getwindowtext(app->hwnd) : std::string(); }

    // The trace of the loaded test base plug-in (empty when none is loaded).
    static std::vector<float> trace() {
        if (!pluginlist) return {};
        using traceproc = const std::vector<float>* (*)();
        auto f = reinterpret_cast<traceproc>(plat::getprocaddress(pluginlist->module, "hostprobe_trace"));
        return f ? *f() : std::vector<float>{};
    }

    static std::vector<std::string> messagetexts() {
        std::vector<std::string> out;
        for (auto& m : plat::messageboxes()) out.push_back(m.text);
        return out;
    }
};
