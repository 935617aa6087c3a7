// The decoded-file side of a sound buffer: the file's decoder (a MIDI synth
// or a media stream) and the stream voice it feeds.  One object stands for
// the three interfaces a decoded sound is driven through: running and
// stopping, positions, volume.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/audio.h"
#include "platform/audiostream.h"
#include "platform/music.h"

class jz3MediaGraph {
public:
    // Opens the file; none when it cannot be decoded (not found, refused
    // container, no audio, damaged MIDI file).
    static jz3MediaGraph* open(const char* name);
    ~jz3MediaGraph();
    jz3MediaGraph(const jz3MediaGraph&) = delete;
    jz3MediaGraph& operator=(const jz3MediaGraph&) = delete;

    int run();
    int stop();
    int isrunning();
    // 1 when the file has sounded to its end.
    int atend();
    // Back to the beginning; the running state stays.
    int rewind();
    int setvolume(int volume);

private:
    jz3MediaGraph() = default;
    std::vector<uint8_t> bytes;           // a MIDI file's bytes
    plat::mediastream* media = nullptr;   // owned
    plat::midisource* midi = nullptr;     // owned
    plat::voice* voice = nullptr;         // owned
};
