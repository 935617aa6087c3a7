// A small host for whole-app tests of the scheduler and the saves: one
// Process with the probe plug-ins loaded through the real plug-in scan, an
// app folder of its own with modules assembled from text, and ticks driven
// by the test (each tick: the scheduler, then the render pass).
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "engine/plugin.h"
#include "engine/process.h"
#include "evprobe.h"
#include "jz3/inputstate.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/msgbox.h"
#include "tqasm/tqasm.h"

#ifndef TQ_EVENTS_FIXTURES
#error TQ_EVENTS_FIXTURES must name the folder of the probe plug-ins
#endif

// The vocabulary of the test apps, in obj.lst order (type k is type number k).
inline const std::vector<std::string> apptypes = {"Number", "String", "Waiter", "Probe", "Sprite"};
inline const std::vector<std::string> appfuncs = {"setevent", "setownevent", "setdataevent", "trace",
                                                  "save",     "load",        "getsavedate",  "initdata",
                                                  "exit",     "lockframe",   "othersetevent", "otherdataevent"};
// Method numbers.
enum { mcancel = 0, msleep = 1, mwaitobject = 2 };                           // Waiter
enum { msetbusy = 0, mvalue = 1, msetvalue = 2, mfail = 3 };                 // Probe
enum { mplace = 0, mshow = 1, mlist = 2, mhide = 3, msethandler = 4 };       // Sprite

class apphost {
public:
    Process p;
    jz3InputState input{};
    jz3KeyState keys[256];
    std::string dir;   // the app folder as the system writes it: "apps\<name>\"
    std::string host;  // the same as a host path
    double version;
    int ticks = 0;

    // A fresh, empty app folder apps/<name>/ below the plug-ins' folder, and
    // the plug-in set bound for it.  keep: the folder's files are kept (a
    // second run of the same app).
    apphost(const std::string& name, double version, bool keep = false) : version(version) {
        static bool inplace = plat::setcurrentdirectory(TQ_EVENTS_FIXTURES);
        EXPECT_TRUE(inplace);
        dir = "apps\\" + name + "\\";
        host = "apps/" + name + "/";
        if (!keep) std::filesystem::remove_all(host);
        std::filesystem::create_directories(host);
        for (int i = 0; i < 256; ++i) keys[i] = jz3KeyState{i, BUTTON_UP};
        input.keycount = 256;
        input.keys = keys;
        basedir.assign(dir.begin(), dir.end());
        basedir.push_back(0);
        bindplugins(&p, dir.c_str());
        EXPECT_NE(base(), nullptr);
        module("general", "end\n");
        plat::clearmessageboxes();
    }

    ~apphost() {
        p.flushgeneral();
        p.teardown();
        freelist(p.types);
        freelist(p.functions);
        p.basedir = nullptr;
        freeplugins();
    }

    // The source of a module, after the header the app's version and
    // vocabulary give.
    std::string source(const std::string& body) const {
        std::string s = ".version " + std::to_string(version) + "\n.types";
        for (auto& t : apptypes) s += " " + t;
        s += "\n.funcs";
        for (auto& f : appfuncs) s += " " + f;
        return s + "\n" + body;
    }
    void module(const std::string& name, const std::string& body) {
        tqasm::result r = tqasm::assemble(source(body));
        ASSERT_TRUE(r.ok) << name << ": " << r.error;
        std::string error;
        ASSERT_TRUE(tqasm::writefile(host + name + ".bin", r.bytes, error)) << error;
    }
    // The code offset of a marker ".byte 200, 201, id" in a module: the
    // address a label there would have.
    uint32_t mark(const std::string& name, int id) {
        std::vector<uint8_t> b = bytes(name + ".bin");
        for (size_t i = 12; i + 2 < b.size(); ++i)
            if (b[i] == 200 && b[i + 1] == 201 && b[i + 2] == id) return static_cast<uint32_t>(i - 12);
        ADD_FAILURE() << "no marker " << id << " in " << name;
        return 0;
    }

    // obj.lst, the process's fields for the app, then module general.
    int start() {
        tqasm::result lst = tqasm::objlst(apptypes, appfuncs);
        std::string error;
        EXPECT_TRUE(tqasm::writefile(host + "obj.lst", lst.bytes, error)) << error;
        if (!readobjlist(&p, dir.c_str())) return 0;
        p.basedir = basedir.data();
        p.version = version;
        p.input = &input;
        return p.start();
    }

    // One tick of the run scene: the scheduler, then the render pass.
    int tick() {
        ++ticks;
        for (plat::module* m : {base(), other()})
            if (auto f = proc<probetickproc>(m, "probe_tick")) f(ticks);
        int r = p.runframe();
        p.render();
        return r;
    }
    void ticks_(int n) {
        for (int i = 0; i < n; ++i) tick();
    }

    // The plug-ins and their exports.
    plat::module* base() { return p.plugins && *p.plugins ? (*p.plugins)->module : nullptr; }
    plat::module* other() {
        for (PluginRecord* r = p.plugins ? *p.plugins : nullptr; r; r = static_cast<PluginRecord*>(r->next))
            if (std::strcmp(r->name, "evother.dll") == 0) return r->module;
        return nullptr;
    }
    template <class F>
    F proc(plat::module* m, const char* name) {
        return m ? reinterpret_cast<F>(plat::getprocaddress(m, name)) : nullptr;
    }
    // The logged calls of one kind, oldest first.
    std::vector<probelogentry> logof(int32_t what, plat::module* m = nullptr) {
        int n = 0;
        const probelogentry* e = proc<probelogproc>(m ? m : base(), "probe_log")(&n);
        std::vector<probelogentry> out;
        for (int i = 0; i < n; ++i)
            if (e[i].what == what) out.push_back(e[i]);
        return out;
    }
    // The numbers the script traced, oldest first.
    std::vector<int> traces() {
        std::vector<int> out;
        for (auto& e : logof(logtrace)) out.push_back(e.value);
        return out;
    }
    void clearlog() {
        for (plat::module* m : {base(), other()})
            if (auto f = proc<probeclearproc>(m, "probe_clearlog")) f();
    }
    void fire(int kind, bool on, plat::module* m = nullptr) { proc<probefireproc>(m ? m : base(), "probe_fire")(kind, on); }
    void flag(int which, bool on) { proc<probeflagproc>(base(), "probe_flag")(which, on); }

    std::vector<uint8_t> bytes(const std::string& file) {
        std::vector<uint8_t> out;
        plat::readall(dir + file, out);
        return out;
    }
    bool exists(const std::string& file) { return plat::fileexists(dir + file); }

    // Counts of the process's lists.
    template <class T>
    static int length(T* head) {
        return head ? head->count() : 0;
    }

private:
    std::vector<char> basedir;
};
