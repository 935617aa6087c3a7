// Switching the display mode through the application object.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "engine/process.h"
#include "jz3/app.h"
#include "platform/present.h"
#include "platform/window.h"

namespace {
class DisplayMode : public ::testing::Test {
protected:
    Process p;
    std::unique_ptr<jz3DXGApp> app;

    void TearDown() override {
        p.app = nullptr;
        // The window goes first, as when the program ends.
        if (app && app->hwnd) plat::destroywindow(app->hwnd);
        app.reset();
        plat::resetdisplayfacts();
    }
    std::string name;
    // A headless application window of 640 x 480, in window mode or not
    // (each under a window class of its own).
    void start(int windowed) {
        static int made = 0;
        name = "engine display mode " + std::to_string(++made);
        app = std::make_unique<jz3DXGApp>();
        app->setname(name.c_str(), name.c_str());
        ASSERT_EQ(app->create(nullptr, nullptr, 640, 480, windowed, 101), 1);
        p.app = app.get();
    }
};
}  // namespace

TEST_F(DisplayMode, SwitchesBetweenFullScreenAndWindow) {
    start(1);
    EXPECT_EQ(p.canwindowmode(), 1);
    EXPECT_EQ(p.getdisplaymode(), 1);
    EXPECT_EQ(p.setdisplaymode(0), 0);
    EXPECT_EQ(p.getdisplaymode(), 0);
    EXPECT_EQ(p.setdisplaymode(1), 1);
    EXPECT_EQ(p.getdisplaymode(), 1);
    // Any other value is handed back and changes nothing.
    EXPECT_EQ(p.setdisplaymode(7), 7);
    EXPECT_EQ(p.setdisplaymode(-1), -1);
    EXPECT_EQ(p.getdisplaymode(), 1);
}

TEST_F(DisplayMode, WindowModeRefusedWhenTheDesktopCannotShowIt) {
    plat::setdesktopformat(plat::fmt_x8r8g8b8);
    start(0);
    EXPECT_EQ(p.canwindowmode(), 0);
    EXPECT_EQ(p.getdisplaymode(), 0);
    EXPECT_EQ(p.setdisplaymode(1), 0);
    EXPECT_EQ(p.getdisplaymode(), 0);
}

TEST_F(DisplayMode, WithoutAnApplicationNothingChanges) {
    EXPECT_EQ(p.setdisplaymode(7), 7);
    EXPECT_EQ(p.setdisplaymode(1), 0);
    EXPECT_EQ(p.setdisplaymode(0), 0);
    EXPECT_EQ(p.canwindowmode(), 0);
}
