// A busy mini-game stage: the stage picture, its frame, the mask, the
// mascot, six ball blasts with their rings and a fire blast's fires in
// play (levels 1 to 8 in turn), ticked (the game's update, its render and the render lists' flush)
// as a share of the 16.67 ms tick, beside the full flush of the same frame
// without the game's work.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "engine/process.h"
#include "gamefiles.h"
#include "jz3/app.h"
#include "jz3/renderlist.h"
#include "jz3/sprite.h"
#include "minigame/blasts.h"
#include "minigame/game.h"
#include "minigame/player.h"
#include "platform/init.h"
#include "platform/surface.h"

namespace {

constexpr int busyblasts = 6;
constexpr int busyfires = 20;

class Stage {
public:
    std::filesystem::path oldcwd = std::filesystem::current_path();
    std::filesystem::path tree;
    jz3KeyState keys[256];
    jz3InputState input{};
    std::unique_ptr<Process> process;
    std::unique_ptr<CDash> game;
    std::unique_ptr<jz3SpriteRender> blitters;
    RenderNode* lastframe = nullptr;
    int made = 0;

    Stage() {
        plat::init(plat::backend::headless);
        jz3DXGBase::s_d3dpp.backbufferformat = plat::fmt_r5g6b5;
        jz3DXGBase::s_screenwidth = 640;
        jz3DXGBase::s_screenheight = 480;
        jz3DXGBase::s_backbuffer = plat::surface::create(640, 480, plat::fmt_r5g6b5);
        blitters = std::make_unique<jz3SpriteRender>(jz3blitselect());
        std::string tmpl = (std::filesystem::temp_directory_path() / "minigame-bench-XXXXXX").string();
        tree = mkdtemp(tmpl.data());
        std::filesystem::current_path(tree);
        gamefiles::write(tree);
        process = std::make_unique<Process>();
        for (int i = 0; i < 256; ++i) keys[i] = jz3KeyState{i, BUTTON_UP};
        input.keycount = 256;
        input.keys = keys;
        process->input = &input;
        game = std::make_unique<CDash>();
        game->startMode(1);
        game->play();
        game->startdelay = 0;
        game->tutorialstep = 1;  // the stage never ends: reveals only count
        keepbusy();
    }
    ~Stage() {
        game.reset();
        process.reset();
        jz3listdeleteall(lastframe);
        jz3SpriteRender::freelists();
        jz3DXGClear::freelist();
        jz3Sprite::s_texmanager.freeall();
        delete jz3DXGBase::s_backbuffer;
        jz3DXGBase::s_backbuffer = nullptr;
        std::filesystem::current_path(oldcwd);
        std::error_code ec;
        std::filesystem::remove_all(tree, ec);
    }
    // New blasts and fires wherever old ones finished, and the cover back
    // once most of it is gone, so every tick has the same work.
    void keepbusy() {
        int blasts = game->blasts ? game->blasts->count() : 0;
        for (; blasts < busyblasts; ++blasts, ++made) {
            auto* b = new BallBlast;
            b->start(1 + made % 8, 60 + (made * 97) % 320, 20 + (made * 53) % 160, 1);
            jz3listappend(game->blasts, b);
        }
        if ((game->hazards ? game->hazards->count() : 0) < busyfires) {
            auto* f = new FireBlast;
            f->startfire(5, 150 + (made * 31) % 200, 100);
            jz3listappend(game->hazards, static_cast<Actor*>(f));
        }
        if (game->revealed > 150000) {
            game->mask->fill(16, 16, 16);
            game->revealed = 0;
        }
    }
    int flush(int full) {
        int fullredraw = full;
        int r = blitters->flush(lastframe, fullredraw);
        jz3Sprite::s_texmanager.clearmodified();
        return r;
    }
};

void share(benchmark::State& st) {
    st.counters["tick share"] = benchmark::Counter(
        double(st.iterations()) * jz3DXGApp::tickperiod * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BusyStageTick(benchmark::State& st) {
    Stage s;
    for (auto _ : st) {
        s.keepbusy();
        s.game->update();
        s.game->render(0);
        benchmark::DoNotOptimize(s.flush(0));
    }
    share(st);
}

void BM_FullFlushOfTheSameFrame(benchmark::State& st) {
    Stage s;
    for (int i = 0; i < 40; ++i) {
        s.keepbusy();
        s.game->update();
    }
    for (auto _ : st) {
        s.game->render(0);
        benchmark::DoNotOptimize(s.flush(1));
    }
    share(st);
}

}  // namespace

BENCHMARK(BM_BusyStageTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFlushOfTheSameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
