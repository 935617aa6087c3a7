// A headless application for the framework tests: a fresh layer state, an
// application object that records its ticks and frames, and helpers to feed
// and drain the message queue.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jz3/app.h"
#include "jz3/renderlist.h"
#include "jz3/sprite.h"
#include "platform/clock.h"
#include "platform/ime.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/window.h"
#include "resetlayer.h"

// What one tick saw.
struct TickRecord {
    uint32_t clock;
    jz3InputState input;
    std::vector<jz3KeyState> keys;
};

class TestApp : public jz3DXGApp {
public:
    std::vector<TickRecord> ticks;
    int renders = 0;
    int passes = 0;
    std::function<int()> onrender;  // replaces the drawing when set
    std::function<void()> ontick;
    std::string name;
    std::string cls;

    TestApp() {
        static int serial = 0;
        name = "fwtest";
        cls = "fwtest class " + std::to_string(++serial);
        setname(name.c_str(), cls.c_str());
    }

    int renderinit() override {
        TickRecord t{plat::timegettime(), inputstate, {}};
        if (inputstate.keys) t.keys.assign(inputstate.keys, inputstate.keys + inputstate.keycount);
        ticks.push_back(t);
        if (ontick) ontick();
        return jz3DXGApp::renderinit();
    }
    int loop() override {
        ++passes;
        return jz3DXGApp::loop();
    }
    int render() override {
        ++renders;
        if (onrender) return onrender();
        return jz3DXGApp::render();
    }
};



class AppTest : public ::testing::Test {
protected:
    std::unique_ptr<TestApp> app;
    plat::hinstance instance = reinterpret_cast<plat::hinstance>(intptr_t(0x400000));

    void SetUp() override { resetlayer(); }

    void TearDown() override { destroyapp(); }

    // A created application; windowed 1 asks for window mode.
    TestApp* makeapp(int windowed = 1, int width = 640, int height = 480) {
        app = std::make_unique<TestApp>();
        static char cmdline[] = "";
        EXPECT_EQ(app->create(instance, cmdline, width, height, windowed, 101), 1);
        drainqueue();
        plat::clearpresents();
        return app.get();
    }

    void destroyapp() {
        if (!app) return;
        plat::hwnd w = app->hwnd;
        std::string cls = app->cls;
        app.reset();
        if (plat::iswindow(w)) plat::destroywindow(w);
        drainqueue();
        plat::unregisterclass(cls.c_str(), instance);
    }

    // One loop pass at clock + ms.
    int passafter(uint32_t ms) {
        plat::advanceclock(ms);
        return app->loop();
    }
};
