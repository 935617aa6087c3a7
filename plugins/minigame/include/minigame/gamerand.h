// The mini-game's own random generator: 32-bit state, state * 214013 +
// 2531011, results (state >> 16) & 32767.  The game object seeds it from the
// wall clock; every random draw of the game uses it.
#pragma once
#include <cstdint>

void gamesrand(uint32_t seed);
int gamerand();
// A uniform number below 1: rand() / 32767.1.
double gamerandunit();
// The generator's state, for a test that replays a game.
uint32_t gamerandstate();
