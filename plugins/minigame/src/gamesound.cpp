// The game's sounds and music over the library's sound buffers and segment
// players, which already stay silent for a missing file or device.
#include "minigame/gamesound.h"

#include "jz3/music.h"
#include "jz3/sound.h"
#include "minigame/datapath.h"

GameSound::GameSound(const char* relative) : buffer(new jz3SoundBuffer) {
    buffer->load(dataPath(relative).c_str(), 0);
}

GameSound::~GameSound() { delete buffer; }

void GameSound::play(int count) { buffer->play(count); }
void GameSound::loop() { buffer->loop(); }
void GameSound::stop() { buffer->stop(); }
int GameSound::started() const { return buffer->fplaying; }
int GameSound::playing() const { return buffer->isplayng(); }

GameMusic::GameMusic() : music(new jz3DMusic) {}

GameMusic::~GameMusic() { delete music; }

void GameMusic::load(const char* relative) { music->load(dataPath(relative).c_str()); }
void GameMusic::play(int count) { music->play(count); }
void GameMusic::loop() { music->loop(); }
void GameMusic::stop() { music->stop(); }
