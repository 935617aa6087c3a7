// The tutorial: its setup at init(0), the per-tick step that types the
// explanations and waits for what each asks of the player, and the texts.
#include "minigame/tutorial.h"

#include "common/textwindow.h"
#include "engine/process.h"
#include "minigame/blasts.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/gamesound.h"
#include "minigame/player.h"
#include "minigame/popups.h"

namespace {

const char* const texts[tutorialtextcount] = {
    // T0
    "ころころDASH！チュートリアルへようこそ。\n"
    "ここでは、ころころDASH！の\n"
    "PLAYの仕方について説明します。\n"
    "途中で飽きてきたら、ESCキーを押すと\n"
    "タイトル画面に戻ります。\n"
    "Let'sころころDASH!",
    // T1
    "それではまず、移動の仕方から説明します。\n"
    "キーボードの方向キーか、ジョイスティックの方向ボタンを押してください。",
    // T2
    "動きましたね。\n"
    "それでは、同じ方向に連続でキー入力してみてください。\n"
    "同じ方向に連続で入力すると\n"
    "ソラッピがいつもより速く動きます。",
    // T3
    "ソラッピが速く動いたのが確認できたでしょうか。\n"
    "それでは、シフトキーかジョイスティックのBボタンまたはLボタンを押しながら移動してみてください。\n"
    "シフトキーを押しながら移動すると\n"
    "ソラッピが同じ方向を向きながら移動します。",
    // T4
    "移動についてはこれだけです。\n"
    "同じ方向を連続で二度押すとダッシュ\n"
    "シフトキーを押しながらの移動で方向固定移動\n"
    "この二つを覚えておけばソラッピの移動はカンペキです。",
    // T5
    "次に、魔法玉（ソラッピボール）について説明します。\n"
    "スペースキー、又はジョイスティックのAボタンを\n"
    "一定時間押し続けると、ソラッピの頭上に魔法玉が発生します。\n",
    // T6
    "魔法玉が発生しました。\n"
    "この時、スペースキー（Aボタン）を長く押しつづけるほど\n"
    "玉が大きくなります。\n"
    "また玉が大きくなるほど、ソランの動きが遅くなります。\n"
    "スペースキー（Aボタン）を離すと玉を投げます。\n",
    // T7
    "地面に落ちた魔法玉は、一定時間経過すると爆発します。\n"
    "爆発した部分には絵が表示されます。\n"
    "この時、大きな玉ほど爆発までの時間が長くなります。",
    // T8
    "落ちている玉に触れると、玉を蹴り飛ばすことが出来ます。\n"
    "この時、ソラッピの移動速度が速いほど、玉が遠くに飛びます。",
    // T9
    "玉が爆発する時、爆発の範囲内に他の玉があれば、その玉も誘爆します。\n"
    "試しに、玉を二つ地面に置いてみてください。\n"
    "玉が遠くに離れている時は、キックを使って位置を調節してください。",
    // T10
    "誘爆によって爆発した玉は、通常よりも爆発範囲が広くなり非常に有利になります。\n"
    "爆発範囲は連鎖を組めば組ほど大きくなっていきます。",
    // T11
    "この調子で、全ての絵を表示させると、ステージクリアです。",
    // T12
    "終盤になってくると、どの部分の絵が表示されていないかわかりづらくなってきます。\n"
    "そんな時は、さっきからフワフワしてるチビソランを目掛けて玉を置いてください。\n"
    "チビソランは、まだ塗っていない部分を教えてくれるナビゲーターです。",
    // T13
    "チュートリアルはここまでです。\n"
    "実際のPLAYでは敵が出現するので\n"
    "魔法玉を上手く使って敵を撃退していってください。\n"
    "Let's ころころDASH!",
};

// The steps whose timer ends them, with the step and the text that follow
// (no text: the tutorial is over).
struct timedstep {
    int step, next, text;
};
constexpr timedstep timedsteps[] = {
    {0, 1, 1},    {2, 3, 2},    {4, 5, 3},    {6, 7, 4},    {7, 8, 5},    {10, 11, 7}, {12, 13, 8},
    {14, 15, 9},  {16, 17, 10}, {17, 18, 11}, {18, 19, 12}, {19, 20, 13}, {20, -1, -1},
};

}  // namespace

