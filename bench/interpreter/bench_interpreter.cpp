// The bytecode interpreter against Lua 5.4 running the same loops: a counting
// loop (add, compare, conditional jump), a loop of plug-in function calls (a
// C function for Lua) and a loop of script-function calls (a Lua function),
// the last also with 256 globals in frame 0; the loop of calls also under
// the watch over runs that never wait, as the program runs every tick.  Each benchmark reports the time
// per loop iteration and, for the interpreter, per executed instruction; the
// ratios of each pair follow the table.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/watchdog.h"
#include "platform/init.h"
#include "tqasm/tqasm.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr int loops = 100000;

// The program's own script vocabulary: the type Number and two functions.
int fn_wait() {
    currentprocess->setwaiting(1);
    return 1;
}
// Takes one Number argument, as plug-in functions take theirs.
int fn_take() {
    Number count, arg;
    if (!pop(&count) || ftoi(count.value) != 1 || !pop(&arg)) return 0;
    return 1;
}

}  // namespace

PLUGIN_EXPORT Object* createobject(const char* name) {
    return name && !std::strcmp(name, "Number") ? new Number : nullptr;
}

namespace {

// A process with one module whose code declares its variables and waits;
// the loop starts at the label "loop".
class App {
public:
    // globals: Numbers placed in frame 0 before the run, as general's
    // globals would be.
    explicit App(const std::string& body, int globals = 0) {
        type.typename_ = "Number";
        type.module = static_cast<plat::module*>(::dlopen(nullptr, RTLD_NOW));
        jz3listappend(p.types, new UsedTypeNode(&type));
        jz3listappend(p.functions, new UsedFunctionNode(&waitfn));
        jz3listappend(p.functions, new UsedFunctionNode(&takefn));
        p.version = 2.4;
        p.generalloaded = 1;
        const std::string head = ".version 2.4\n.types Number\n.funcs wait take\n"
                                 "decl Number\ndecl Number\ncallf wait\n";
        tqasm::result all = tqasm::assemble(head + "loop:\n" + body);
        tqasm::result prefix = tqasm::assemble(head);
        if (!all.ok || !prefix.ok) {
            error = all.error + prefix.error;
            return;
        }
        start = static_cast<uint32_t>(prefix.bytes.size() - 12);
        module = new ModuleRecord;
        module->process = &p;
        module->size = static_cast<uint32_t>(all.bytes.size() - 12);
        module->buffer = new uint8_t[all.bytes.size()];
        std::memcpy(module->buffer, all.bytes.data(), all.bytes.size());
        module->code = module->buffer + 12;
        // Frame 0 holds general's globals; the module runs on a frame of its
        // own after it, as main does.
        VariableFrame* general = p.pushframe();
        for (int i = 0; i < globals; ++i) jz3listappend(general->variables, new VariableNode(new Number));
        module->frame = p.pushframe();
        jz3listappend(p.modules, module);
        call = new CallFrame(module, 0, 0);
        jz3listappend(p.callstack, call);
        module->run();  // the declarations, then the wait
        counter = static_cast<Number*>(p.variable(1, 0));
    }
    ~App() {
        p.teardown();
        jz3listdeleteall(p.types);
        jz3listdeleteall(p.functions);
    }
    // One pass of the loop from the start, watched as the host watches its
    // runs or not.
    bool run(bool watched = false) {
        counter->value = 0;
        call->pc = start;
        call->waiting = 0;
        if (!watched) return module->run() == 1 && counter->value == loops;
        WatchedRun watch(&p);
        return module->run() == 1 && counter->value == loops;
    }

