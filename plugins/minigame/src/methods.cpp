// The handlers of the CDash script methods.  Each pops and checks its
// argument count (the count message names "CDash" and the method), then its
// arguments last first; numbers are truncated toward zero.
#include "minigame/methods.h"

#include "common/imagemethods.h"
#include "common/numberresult.h"
#include "engine/convert.h"
#include "minigame/game.h"
#include "minigame/rankingdialog.h"

namespace {

CDash* game(Object* self) { return static_cast<CDash*>(self); }

// A method without arguments that runs f on the game.
template <class F>
int noargs(Object* self, const char* method, F f) {
    if (!popargcount(self, 0, method)) return 0;
    GameScope scope(game(self));
    f(game(self));
    return 1;
}

// A method that sets a module-wide flag; any non-zero value counts as on.
int setflag(Object* self, const char* method, int32_t& flag) {
    if (!popargcount(self, 1, method)) return 0;
    float v;
    if (!popfloat(v)) return 0;
    flag = ftoi(v);
    return 1;
}

// A method whose one by-reference argument receives a number.
int result(Object* self, const char* method, float value) {
    if (!popargcount(self, 1, method)) return 0;
    return storenumberresult(value);
}

}  // namespace

int cdash_init(Object* self) {
    if (!popargcount(self, 1, "init")) return 0;
    float mode;
    if (!popfloat(mode)) return 0;
    game(self)->startMode(ftoi(mode));
    return 1;
}

int cdash_play(Object* self) {
    return noargs(self, "play", [](CDash* g) { g->play(); });
}

int cdash_demoplay(Object* self) {
    return noargs(self, "demoplay", [](CDash* g) { g->demoplay(); });
}

int cdash_tutorial(Object* self) {
    return noargs(self, "tutorial", [](CDash* g) { g->tutorial(); });
}

int cdash_iswin(Object* self) { return result(self, "iswin", float(game(self)->result)); }

int cdash_setVoiceflag(Object* self) { return setflag(self, "setVoiceflag", voiceflag); }
int cdash_setBGMflag(Object* self) { return setflag(self, "setBGMflag", bgmflag); }
int cdash_setSEflag(Object* self) { return setflag(self, "setSEflag", seflag); }

int cdash_initscore(Object* self) {
    return noargs(self, "initscore", [](CDash*) { currentscore = 0; });
}

int cdash_inithiscore(Object* self) {
    return noargs(self, "inithiscore", [](CDash*) { loadHiScores(); });
}

int cdash_ishiscore(Object* self) {
    bool higher = false;
    for (const HiScoreRecord& r : hiscores.records) {
        if (r.score < currentscore) {
            higher = true;
            break;
        }
    }
    return result(self, "ishiscore", higher ? 1.0f : 0.0f);
}

int cdash_inetrank(Object* self) {
    if (!popargcount(self, 2, "inetrank")) return 0;
    float score, unused;
    if (!popfloat(score) || !popfloat(unused)) return 0;
    return runrankingupload(game(self), ftoi(unused), ftoi(score));
}

int cdash_getscore(Object* self) { return result(self, "getscore", float(currentscore)); }