const char* tutorialtext(int i) { return i >= 0 && i < tutorialtextcount ? texts[i] : nullptr; }

void CDash::setupTutorial() {
    music = new GameMusic;
    music->load("BGM\\act01.sgt");
    ensuresprite();
    sprite->load(dataPath("Images\\action\\hcg\\stg1_fst.cmp").c_str(), 0, 1);
    player = new Player;
    player->init();
    player->setposition(304, 216);
    player->canCharge = 0;
    startdelay = 120;
    delete textwindow;
    textwindow = new TextWindowSprite;
    // The tutorial sets no font, and this window keeps no font-file name.
    textwindow->keepfontfile = 0;
    textwindow->create("チュートリアル", 496, 120, 0, 0);
    textwindow->setposition(72, 304);
    textwindow->setspeed(0.35f);
    textwindow->settext(texts[0], 1);
    tutorialstep = 0;
}

void CDash::tutorialStep() {
    if (startdelay != 0) {
        --startdelay;
        return;
    }
    auto typed = [this] { return !textwindow || textwindow->isfinished(); };
    auto show = [this](int text) {
        if (textwindow) textwindow->settext(texts[text], 1);
    };
    if (textwindow) textwindow->renderinit();

    if (tutorialtimer != 0) {
        if (--tutorialtimer == 0) {
            for (const timedstep& t : timedsteps) {
                if (t.step != tutorialstep) continue;
                if (t.next < 0) {
                    busy = 0;
                } else {
                    tutorialstep = t.next;
                    show(t.text);
                }
                break;
            }
        }
    } else if (typed()) {
        // What each step does, every tick, once its text is typed: the
        // timer of a step that only explains, or clearing what the step
        // waits for, so that only what the player does from now counts.
        switch (tutorialstep) {
            case 0: case 7: case 17: case 18: case 19: tutorialtimer = 180; break;
            case 1: if (player) player->moved = 0; break;
            case 3: if (player) player->dashed = 0; break;
            case 5: if (player) player->strafed = 0; break;
            case 8: if (player) player->canCharge = 1; break;
            case 13: if (player) player->kicked = 0; break;
            case 15: sawchain = 0; break;
            case 20: tutorialtimer = 300; break;
            default: break;
        }
    }

    updateBalls();
    updatePlayer();
    updateBlasts();

    // The advances, from the last step down, so that one tick makes one.
    if (typed()) {
        const bool p = player != nullptr;
        if (tutorialstep == 15 && sawchain) {
            tutorialstep = 16;
            tutorialtimer = 180;
        } else if (tutorialstep == 13 && p && player->kicked) {
            tutorialstep = 14;
            tutorialtimer = 180;
        } else if (tutorialstep == 11 && sawblast) {
            tutorialstep = 12;
            tutorialtimer = 180;
        } else if (tutorialstep == 9 && sawball) {
            tutorialstep = 10;
            tutorialtimer = 180;
            sawblast = 0;
        } else if (tutorialstep == 8 && p && player->charged) {
            tutorialstep = 9;
            show(6);
        } else if (tutorialstep == 5 && p && player->strafed) {
            tutorialstep = 6;
            tutorialtimer = 90;
        } else if (tutorialstep == 3 && p && player->dashed) {
            tutorialstep = 4;
            tutorialtimer = 90;
        } else if (tutorialstep == 1 && p && player->moved) {
            tutorialstep = 2;
            tutorialtimer = 90;
            player->dashed = 0;
        }
    }

    hintmascot->step();
    stepPopups();
}
