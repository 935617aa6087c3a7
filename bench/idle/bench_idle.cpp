// The processor time that a program showing a static scene uses, as a
// fraction of one core, over 20 seconds of real time (TQ_IDLE_SECONDS sets
// another length): the loop ticks at its fixed rate, draws, presents only
// frames that change, and sleeps in between.  Beside it, in the same run:
//   - a bare SDL loop with a window that only waits for events (16 ms at a
//     time) and never presents: the floor of any program that has a window;
//   - the program's own launcher menu at rest (the runtime tree's apps);
//   - the static scene with a pump that never sleeps (a message is always
//     waiting, as with a pump that only polls).
//
// SDL's dummy video driver unless SDL_VIDEODRIVER says otherwise; under an X
// server with SDL's default renderer:
//   SDL_VIDEODRIVER=x11 xvfb-run -a build/bin/bench_idle
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "host/hostapp.h"
#include "jz3/app.h"
#include "jz3/sprite.h"
#include "platform/init.h"
#include "platform/present.h"
#include "platform/window.h"

namespace {

double seconds(clockid_t id) {
    timespec ts;
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double idleseconds() {
    const char* s = std::getenv("TQ_IDLE_SECONDS");
    double v = s ? std::atof(s) : 0;
    return v > 0 ? v : 20.0;
}

// Processor and wall time of one measured stretch: from construction to
// stop (the teardown of the window after it is not measured).
struct Measure {
    double wall0 = seconds(CLOCK_MONOTONIC);
    double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    size_t shown0 = plat::shownpresentcount();
    size_t presents0 = plat::presentcount();
    double wall = 0, cpu = 0;
    size_t shown = 0, presents = 0;

    void stop() {
        wall = seconds(CLOCK_MONOTONIC) - wall0;
        cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        shown = plat::shownpresentcount() - shown0;
        presents = plat::presentcount() - presents0;
    }
    void report(benchmark::State& state, int frames, int passes) const {
        state.counters["cpu_percent"] = 100 * cpu / wall;
        state.counters["frames_per_s"] = frames / wall;
        state.counters["passes_per_s"] = passes / wall;
        state.counters["shown_per_s"] = double(shown) / wall;
        state.counters["presents_per_s"] = double(presents) / wall;
        state.counters["wall_s"] = wall;
    }
};

class StaticScene : public jz3DXGAppScene {
public:
    jz3Sprite picture;
    StaticScene() {
        picture.create("idle picture", 200, 150, 0, 0);
        picture.fill(uint8_t(200), uint8_t(120), uint8_t(40));
        picture.setposition(220, 165);
    }
    int render() override { return picture.render(nullptr, 0); }
};

class IdleApp : public jz3DXGApp {
public:
    bool spin = false;
    double until = 0;
    int frames = 0;
    int passes = 0;
    Measure* measure = nullptr;
    int loop() override {
        ++passes;
        // The comparison: a message is always queued, so the pass never
        // sleeps and the pump goes round again at once.
        if (spin) plat::postmessage(hwnd, plat::WM_NULL, 0, 0);
        return jz3DXGApp::loop();
    }
    int render() override {
        ++frames;
        if (seconds(CLOCK_MONOTONIC) >= until) {
            measure->stop();
            plat::destroywindow(hwnd);
        }
        return jz3DXGApp::render();
    }
};

void staticscene(benchmark::State& state, bool spin) {
    for (auto _ : state) {
        IdleApp app;
        static int serial = 0;
        std::string cls = "bench idle " + std::to_string(++serial);
        app.setname("bench idle", cls.c_str());
        char cmd[] = "";
        if (!app.create(nullptr, cmd, 640, 480, 1, 101)) {
            state.SkipWithError("no application");
            return;
        }
        app.showfps(0);
        app.scene = new StaticScene;
        app.spin = spin;
        Measure m;
        app.measure = &m;
        app.until = m.wall0 + idleseconds();
        app.run();
        m.report(state, app.frames, app.passes);
        delete app.scene;
        app.scene = nullptr;
        plat::unregisterclass(cls.c_str(), nullptr);
    }
}

void BM_IdleStaticScene(benchmark::State& state) { staticscene(state, false); }
void BM_IdleStaticSceneSpinningPump(benchmark::State& state) { staticscene(state, true); }

// A window and an event wait, nothing drawn.
void BM_BareSdlLoop(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Window* w = SDL_CreateWindow("bench bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480, 0);
        if (!w) {
            state.SkipWithError("no window");
            return;
        }
        Measure m;
        const double until = m.wall0 + idleseconds();
        int passes = 0;
        while (seconds(CLOCK_MONOTONIC) < until) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 16))
                while (SDL_PollEvent(&e)) {
                }
            ++passes;
        }
        m.stop();
        m.report(state, 0, passes);
        SDL_DestroyWindow(w);
    }
}

// The program itself on its launcher menu, in the runtime tree the build
// assembles; the logo is skipped.  The pump of jz3App::run, stopped after the
// measured time.
void BM_IdleMenu(benchmark::State& state) {
    for (auto _ : state) {
        if (chdir(TQ_RUN_DIR) != 0) {
            state.SkipWithError("no runtime tree");
            return;
        }
        char name[] = "Tavik";
        char* argv[] = {name, nullptr};
        HostApp* app = tavikstart(1, argv);
        if (!app) {
            state.SkipWithError("the program did not start");
            return;
        }
        app->initscene(scenemenu, nullptr);
        Measure m;
        const double until = m.wall0 + idleseconds();
        int passes = 0;
        bool quit = false;
        while (!quit && seconds(CLOCK_MONOTONIC) < until) {
            plat::msg msg;
            if (plat::peekmessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
                if (msg.message == plat::WM_QUIT) quit = true;
                plat::translatemessage(&msg);
                plat::dispatchmessage(&msg);
            } else {
                ++passes;
                if (!app->loop()) quit = true;
            }
        }
        m.stop();
        m.report(state, int(m.presents), passes);
        tavikend(app);
    }
}

BENCHMARK(BM_BareSdlLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleStaticScene)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleStaticSceneSpinningPump)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    plat::init(plat::backend::sdl);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plat::shutdown();
    return 0;
}
