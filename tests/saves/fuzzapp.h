// The fixture of the save fuzz targets: a Process bound to the probe
// plug-ins, with the test apps' vocabulary and modules at 2.1 and at 2.2,
// general loaded and frame 0 in place, as a load request leaves it.
#pragma once
#include <filesystem>
#include <string>
#include <vector>
#include "engine/image.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "platform/files.h"
#include "platform/init.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "tqasm/tqasm.h"

class fuzzapp {
public:
    Process p;

    // The fixture's folder is the current directory only while the app is
    // set up (the fuzzer keeps its corpus relative to its own); the app
    // folders are then named by absolute paths.
    explicit fuzzapp(const char* name) {
        plat::init(plat::backend::headless);
        // The app lives until the program exits, and the sound plug-in takes
        // its window classes out of the platform's class registry when it is
        // unloaded then: the registry is made now, so that it is destroyed
        // after the app and not before.
        plat::unregisterclass("fuzzapp", nullptr);
        std::string back = plat::getcurrentdirectory();
        plat::setcurrentdirectory(TQ_EVENTS_FIXTURES);
        // The sound and message-window plug-ins' types come from the app
        // folder's plug-ins, so slot bytes reach their records too.
        const std::vector<std::string> types = {"Number", "String", "Waiter", "Probe", "Sprite",
                                                "Sound",  "CD",     "DMusic", "TXW",   "CS"};
        for (int v = 0; v < 2; ++v) {
            std::string folder = std::string(name) + (v ? "22" : "21");
            std::string host = "apps/" + folder + "/";
            std::filesystem::create_directories(host);
            std::string header = v ? ".version 2.2\n" : ".version 2.1\n";
            std::string error;
            for (const char* m : {"general", "main"}) {
                tqasm::result r = tqasm::assemble(header + "        end\n");
                tqasm::writefile(host + m + ".bin", r.bytes, error);
            }
            tqasm::writefile(host + "obj.lst", tqasm::objlst(types, {}).bytes, error);
            std::string dir = std::string(TQ_EVENTS_FIXTURES) + "/apps/" + folder + "/";
            dirs[v].assign(dir.begin(), dir.end());
            dirs[v].push_back(0);
        }
        bindplugins(&p, "apps\\");
        readobjlist(&p, dirs[1].data());
        plat::setcurrentdirectory(back);
        p.generalloaded = 1;
        p.pushframe();
    }
    ~fuzzapp() {
        p.teardown();
        freelist(p.types);
        freelist(p.functions);
        p.basedir = nullptr;
        freeplugins();
    }

    void use(bool newstyle) {
        p.version = newstyle ? 2.2 : 2.1;
        p.basedir = dirs[newstyle ? 1 : 0].data();
    }

    // Back to the state of a load request, whatever the last input did.
    void clean() {
        p.reset();
        p.exitflag = 0;
        p.generaldirty = 0;
        // A damaged file can give an object record to an object that is not
        // displayable; such a record outlives its object.
        for (ObjectRecord* o = p.objects; o;) {
            auto* next = static_cast<ObjectRecord*>(o->next);
            if (!p.locate(o->object, nullptr, nullptr)) jz3listremove(p.objects, o);
            o = next;
        }
        plat::clearmessageboxes();
    }

private:
    std::vector<char> dirs[2];
};
