// The mini-game's tutorial: a guided first stage (the picture of stage 1, no
// enemies) whose text window types fourteen explanations one after another,
// each waiting until the player has done what it asks.  The game object runs
// it (CDash::setupTutorial at init(0), CDash::tutorialStep once per tick).
#pragma once

// The number of explanations.
constexpr int tutorialtextcount = 14;

// Explanation i (0 to 13) as the window types it (CP932); null for any
// other i.
const char* tutorialtext(int i);
