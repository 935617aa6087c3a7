// Music: one segment player with its own performance.
//
// load reads a MIDI file or a music segment (the layer sniffs which), play
// starts it from its beginning, and the owner calls loop once per tick to
// restart it while repeats remain.  Each player has its own performance
// (its own synth), so stopping one never touches another.
//
// Field order is part of the library's interface: the sound plug-in reads
// and writes jz3DMusic::repeat and sets the master volume through
// performance->setglobalparam(plat::perfparam::mastervolume, &volume, 4).
#pragma once
#include "jz3/api.h"
#include "platform/music.h"

class JZ3_API jz3DMusic {
public:
    plat::performance* performance = nullptr;  // owned: this player's own
    plat::musicsegment* segment = nullptr;     // the loaded segment, or none
    int repeat = 0;                            // as jz3SoundBuffer::repeat; 0 after construction
    plat::musicloader* loader = nullptr;       // owned

    jz3DMusic();
    ~jz3DMusic();
    jz3DMusic(const jz3DMusic&) = delete;
    jz3DMusic& operator=(const jz3DMusic&) = delete;

    // Loads the file at path (folder, backslash, file name; a path without a
    // backslash is a file of the current folder; a path starting with '\' or
    // a drive is absolute, any other folder is under the current
    // directory) and its instruments.  Failures are reported here, in a
    // message box with the path as its caption, and leave no segment.  A
    // segment that is still playing sounds on until it ends or stop.
    void load(const char* path);
    // Starts the segment from its beginning: repeat := count - 1, so count n
    // gives n plays in all and 0 or less plays without end.
    void play(int count);
    // Per tick: plays the segment again when it ended while repeats remain.
    void loop();
    // Stops all music of this player and cancels repeats.
    void stop();
};
