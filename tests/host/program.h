// The whole program in-process, headless: the whole-app fixture (a fresh
// runtime tree per test, the program started through tavikstart and driven
// one tick at a time with injected input and the settable clock) with the
// host's own vocabulary: plugin/zbpBase.Dll is the small test base plug-in,
// no probe, and fixture apps of any name made with the module assembler.
#pragma once
#include <string>
#include <vector>

#include "apptest.h"
#include "launcher/logoscene.h"
#include "launcher/menuscene.h"
#include "platform/shell.h"

// The functions of the test base plug-in, in the order every fixture's
// obj.lst lists them.
inline const char* const hostfuncs = ".funcs mark yield hold exit fail\n";

// Module sources.
inline std::string modulesource(const std::string& body) {
    return std::string(".version 2.4\n.types Number\n") + hostfuncs + body;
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
    // obj.lst exactly as written; empty: made from the types and functions.
    std::string objlst;
    // general.dat when not empty.
    std::string generaldat;
};


// The host's vocabulary: the test base plug-in's one type and five functions.
inline Vocabulary hostvocabulary() {
    Vocabulary v{{"Number"}, {"mark", "yield", "hold", "exit", "fail"}, {}};
    v.base = TQ_HOST_BASE_PLUGIN;
    return v;
}

class ProgramTest : public AppTest {
protected:
    ProgramTest() : AppTest(hostvocabulary()) { name.clear(); }

    // Writes a file by its system path (CP932, backslashes).
    static void writeat(const std::string& path, const std::string& bytes) {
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
    void makeapp(const std::string& appname, const AppFiles& f = {}) {
        const std::string dir = "apps\\" + appname + "\\";
        ASSERT_EQ(plat::createdirectory("apps\\" + appname), 1);
        if (!f.info.empty()) writeat(dir + "info.txt", f.info);
        tqasm::result lst = tqasm::objlst(f.types, f.functions);
        ASSERT_TRUE(lst.ok);
        writeat(dir + "obj.lst", f.objlst.empty() ? std::string(lst.bytes.begin(), lst.bytes.end()) : f.objlst);
        if (!f.generaldat.empty()) writeat(dir + "general.dat", f.generaldat);
        if (f.version) {
            std::vector<uint8_t> v = tqasm::tqver(2.4);
            writeat(dir + "tqver.dat", std::string(v.begin(), v.end()));
        }
        if (f.hasgeneral) writeat(dir + "general.bin", assemble(f.general));
        writeat(dir + "main.bin", assemble(f.main));
        if (f.readme) writeat(dir + "readme.txt", "read me\r\n");
        if (!f.icon.empty()) writeat(dir + "icon.ico", std::string(f.icon.begin(), f.icon.end()));
    }

    // The logo's whole run: 30 ticks of delay, 62 of fade, 240 of hold and
    // the one that switches.
    static constexpr int logoticks = 30 + 62 + 240 + 1;

    MenuScene* menu() const { return app ? dynamic_cast<MenuScene*>(app->scene) : nullptr; }
    LogoScene* logo() const { return app ? dynamic_cast<LogoScene*>(app->scene) : nullptr; }

    // Starts the program and runs the logo out.
    void startmenu(std::vector<std::string> args = {}) {
        ASSERT_NE(start(std::move(args)), nullptr);
        tick(logoticks);
    }

    // The trace of the loaded test base plug-in (empty when none is loaded).
    static std::vector<float> trace() {
        if (!pluginlist) return {};
        using traceproc = const std::vector<float>* (*)();
        auto f = reinterpret_cast<traceproc>(plat::getprocaddress(pluginlist->module, "hostprobe_trace"));
        return f ? *f() : std::vector<float>{};
    }
};
