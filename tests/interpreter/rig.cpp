/*
 * Gives a test a throwaway app: a scratch folder plus a Process that has the test types and
 * functions registered. Source is assembled behind a header built from that same Process and type
 * list, written to the folder, opened from there as a module and run through a call appended to
 * the call stack. The remaining helpers read back frames, the argument stack and message boxes.
 */
#include "rig.h"

#include "fakeplugin.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/msgbox.h"
#include "tqasm/tqasm.h"
#include "scratch.h"

std::vector<std::string> Rig::typenames() { return {"Number", "String", "Probe", "Other"}; }
std::vector<std::string> Rig::funcnames() { return fakefunctionnames(); }

Rig::Rig(double version, std::vector<std::string> typelist) : types(std::move(typelist)) {
    dir = testsupport::makescratch("interp-") + "/";
    p.version = version;
    p.generalloaded = 1;
    // p keeps a bare pointer, so the buffer has to outlive the constructor. Being static it is
    // shared by every Rig, so keep only one alive at a time.
    static char basedir[4096];
    std::snprintf(basedir, sizeof basedir, "%s", dir.c_str());
    p.basedir = basedir;
    registerfake(&p, types);
    // The log and the message boxes outlive a Rig, so leftovers from an earlier test are dropped
    // here.
    recorded.clear();
    clearmessages();
}

Rig::~Rig() {
    // Teardown comes first, while the types and functions that unregisterfake frees still exist.
    p.teardown();
    unregisterfake(&p);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string Rig::header() const {
    char v[64];
    // 17 significant digits bring back the exact double: 2.4 is written as 2.3999999999999999 and
    // parses to the same value.
    std::snprintf(v, sizeof v, "%.17g", p.version);
    std::string h = ".version ";
    h += v;
    h += "\n.types";
    for (auto& t : types) h += " " + t;
    h += "\n.funcs";
    for (auto& f : funcnames()) h += " " + f;
    h += "\n";
    return h;
}

std::vector<uint8_t> Rig::assemble(const std::string& source, bool withheader) const {
    tqasm::result r = tqasm::assemble(withheader ? header() + source : source);
    // Not fatal: after an assembler error the caller still gets r.bytes.
    EXPECT_TRUE(r.ok) << r.error << "\n" << source;
    return r.bytes;
}

void Rig::writemodule(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // Names are CP932, as the loader reads them.
    std::ofstream out(plat::hostpath(dir + name + ".bin"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ModuleRecord* Rig::open(const std::string& name, const std::string& source) {
    writemodule(name, source);
    return p.openmodule(name.c_str(), nullptr, 1);
}

CallFrame* Rig::callat(ModuleRecord* m, uint32_t pc) {
    auto* c = new CallFrame(m, pc, 0);
    jz3listappend(p.callstack, c);
    return c;
}

int Rig::runfresh(const std::string& source, ModuleRecord** out) {
    ModuleRecord* m = open("test", source);
    if (out) *out = m;
    if (!m) {
        ADD_FAILURE() << "module did not load";
        return -1;
    }
    callat(m);
    return m->run();
}

float Rig::num(int frame, int index) {
    Object* o = var(frame, index);
    if (!o || !sametypename(o->typename_, "Number")) {
        ADD_FAILURE() << "no Number at " << frame << ":" << index;
        return -12345;
    }
    return static_cast<Number*>(o)->value;
}

int Rig::framecount() { return p.frames ? p.frames->count() : 0; }

int Rig::varcount(int frame) {
    auto* f = p.frames ? static_cast<VariableFrame*>(p.frames->nth(frame)) : nullptr;
    // A missing frame and an empty one both give 0; framecount tells them apart.
    return f && f->variables ? f->variables->count() : 0;
}

std::vector<StackNode*> Rig::stack() {
    std::vector<StackNode*> v;
    // The nodes still belong to the process, so use the pointers before anything pops them.
    for (StackNode* n = *p.stuck; n; n = static_cast<StackNode*>(n->next)) v.push_back(n);
    return v;
}

std::vector<std::string> messages() {
    std::vector<std::string> v;
    for (auto& m : plat::messageboxes()) v.push_back(m.caption + "|" + m.text);
    return v;
}

void clearmessages() { plat::clearmessageboxes(); }

std::string brokentext(const std::string& module) {
    return std::string("ソラン言語|") + module + "モジュールは壊れています。";
}
