// The mini-game object: one displayable script object that owns a whole
// stage (its picture under a cover, the mascot and its balls, the enemies
// and hazards, blasts and popups, the score) and drives it once per tick.
//
// A stage is a hidden picture in the 512 x 384 play field at (64, 48).
// Blasts of the mascot's balls clear the cover where they reach; when the
// whole field is revealed, the revealed picture, darkened, becomes the cover
// of a second picture (the first half is over); the second full reveal
// clears the stage.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image.h"
#include "jz3/inputstate.h"
#include "minigame/hiscore.h"
#include "platform/gdi.h"

class Actor;
class Ball;
class BallBlast;
class GameMusic;
class GameSound;
class HintMascot;
class HitCountPopup;
class Player;
class ScorePopup;
class TextWindowSprite;
class jz3Sprite;

class CDash : public Image {
public:
    Ball* balls = nullptr;
    Actor* hazards = nullptr;      // enemy attacks, toys, bomb and fire blasts, fires
    int32_t shake = 0;             // frames of screen shake left
    Player* player = nullptr;
    jz3Sprite* mask = nullptr;     // the cover over the picture
    int32_t stage = 0;             // the mode given to init
    int32_t firsthalf = 0;
    int32_t demo = 0;
    int32_t maskchanged = 0;       // a bomb covered the picture again
    int32_t running = 0;
    int32_t startdelay = 0;        // frames before enemies and hazards act
    int32_t result = 0;            // 0 lost or quit, 1 first half cleared, 2 stage cleared
    int32_t clearing = 0;          // the stage-clear sequence runs
    int32_t clearpause = 0;
    jz3Sprite* overlay = nullptr;  // the second picture over everything at the clear
    float overlayalpha = 0;
    jz3Sprite* border[4] = {};     // top, bottom, left, right
    jz3Sprite* brushes[8] = {};    // blast diameters 32 to 256
    int32_t revealed = 0;          // revealed mask pixels
    jz3Sprite* digits[3] = {};     // percentage: ones, tens, hundreds
    plat::rect digitrects[3] = {};
    plat::rect liferect{0, 0, 32, 48};
    int32_t lives = 3;
    jz3Sprite* lifeicons[5] = {};
    BallBlast* blasts = nullptr;
    Actor* enemies = nullptr;
    GameMusic* music = nullptr;
    int32_t deathtimer = 0;
    jz3Sprite* hiscoretext = nullptr;
    jz3Sprite* scoretext = nullptr;
    HintMascot* hintmascot = nullptr;
    HitCountPopup* hitpopups = nullptr;
    ScorePopup* scorepopups = nullptr;
    jz3Sprite* preloaded[3] = {};  // burst, hit digits, hit label
    int32_t maskfade = 0;
    int32_t tutorialmode = 0;
    TextWindowSprite* textwindow = nullptr;  // the tutorial's explanations
    int32_t tutorialtimer = 0;
    int32_t tutorialstep = 0;
    int32_t sawball = 0;
    int32_t sawblast = 0;
    int32_t sawchain = 0;
    int32_t demotimer = 0;
    // The hi-score screens: the name entry (mode 5) and the board (mode 6).
    int32_t nameentry = 0;
    jz3Sprite* retbutton = nullptr;   // the return button
    jz3Sprite* cursor = nullptr;      // the cell cursor
    int32_t rethover = 0;             // the mouse is over the return button
    int32_t cell = 0;                 // the grid cell under the mouse, -1 none
    int32_t glyphcount = 0;           // glyphs entered, 0 to 3
    HiScoreRecord* entry = nullptr;   // the record being named
    jz3Sprite* entryscore = nullptr;  // the score of the name entry
    jz3Sprite* boardscores[10] = {};  // the scores of the board, one per record
    int32_t board = 0;
    int32_t entrysaved = 0;           // the name is saved: the entry takes no more input
    int32_t ballsthrown = 0;
    int32_t framecount = 0;
    // The start sounds of fire blasts that have left the hazards, playing
    // out; freed with the stage.
    std::vector<std::unique_ptr<GameSound>> fadingsounds;

    CDash();
    ~CDash() override;

    int callmethod(int index) override;
    int setvalue(const void* raw) override;
    int assign(Object* other) override;
    void update() override;
    int render(int param) override;
    int clear() override;

    // What the script methods start.
    int startMode(int mode);
    void play();
    void demoplay();
    void tutorial();

    // For the actors, through currentgame.
    void setScore(int64_t value);
    void spawnBall(int chargeframes, int direction, int x, int y);
    void triggerShake();
    // Takes over a sound that is to play to its end after its maker is gone.
    void keepsound(GameSound* sound);
    void hitPlayer();
    void clearSequence();
    void paintMask(int size, int x, int y, int chain);
    void coverMask(int size, int x, int y);
    void fadeMask();
    void showPercentage(int count);

    // The hi-score screens.
    void openNameEntry();
    void nameEntry();
    int renderNameEntry(int front);
    void saveHiScores();
    void openBoard();
    void updateBoard();
    int renderBoard(int front);
    // Puts the mouse cursor on a grid cell (from + step) or on the return
    // button.
    void moveCursor(int from, int step);

    // The passes of the frame update.
    void updateBlasts();
    void updateBalls();
    void updatePlayer();
    void stepPopups();

    // The tutorial (tutorial.cpp): its setup by init(0), and its step in
    // place of the game's own passes.
    void setupTutorial();
    void tutorialStep();

    // The script method list of "CDash".
    static MethodDescriptor* methods;

private:
    void setupStage(int n);
    void begin(int delay);
    // The mode's mascot, music, overlay and actor lists.
    void freeStage();
    // What an earlier mode left: its music, actors, cover and counters.
    void resetStage();
    void makeLifeIcons();
    // What both hi-score screens share: the picture (none: an empty sprite),
    // the return button, and the screens' sprites freed.
    void loadScreen(const char* picture);
    void openReturnButton();
    void hoverReturnButton();
    int renderScreen(int front);
    void freeScreens();
    void stepEnemies();
    void stepHazards();
    void clearFirstHalf();
    void clearStage();
    void addBonus(int kind, int64_t value);
    // The brush laid at (x, y) over the mask: treat(pixel) for each pixel of
    // each row's first run.  0 when nothing was painted.
    template <class F>
    int paintRows(int size, int x, int y, F treat);
    int started = 0;  // a mode was started on this object
};

// Module-wide state of the plug-in, shared by every game object.
extern CDash* currentgame;
extern int32_t currentscore;
extern int32_t bestscore;
extern int32_t bgmflag;
extern int32_t seflag;
extern int32_t voiceflag;
extern HiScoreTable hiscores;

// Makes g the current game for as long as the scope lasts: every entry into
// a game (its update, render, start and script methods) runs with its own
// game current, so an older game still running never writes into a newer one.
class GameScope {
public:
    explicit GameScope(CDash* g) : saved(currentgame) { currentgame = g; }
    ~GameScope() { currentgame = saved; }
    GameScope(const GameScope&) = delete;
    GameScope& operator=(const GameScope&) = delete;

private:
    CDash* saved;
};

// The state of a registered-key entry; an entry the table does not have
// counts as up.
jz3ButtonState registeredkey(int index);
