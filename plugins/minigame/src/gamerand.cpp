// The mini-game's random generator.
#include "minigame/gamerand.h"

namespace {
uint32_t state = 1;
}

void gamesrand(uint32_t seed) { state = seed; }

int gamerand() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 32767);
}

// The divisor lies just above the largest draw, 32767, so the result never reaches 1.
double gamerandunit() { return gamerand() / 32767.1; }

uint32_t gamerandstate() { return state; }
