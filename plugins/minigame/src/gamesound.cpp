// The game's sounds and music over the library's sound buffers and segment
// players.  The library already stays silent for a missing file or device.
#include "minigame/gamesound.h"

#include <string>

#include "minigame/datapath.h"

#if __has_include("jz3/sound.h") && __has_include("jz3/music.h")
#include "jz3/music.h"
#include "jz3/sound.h"
#define TQ_GAME_SOUND 1
#endif

GameSound::GameSound(const char* relative) {
#ifdef TQ_GAME_SOUND
    buffer = new jz3SoundBuffer;
    buffer->load(dataPath(relative).c_str(), 0);
#else
    (void)relative;
#endif
}

GameSound::~GameSound() {
#ifdef TQ_GAME_SOUND
    delete buffer;
#endif
}

void GameSound::play(int count) {
#ifdef TQ_GAME_SOUND
    buffer->play(count);
#else
    (void)count;
#endif
}

void GameSound::loop() {
#ifdef TQ_GAME_SOUND
    buffer->loop();
#endif
}

void GameSound::stop() {
#ifdef TQ_GAME_SOUND
    buffer->stop();
#endif
}

GameMusic::GameMusic() {
#ifdef TQ_GAME_SOUND
    music = new jz3DMusic;
#endif
}

GameMusic::~GameMusic() {
#ifdef TQ_GAME_SOUND
    delete music;
#endif
}

void GameMusic::load(const char* relative) {
#ifdef TQ_GAME_SOUND
    music->load(dataPath(relative).c_str());
#else
    (void)relative;
#endif
}

void GameMusic::play(int count) {
#ifdef TQ_GAME_SOUND
    music->play(count);
#else
    (void)count;
#endif
}

void GameMusic::loop() {
#ifdef TQ_GAME_SOUND
    music->loop();
#endif
}

void GameMusic::stop() {
#ifdef TQ_GAME_SOUND
    music->stop();
#endif
}
