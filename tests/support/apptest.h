// Whole-app tests: the real program (host, run scene, the real base plug-in,
// a probe plug-in and the plug-ins a suite names) in-process and headless, a
// fresh runtime tree per test, fixture apps assembled from text, fixture
// images written by the image tools, and ticks driven one at a time with
// injected input.
//
// A suite for another plug-in derives its fixture with its own vocabulary:
//
//   class SoundTest : public AppTest {
//   protected:
//       SoundTest() : AppTest(basevocabulary().with({"Sound"}, {}, {{TQ_SOUND_PLUGIN, "tqpSound.dll"}})) {}
//   };
//
// The same fixture drives the whole program from its start (logo, menu,
// command line): start() with the arguments, then tick(); the host's suite
// (tests/host/program.h) does so with a test base plug-in of its own.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/image.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "host/hostapp.h"
#include "host/runscene.h"
#include "imagetools/imagetools.h"
#include "jz3/renderlist.h"
#include "jz3/sprite.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/modules.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/window.h"
#include "probe.h"
#include "tqasm/tqasm.h"
#include "resetlayer.h"

// The vocabulary of the fixture apps, in obj.lst order: type k is type
// number k, function k function number k.
inline const std::vector<std::string> fixturetypes = {"Number", "String", "Module",  "Waiter", "Image",
                                                      "Clickable", "Edit", "Display", "Tile"};
inline const std::vector<std::string> fixturefuncs = {
    "setevent",       "save",           "getsavedate", "load",    "initdata", "lockspriteevent",
    "setdisplaymode", "getdisplaymode", "checkwindowmode", "rand", "strcmp",  "tostring",
    "getkeystate",    "exit",           "flip",        "trace",   "tracetext"};

// What a suite's fixture apps name, in obj.lst order (type k is type number
// k, function k function number k), and the plug-ins copied into the tree's
// plugin/ folder besides the base plug-in: the built file and its name there.
// base is the built file copied as plugin/zbpBase.Dll.
struct Vocabulary {
    std::vector<std::string> types;
    std::vector<std::string> funcs;
    std::vector<std::pair<std::string, std::string>> plugins;
    std::string base = TQ_BASE_PLUGIN;

    // The same with more types, functions and plug-ins after these.
    Vocabulary with(const std::vector<std::string>& moretypes, const std::vector<std::string>& morefuncs,
                    const std::vector<std::pair<std::string, std::string>>& moreplugins = {}) const {
        Vocabulary v = *this;
        v.types.insert(v.types.end(), moretypes.begin(), moretypes.end());
        v.funcs.insert(v.funcs.end(), morefuncs.begin(), morefuncs.end());
        v.plugins.insert(v.plugins.end(), moreplugins.begin(), moreplugins.end());
        return v;
    }
};

// The base plug-in's vocabulary and the probe's.
inline Vocabulary basevocabulary() { return {fixturetypes, fixturefuncs, {{TQ_PROBE_PLUGIN, "probe.dll"}}}; }

// Method numbers.
namespace im {
enum { create, load, loadalpha, loadanim, setposition, render, clear, textout, setfont, settextcolor, setblend,
       fill, fade, move, onLclick, onRclick, onmouseover, onmouseleave, screenshot, copy, savebmp };
}
namespace ck {
enum { create, load, setposition, render, clear, textout, settextcolor, setblend, onLclick, onRclick, onmouseover,
       onmouseleave };
}
namespace ed {
enum { create, load, setposition, render, clear, settextcolor, setblend, fill, onLclick, onRclick, onmouseover,
       onmouseleave, gettext };
}
namespace wt {
enum { cancel, sleep, waitobject };
}

// A 16-bit R5G6B5 pixel from 8-bit channels (exact for channels that are
// multiples of 8, and of 4 for green).
constexpr uint16_t rgb565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }


class AppTest : public ::testing::Test {
protected:
    explicit AppTest(Vocabulary v = basevocabulary()) : vocabulary(std::move(v)) {}

