// Uploading a 640 x 480 back buffer to the window's streaming texture and
// presenting it, through the same display the program uses, on SDL's dummy
// video driver (SDL's software renderer): at the window's own size, scaled
// to the (dummy) desktop in full screen (1024 x 768: 1.6 times, smoothed),
// to a 1920 x 1080 window as a full-HD desktop's full screen would be
// (2.25 times, smoothed; the dummy driver's desktop is always 1024 x 768),
// and in a window twice the frame's size.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/init.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

plat::lresult proc(plat::hwnd w, uint32_t m, plat::wparam wp, plat::lparam lp) { return plat::defwindowproc(w, m, wp, lp); }

struct Setup {
    plat::hwnd window = nullptr;
    plat::display* display = nullptr;
    plat::surface* frame = nullptr;

    // A window of w x h (0 x 0 in full screen: the desktop's size).
    Setup(bool fullscreen, int format, int w, int h) {
        static bool registered = false;
        if (!registered) {
            plat::wndclass wc;
            wc.lpfnWndProc = proc;
            wc.lpszClassName = "bench present";
            plat::registerclass(wc);
            registered = true;
        }
        uint32_t style = fullscreen ? (plat::WS_POPUP | plat::WS_VISIBLE) : (plat::WS_CAPTION | plat::WS_VISIBLE);
        window = plat::createwindowex(0, "bench present", "bench", style, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
        if (window) display = plat::createdisplay(window, 640, 480, format);
        frame = plat::surface::create(640, 480, format);
        if (frame) {
            plat::lockedrect lr;
            frame->lock(&lr);
            for (int y = 0; y < 480; ++y) {
                auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
                for (int x = 0; x < 640; ++x) row[x] = uint16_t(x * 37 + y * 11);
            }
            frame->unlock();
        }
    }
    ~Setup() {
        delete frame;
        plat::destroydisplay(display);
        if (window) plat::destroywindow(window);
    }
};

void present(benchmark::State& state, bool fullscreen, int format, int dx, int w = 640, int h = 480) {
    Setup s(fullscreen, format, w, h);
    if (!s.display || !s.frame) {
        state.SkipWithError("no display");
        return;
    }
    plat::rect src{0, 0, 640, 480};
    plat::rect dest{dx, -dx, 640 + dx, 480 - dx};
    for (auto _ : state) {
        plat::msg m;
        while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        benchmark::DoNotOptimize(plat::presentframe(s.display, s.frame, &src, &dest));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pixels/s"] =
        benchmark::Counter(double(state.iterations()) * 640 * 480, benchmark::Counter::kIsRate);
}

void BM_PresentWindow565(benchmark::State& state) { present(state, false, plat::fmt_r5g6b5, 0); }
void BM_PresentWindow555(benchmark::State& state) { present(state, false, plat::fmt_x1r5g5b5, 0); }
void BM_PresentWindowShaken(benchmark::State& state) { present(state, false, plat::fmt_r5g6b5, 4); }
void BM_PresentFullScreenScaled(benchmark::State& state) { present(state, true, plat::fmt_r5g6b5, 0, 0, 0); }
void BM_PresentFullScreenScaled555(benchmark::State& state) { present(state, true, plat::fmt_x1r5g5b5, 0, 0, 0); }
void BM_PresentFullScreenShaken(benchmark::State& state) { present(state, true, plat::fmt_r5g6b5, 4, 0, 0); }
void BM_PresentFullScreen1080(benchmark::State& state) { present(state, false, plat::fmt_r5g6b5, 0, 1920, 1080); }
void BM_PresentWindowTwice(benchmark::State& state) { present(state, false, plat::fmt_r5g6b5, 0, 1280, 960); }
void BM_PresentWindowTwice555(benchmark::State& state) { present(state, false, plat::fmt_x1r5g5b5, 0, 1280, 960); }

BENCHMARK(BM_PresentWindow565);
BENCHMARK(BM_PresentWindow555);
BENCHMARK(BM_PresentWindowShaken);
BENCHMARK(BM_PresentFullScreenScaled);
BENCHMARK(BM_PresentFullScreenScaled555);
BENCHMARK(BM_PresentFullScreenShaken);
BENCHMARK(BM_PresentFullScreen1080);
BENCHMARK(BM_PresentWindowTwice);
BENCHMARK(BM_PresentWindowTwice555);

}  // namespace

int main(int argc, char** argv) {
    // Must come before plat::init, as SDL reads the variable when its video starts. The last
    // argument, 0, keeps a driver already set in the environment, so the benchmark can be run on a
    // real one.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    plat::init(plat::backend::sdl);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plat::shutdown();
    return 0;
}
