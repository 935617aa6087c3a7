// A small app for the interpreter tests: a Process with the app's types and
// functions registered in-process, modules assembled into a temporary app
// folder, and helpers to look at variables and the argument stack.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

#include "fakeplugin.h"

class Rig {
public:
    explicit Rig(double version = 2.4, std::vector<std::string> types = typenames());
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    Process p;
    std::string dir;  // the app folder, ending in a separator

    // The assembler's header lines for this app (version, types, funcs).
    std::string header() const;
    // Assembles source (after the header lines) and writes "<name>.bin";
    // fails the test on an assembler error.
    std::vector<uint8_t> assemble(const std::string& source, bool withheader = true) const;
    void writemodule(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void writemodule(const std::string& name, const std::string& source) const {
        writemodule(name, assemble(source));
    }
    // Opens a module with a frame of its own, appends a call at pc and runs
    // it; the run's result.
    ModuleRecord* open(const std::string& name, const std::string& source);
    CallFrame* callat(ModuleRecord* m, uint32_t pc = 0);
    int runfresh(const std::string& source, ModuleRecord** out = nullptr);

    // Variables of the frame at position frame.
    Object* var(int frame, int index) { return p.variable(static_cast<uint16_t>(frame), index); }
    float num(int frame, int index);
    int framecount();
    int varcount(int frame);
    // The argument stack, first node to top.
    std::vector<StackNode*> stack();

    std::vector<std::string> types;
    static std::vector<std::string> typenames();
    static std::vector<std::string> funcnames();
};

// Messages shown since the last clear, as "caption|text" (CP932 bytes).
std::vector<std::string> messages();
void clearmessages();
std::string brokentext(const std::string& module);
