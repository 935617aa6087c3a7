// The logo scene.
#include "launcher/logoscene.h"

#include "jz3/sprite.h"
#include "launcher/launcher.h"
#include "platform/msgbox.h"

const char* const textspritefailed = "スプライト描画失敗";

LogoScene::LogoScene() {
    jz3DXGApp* app = jz3DXGAppScene::s_app;
    if (app) app->setbackcolor(255, 255, 255);
    logo = new jz3Sprite;
    logo->load("IDB_BLNLOGO", 0, 1);
    // Centres the logo on the 640 by 480 screen; a logo 200 wide starts at x 220. Without a
    // texture there is no picture to centre.
    if (logo->texture)
        logo->setposition(float((640 - logo->getwidth()) * 0.5), float((480 - logo->getheight()) * 0.5));
    logo->setblend(jz3alphaop_translucent, 0);
}

LogoScene::~LogoScene() {
    delete logo;
    logo = nullptr;
    // The menu is built before this scene is deleted, so black is set after the menu's constructor
    // has run and is the colour the menu gets.
    if (jz3DXGApp* app = jz3DXGAppScene::s_app) app->setbackcolor(0, 0, 0);
}

int LogoScene::renderinit() {
    if (delay != 0) {
        --delay;
        return 0;
    }
    if (level < 31.0f) {
        // Half a level per tick takes 62 ticks to reach 31. The cast drops the half, so the
        // visible blend moves on every second tick.
        level += 0.5f;
        logo->setblend(jz3alphaop_translucent, int16_t(level));
        return 0;
    }
    jz3DXGApp* app = jz3DXGAppScene::s_app;
    bool clicked = app && app->inputstate.lbutton == BUTTON_PRESSED;
    if (clicked || hold == 0) {
        // The menu replaces this scene here; nothing of it is touched after.
        if (app) app->initscene(scenemenu, nullptr);
        return 0;
    }
    --hold;
    return 0;
}

int LogoScene::render() {
    if (!logo->render(nullptr, 0)) {
        plat::messagebox(textspritefailed, tavikname);
        return 0;
    }
    return 1;
}
