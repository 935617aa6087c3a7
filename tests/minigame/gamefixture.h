// The mini-game's unit tests: a 640 x 480 back buffer, the fixture game
// folder (written once per test program) as the current directory, a
// Process whose input block the test sets key by key, the wall clock at a
// fixed second and the plug-in's module-wide state as at load.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "engine/process.h"
#include "gamefiles.h"
#include "jz3/inputstate.h"
#include "jz3/renderlist.h"
#include "jz3/sound.h"
#include "jz3/sprite.h"
#include "jz3/texture.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/gamerand.h"
#include "minigame/player.h"
#include "platform/msgbox.h"
#include "platform/surface.h"
#include "platform/wallclock.h"

// The generator of the game, for expected values.
struct testrand {
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 32767);
    }
    double unit() { return next() / 32767.1; }
};

class GameTest : public ::testing::Test {
protected:
    static constexpr int64_t seed = 20240601;
    std::filesystem::path oldcwd;
    Process* process = nullptr;
    jz3KeyState keys[256];
    jz3InputState input{};

    // The fixture game folder of this test program, written at its first
    // use and removed when the program ends.
    static std::filesystem::path tree() {
        struct folder {
            std::filesystem::path path;
            folder() {
                std::filesystem::create_directories(TQ_MINIGAME_FIXTURES);
                std::string tmpl = std::string(TQ_MINIGAME_FIXTURES) + "/game-XXXXXX";
                if (mkdtemp(tmpl.data())) path = tmpl;
                gamefiles::write(path);
            }
            ~folder() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        };
        static folder f;
        return f.path;
    }

    void usescreen(int format) {
        delete jz3DXGBase::s_backbuffer;
        jz3DXGBase::s_d3dpp.backbufferformat = format;
        jz3DXGBase::s_screenwidth = 640;
        jz3DXGBase::s_screenheight = 480;
        jz3DXGBase::s_backbuffer = plat::surface::create(640, 480, format);
    }

    void SetUp() override {
        usescreen(plat::fmt_r5g6b5);
        jz3DXGClear::freelist();
        jz3SpriteRender::freelists();
        oldcwd = std::filesystem::current_path();
        std::filesystem::current_path(tree());
        process = new Process;
        for (int i = 0; i < 256; ++i) keys[i] = jz3KeyState{i, BUTTON_UP};
        input.keycount = 256;
        input.keys = keys;
        process->input = &input;
        plat::setwalltime(seed);
        Player::resetmodulestate();
        currentscore = bestscore = 0;
        bgmflag = seflag = voiceflag = 1;
        hiscores = HiScoreTable{};
        plat::clearmessageboxes();
    }

    void TearDown() override {
        delete process;
        process = nullptr;
        jz3SpriteRender::freelists();
        jz3DXGClear::freelist();
        jz3Sprite::s_texmanager.freeall();
        delete jz3DXGBase::s_backbuffer;
        jz3DXGBase::s_backbuffer = nullptr;
        std::filesystem::current_path(oldcwd);
        plat::clearmessageboxes();
    }

    // A sound device (the headless clock sink), so that a started play can
    // be heard.  One device for the whole program: sound buffers of later
    // tests must never outlive it.  True when sound is ready.
    static bool usesounddevice() {
        static jz3Sound* device = [] {
            auto* d = new jz3Sound;
            d->create(nullptr);
            return d;
        }();
        (void)device;
        return jz3Sound::ready() == 1;
    }

    // Key states by DirectInput code (the table's entry i has code i).
    void key(int code, jz3ButtonState s) { keys[code].state = s; }

    static uint16_t texel(const jz3Texture* t, int x, int y) {
        const plat::surface* s = t->surface;
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(s->pixels()) + size_t(y) * s->pitch())[x];
    }
    static uint16_t maskpixel(CDash& g, int x, int y) { return texel(g.mask->texture, x, y); }
    static int maskzeros(CDash& g) {
        int n = 0;
        for (int y = 0; y < 384; ++y)
            for (int x = 0; x < 512; ++x) n += maskpixel(g, x, y) == 0;
        return n;
    }
    static void fillmask(CDash& g, uint16_t v) { g.mask->fill(v); }
};

// With stage 1 set up (not yet playing) on a game of its own.
class StageTest : public GameTest {
protected:
    CDash* g = nullptr;
    void SetUp() override {
        GameTest::SetUp();
        g = new CDash;
        g->startMode(1);
    }
    void TearDown() override {
        delete g;
        GameTest::TearDown();
    }
};