    std::string error;

private:
    Process p;
    ObjectTypeEntry type;
    FunctionDescriptor waitfn{"wait", nullptr, fn_wait};
    FunctionDescriptor takefn{"take", nullptr, fn_take};
    ModuleRecord* module = nullptr;
    CallFrame* call = nullptr;
    Number* counter = nullptr;
    uint32_t start = 0;
};

void report(benchmark::State& state, double instructions) {
    const double iterations = double(state.iterations()) * loops;
    state.counters["ns_per_iteration"] =
        benchmark::Counter(iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (instructions > 0)
        state.counters["ns_per_instruction"] = benchmark::Counter(
            iterations * instructions, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// mod:0 += 1; mod:1 := mod:0 < loops; leave when mod:1 is 0: five
// instructions per iteration.
const std::string countloop = "addf mod:0, 1\n"
                              "assign mod:1, mod:0\n"
                              "ltf mod:1, " + std::to_string(loops) + "\n"
                              "jz mod:1, done\n"
                              "jmp loop\n"
                              "done: callf wait\n";

// The same with a call of take(mod:0) in front: pushv, pushf (the count),
// callf, then the five: eight instructions per iteration.
const std::string callloop = "invokef take, mod:0\n" + countloop;

void BM_Interpreter_CountLoop(benchmark::State& state) {
    App app(countloop);
    if (!app.error.empty()) return state.SkipWithError(app.error.c_str());
    for (auto _ : state)
        if (!app.run()) return state.SkipWithError("the loop did not finish");
    report(state, 5);
}
BENCHMARK(BM_Interpreter_CountLoop)->Unit(benchmark::kMicrosecond);

void BM_Interpreter_CallLoop(benchmark::State& state) {
    App app(callloop);
    if (!app.error.empty()) return state.SkipWithError(app.error.c_str());
    for (auto _ : state)
        if (!app.run()) return state.SkipWithError("the loop did not finish");
    report(state, 8);
}
BENCHMARK(BM_Interpreter_CallLoop)->Unit(benchmark::kMicrosecond);

void BM_Interpreter_CallLoopWatched(benchmark::State& state) {
    App app(callloop);
    if (!app.error.empty()) return state.SkipWithError(app.error.c_str());
    for (auto _ : state)
        if (!app.run(true)) return state.SkipWithError("the loop did not finish");
    report(state, 8);
}
BENCHMARK(BM_Interpreter_CallLoopWatched)->Unit(benchmark::kMicrosecond);

// The same with a call of a script function nop(mod:0) in front: pushv,
// pushf (the count), call, then in the function decl, pop and end (which
// pops the function's frame), then the five: eleven instructions per
// iteration.  The argument is the number of globals in frame 0.
const std::string scriptcallloop = "invoke nop, mod:0\n" + countloop +
                                   "nop: decl Number\n"
                                   "pop 0:0\n"
                                   "end\n";

void BM_Interpreter_ScriptCallLoop(benchmark::State& state) {
    App app(scriptcallloop, static_cast<int>(state.range(0)));
    if (!app.error.empty()) return state.SkipWithError(app.error.c_str());
    for (auto _ : state)
        if (!app.run()) return state.SkipWithError("the loop did not finish");
    report(state, 11);
}
BENCHMARK(BM_Interpreter_ScriptCallLoop)->Arg(0)->Arg(256)->Unit(benchmark::kMicrosecond);

// Lua: the same loops, the call going to a C function that reads its
// argument.
int lua_take(lua_State* L) {
    benchmark::DoNotOptimize(luaL_checknumber(L, 1));
    return 0;
}

const char* const luacount =
    "local n = ...\n"
    "local i = 0\n"
    "while true do\n"
    "  i = i + 1\n"
    "  local t = i < n\n"
    "  if not t then break end\n"
    "end\n"
    "return i\n";

const char* const luacall =
    "local n = ...\n"
    "local take = take\n"
    "local i = 0\n"
    "while true do\n"
    "  take(i)\n"
    "  i = i + 1\n"
    "  local t = i < n\n"
    "  if not t then break end\n"
    "end\n"
    "return i\n";

// A Lua function that takes its argument into a local, as the script
// function nop does.
const char* const luafunctioncall =
    "local n = ...\n"
    "local function nop(x) local y = x end\n"
    "local i = 0\n"
    "while true do\n"
    "  nop(i)\n"
    "  i = i + 1\n"
    "  local t = i < n\n"
    "  if not t then break end\n"
    "end\n"
    "return i\n";

void runlua(benchmark::State& state, const char* source) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, lua_take);
    lua_setglobal(L, "take");
    if (luaL_loadstring(L, source) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_pushinteger(L, loops);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK || lua_tointeger(L, -1) != loops) {
            state.SkipWithError("the Lua loop did not finish");
            break;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    report(state, 0);
}

void BM_Lua_CountLoop(benchmark::State& state) { runlua(state, luacount); }
BENCHMARK(BM_Lua_CountLoop)->Unit(benchmark::kMicrosecond);

void BM_Lua_CallLoop(benchmark::State& state) { runlua(state, luacall); }
BENCHMARK(BM_Lua_CallLoop)->Unit(benchmark::kMicrosecond);

void BM_Lua_FunctionCallLoop(benchmark::State& state) { runlua(state, luafunctioncall); }
BENCHMARK(BM_Lua_FunctionCallLoop)->Unit(benchmark::kMicrosecond);

// Collects the time per loop iteration of every benchmark, for the ratios
// printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto at = r.counters.find("ns_per_iteration");
            if (at != r.counters.end() && !r.error_occurred) periteration[r.benchmark_name()] = at->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The ratios of the interpreter against Lua on the same loop, of the
    // watched loop of calls against the unwatched one, and of script calls
    // with 256 globals against none.
    void printratios() const {
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_Interpreter_CountLoop", "BM_Lua_CountLoop"},
            {"BM_Interpreter_CallLoop", "BM_Lua_CallLoop"},
            {"BM_Interpreter_CallLoopWatched", "BM_Interpreter_CallLoop"},
            {"BM_Interpreter_ScriptCallLoop/0", "BM_Lua_FunctionCallLoop"},
            {"BM_Interpreter_ScriptCallLoop/256", "BM_Interpreter_ScriptCallLoop/0"},
        };
        std::printf("\nTime per iteration, ratios:\n");
        for (auto [a, b] : pairs) {
            auto x = periteration.find(a), y = periteration.find(b);
            if (x == periteration.end() || y == periteration.end() || y->second <= 0) continue;
            std::printf("  %-34s / %-32s %6.2f\n", a, b, x->second / y->second);
        }
    }

private:
    std::map<std::string, double> periteration;
};

}  // namespace

int main(int argc, char** argv) {
    plat::init(plat::backend::headless);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printratios();
    benchmark::Shutdown();
    plat::shutdown();
    return 0;
}