    Vocabulary vocabulary;
    std::filesystem::path root;
    std::filesystem::path oldcwd;
    HostApp* app = nullptr;
    bool quit = false;
    int ticks = 0;
    std::string name = "t";  // the app folder made for the test under apps; empty: none
    double version = 2.4;
    std::string folder;  // the app folder as the system writes it

    void SetUp() override {
        resetlayer();
        std::filesystem::create_directories(TQ_APPS_FIXTURES);
        std::string tmpl = std::string(TQ_APPS_FIXTURES) + "/run-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root / "plugin");
        std::filesystem::create_directories(root / "apps");
        if (!name.empty()) std::filesystem::create_directories(root / "apps" / name);
        std::filesystem::copy_file(vocabulary.base, root / "plugin" / "zbpBase.Dll");
        for (auto& [built, as] : vocabulary.plugins) std::filesystem::copy_file(built, root / "plugin" / as);
        oldcwd = std::filesystem::current_path();
        std::filesystem::current_path(root);
        folder = "apps\\" + name + "\\";
    }

    void TearDown() override {
        finish();
        std::filesystem::current_path(oldcwd);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // A file of the app folder, by its name there.
    void writefile(const std::string& file, const std::vector<uint8_t>& bytes) {
        plat::fileptr f = plat::openfileptr(folder + file, "wb");
        ASSERT_TRUE(f) << file;
        ASSERT_EQ(f->write(bytes.data(), bytes.size()), 1);
    }
    void writetext(const std::string& file, const std::string& text) {
        writefile(file, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::vector<uint8_t> readfile(const std::string& file) {
        std::vector<uint8_t> out;
        plat::readall(folder + file, out);
        return out;
    }
    bool exists(const std::string& file) { return plat::fileexists(folder + file); }

    // A 24-bit bitmap of one colour (0xRRGGBB), with an optional box of a
    // second colour.
    void bmp(const std::string& file, int w, int h, uint32_t color, int bx = 0, int by = 0, int bw = 0, int bh = 0,
             uint32_t boxcolor = 0) {
        std::vector<uint32_t> px(size_t(w) * h, color);
        for (int y = by; y < by + bh && y < h; ++y)
            for (int x = bx; x < bx + bw && x < w; ++x) px[size_t(y) * w + x] = boxcolor;
        writefile(file, tqimg::writebmp24(w, h, px));
    }

    // A module of the app: the header of the app's version and vocabulary,
    // then the body.
    std::string source(const std::string& body) const {
        std::string s = ".version " + std::to_string(version) + "\n.types";
        for (auto& t : vocabulary.types) s += " " + t;
        s += "\n.funcs";
        for (auto& f : vocabulary.funcs) s += " " + f;
        return s + "\n" + body;
    }
    void module(const std::string& file, const std::string& body) {
        tqasm::result r = tqasm::assemble(source(body));
        ASSERT_TRUE(r.ok) << file << ": " << r.error;
        writefile(file + ".bin", r.bytes);
    }

    // The app's files: main is the body of module main; general only ends
    // unless given.
    void writeapp(const std::string& mainbody, const std::string& generalbody = "end\n") {
        module("general", generalbody);
        module("main", mainbody);
        tqasm::result lst = tqasm::objlst(vocabulary.types, vocabulary.funcs);
        writefile("obj.lst", lst.bytes);
        writefile("tqver.dat", tqasm::tqver(version));
        writetext("info.txt", "Test\r\none\r\ntwo\r\n");
    }

    // Starts the program, then the app at once (the logo is not waited for).
    bool startapp(const std::string& mainbody, const std::string& generalbody = "end\n") {
        writeapp(mainbody, generalbody);
        if (!start()) return false;
        appfolder = plat::getcurrentdirectory() + "\\" + folder;
        settick();
        app->initscene(scenerun, appfolder.data());
        return running() != nullptr;
    }

    // The program with these arguments after the program name; the logo
    // scene is the first.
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
        for (int i = 0; i < n && !quit && app; ++i) {
            pump();
            if (quit) return;
            ++ticks;
            settick();
            plat::setclock(uint32_t(std::ceil(app->lasttime + jz3DXGApp::tickperiod)));
            app->loop();
            pump();
        }
    }

    RunScene* running() const { return app ? dynamic_cast<RunScene*>(app->scene) : nullptr; }
    Process* process() const { return app ? app->process : nullptr; }

    // The variable at a frame and index.
    Object* var(int frame, int index) const { return process() ? process()->variable(uint16_t(frame), index) : nullptr; }
    Image* image(int frame, int index) const { return static_cast<Image*>(var(frame, index)); }

    // Input.
    void moveto(int x, int y) {
        plat::point p{x, y};
        plat::clienttoscreen(app->hwnd, &p);
        plat::injectcursorpos(p.x, p.y);
    }
    void mouse(bool down, bool left = true) { plat::injectmousebutton(left ? plat::VK_LBUTTON : plat::VK_RBUTTON, down); }
    // Pressed in one tick, released in the next.
    void click(int x, int y, bool left = true) {
        moveto(x, y);
        mouse(true, left);
        tick();
        mouse(false, left);
        tick();
    }
    // A key pressed in the window (WM_KEYDOWN), dispatched at once.
    void key(int vk) {
        plat::postmessage(app->hwnd, plat::WM_KEYDOWN, plat::wparam(vk), 0);
        pump();
    }
    std::string title() const { return app ? plat::getwindowtext(app->hwnd) : std::string(); }

    // The last presented frame.
    std::vector<uint16_t> frame() const {
        auto last = plat::lastpresents(1);
        return last.empty() ? std::vector<uint16_t>{} : last.back().pixels;
    }
    uint16_t pixel(int x, int y) const {
        auto f = frame();
        return f.size() == 640u * 480u ? f[size_t(y) * 640 + x] : uint16_t(0xDEAD);
    }

    // The probe's trace.
    plat::module* probe() const {
        for (PluginRecord* r = pluginlist; r; r = static_cast<PluginRecord*>(r->next))
            if (std::strcmp(r->name, "probe.dll") == 0) return r->module;
        return nullptr;
    }
    template <class F>
    F probefn(const char* fn) const {
        plat::module* m = probe();
        return m ? reinterpret_cast<F>(plat::getprocaddress(m, fn)) : nullptr;
    }
    void settick() {
        if (auto f = probefn<probesettickproc>("probe_settick")) f(ticks);
    }
    std::vector<probeentry> entries() const {
        int n = 0;
        auto f = probefn<probeentriesproc>("probe_entries");
        const probeentry* e = f ? f(&n) : nullptr;
        return e ? std::vector<probeentry>(e, e + n) : std::vector<probeentry>{};
    }
    // The traced numbers, oldest first.
    std::vector<float> traces() const {
        std::vector<float> out;
        for (auto& e : entries())
            if (e.text < 0) out.push_back(e.value);
        return out;
    }
    // The traced numbers with their ticks.
    std::vector<std::pair<int, float>> timed() const {
        std::vector<std::pair<int, float>> out;
        for (auto& e : entries())
            if (e.text < 0) out.push_back({e.tick, e.value});
        return out;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        auto f = probefn<probetextproc>("probe_text");
        for (auto& e : entries())
            if (e.text >= 0 && f) out.push_back(f(e.text));
        return out;
    }
    void clearprobe() {
        if (auto f = probefn<probeclearproc>("probe_clear")) f();
    }

    static std::vector<plat::messageboxrecord> boxes() { return plat::messageboxes(); }
    static std::vector<std::string> messagetexts() {
        std::vector<std::string> out;
        for (auto& m : plat::messageboxes()) out.push_back(m.text);
        return out;
    }

private:
    std::string appfolder;
};
