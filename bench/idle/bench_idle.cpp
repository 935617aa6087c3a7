// The processor time that an application showing a static scene uses over
// five seconds of real time, as a fraction of one core: the loop ticks and
// draws at its fixed rate and sleeps in between.  For comparison the same
// application with a pump that never sleeps (a message is always waiting,
// as with a pump that only polls).  SDL's dummy video driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "jz3/app.h"
#include "jz3/sprite.h"
#include "platform/init.h"
#include "platform/window.h"

namespace {

double seconds(clockid_t id) {
    timespec ts;
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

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
    int loop() override {
        // The comparison: a message is always queued, so the pass never
        // sleeps and the pump goes round again at once.
        if (spin) plat::postmessage(hwnd, plat::WM_NULL, 0, 0);
        return jz3DXGApp::loop();
    }
    int render() override {
        ++frames;
        if (seconds(CLOCK_MONOTONIC) >= until) plat::destroywindow(hwnd);
        return jz3DXGApp::render();
    }
};

void idle(benchmark::State& state, bool spin) {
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
        double wall0 = seconds(CLOCK_MONOTONIC);
        double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        app.until = wall0 + 5.0;
        app.run();
        double wall = seconds(CLOCK_MONOTONIC) - wall0;
        double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        state.counters["cpu_fraction"] = cpu / wall;
        state.counters["frames_per_s"] = app.frames / wall;
        state.counters["wall_s"] = wall;
        delete app.scene;
        app.scene = nullptr;
        plat::unregisterclass(cls.c_str(), nullptr);
    }
}

void BM_IdleStaticScene(benchmark::State& state) { idle(state, false); }
void BM_IdleStaticSceneSpinningPump(benchmark::State& state) { idle(state, true); }

BENCHMARK(BM_IdleStaticScene)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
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
