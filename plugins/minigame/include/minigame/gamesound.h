// The game's sounds and music.  Each always exists: a file that is missing,
// or a machine without a sound device, leaves it silent, and every
// operation on a silent one does nothing.
#pragma once

class jz3SoundBuffer;
class jz3DMusic;

// One sound effect from the game folder.
class GameSound {
public:
    explicit GameSound(const char* relative);
    ~GameSound();
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    // count plays in all; 0 or less repeats for as long as loop is called.
    void play(int count);
    // Per tick while the sound should keep repeating.
    void loop();
    void stop();
    // 1 once a play was started since the sound was loaded.
    int started() const;
    // 1 while a play is under way.
    int playing() const;

private:
    jz3SoundBuffer* buffer = nullptr;
};

// The stage music: one segment player.
class GameMusic {
public:
    GameMusic();
    ~GameMusic();
    GameMusic(const GameMusic&) = delete;
    GameMusic& operator=(const GameMusic&) = delete;

    // A segment from the game folder.
    void load(const char* relative);
    // count plays in all; 0 or a negative count without end (while loop is
    // called once per tick).
    void play(int count);
    void loop();
    void stop();

private:
    jz3DMusic* music = nullptr;
};
