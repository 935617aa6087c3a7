// Sound effects: the sound device the application object makes once, the
// record of one loaded wave file, and one sound that its owner loads, plays
// and keeps repeating from its per-tick work.
//
// A sound plays once per start; repeats happen only when the owner calls
// loop once per tick, which restarts a finished play while repeats remain.
// Wave files (names ending in "wav", any case) are read whole by the
// library's own bounded reader and mixed from memory; every other file is
// decoded as it plays (MIDI files through a private synth, the rest through
// the layer's media streams).
//
// Field order is part of the library's interface: the sound plug-in reads
// and writes jz3SoundBuffer::repeat directly and saves it.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "jz3/api.h"
#include "platform/audio.h"
#include "platform/window.h"

class jz3SoundBuffer;
class jz3MediaGraph;
struct jz3WaveBuffer;

// The sound device.  create opens the layer's audio device and sets its
// primary format (44100 Hz, 2 channels, 16 bits); on success the library's
// sound-ready flag is set for good.  Without it, jz3SoundBuffer's load,
// play, loop and stop do nothing and return 1.
class JZ3_API jz3Sound {
public:
    plat::audiodevice* device = nullptr;
    plat::primarybuffer* primary = nullptr;

    jz3Sound();
    ~jz3Sound();
    jz3Sound(const jz3Sound&) = delete;
    jz3Sound& operator=(const jz3Sound&) = delete;

    // 1 when the device opened and took the format; 0 otherwise (no sound
    // card, no audio driver).
    int create(plat::hwnd window);
    // Reads a PCM wave file into a new record; none when the file cannot be
    // read or its format is refused.
    jz3WaveBuffer* loadwav(const char* name, int is3d);

    // The sound-ready flag: 1 once a create succeeded.
    static int ready();
};

// The 3D parameters of a sound made with 3D control, in their 64-byte
// record form.  Sounds are heard head-relative at the listener: with the
// parameters untouched they play as plain stereo sounds.
struct jz3Buffer3DParams {
    uint32_t size = 64;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    uint32_t insideconeangle = 360;
    uint32_t outsideconeangle = 360;
    float coneorientation[3] = {0, 0, 1};
    int32_t coneoutsidevolume = 0;
    float mindistance = 1;
    float maxdistance = 1e9f;
    uint32_t mode = 0;  // 0 normal, 1 head-relative, 2 disabled
};

// One loaded wave file; a record never exists without its buffer.
struct JZ3_API jz3WaveBuffer {
    int is3d = 0;
    plat::voice* buffer = nullptr;    // the whole sound, converted to the mix format
    plat::voice* buffer3d = nullptr;  // with is3d: the same voice, under 3D control
    jz3Buffer3DParams params3d;

    jz3WaveBuffer() = default;
    ~jz3WaveBuffer();
    jz3WaveBuffer(const jz3WaveBuffer&) = delete;
    jz3WaveBuffer& operator=(const jz3WaveBuffer&) = delete;
};

// One sound, owned by its caller.
class JZ3_API jz3SoundBuffer {
public:
    // Plays still to follow the current one: play(n) sets n - 1; 0 no
    // further play; negative repeats without end; -1 after construction.
    int repeat = -1;
    jz3WaveBuffer* wave = nullptr;        // owned: the wave record, or none
    int fdshow = 0;                       // 1 when the file is decoded as it plays
    int fplaying = 0;                     // a play was started since the last load
    jz3MediaGraph* basicaudio = nullptr;  // the decoded file's volume (same object as mediacontrol)
    jz3MediaGraph* mediacontrol = nullptr;  // owned: the decoded file: decoder and voice
    jz3MediaGraph* mediaseeking = nullptr;  // the decoded file's positions (same object as mediacontrol)

    jz3SoundBuffer();
    ~jz3SoundBuffer();
    jz3SoundBuffer(const jz3SoundBuffer&) = delete;
    jz3SoundBuffer& operator=(const jz3SoundBuffer&) = delete;

    // The device every sound buffer uses.
    static void init(jz3Sound* sound);
    static jz3Sound* s_sound;

    // Drops any earlier sound and loads the file (not started); a file that
    // cannot be read leaves the sound empty.  Always 1.
    int load(const char* name, int is3d);
    // Starts one play: repeat := count - 1, so count n gives n plays in all
    // and 0 or less plays without end.  A wave goes on from its position; a
    // decoded file that reached its end starts again from the beginning.
    // 0 only when the device refuses the play.
    int play(int count);
    // Per tick: restarts a finished play while repeats remain.  Always 1.
    int loop();
    // Stops and cancels repeats; the position stays.  0 only when the
    // device refuses.
    int stop();
    // Wave: 1 while sounding.  Decoded file: 1 from play to stop (also
    // after its end), answered at once.
    int isplayng();
    // Attenuation in hundredths of a decibel, 0 full to -10000 silent.
    // Wave: 0 when the value is refused (outside that range), else 1.
    // Decoded file: always 1 (a refused value changes nothing).
    int setvolume(int volume);

private:
    void release();
};

// The wave reader, for the sound buffer and the fuzzer: checks a whole
// wave file in memory and converts its sound to the mix format (44100 Hz,
// 16-bit, stereo).  A wave is taken when its RIFF form is "WAVE", its first
// sub-chunk (whatever its name) holds a PCM format in its first 18 bytes,
// with 1 or 2 channels, 8 or 16 bits, block align = channels x bits / 8, a
// rate of 4000 to 192000 and a "data" chunk of whole frames, at least one,
// all inside the file.  Conversion: 8-bit samples (s - 128) x 256, mono to
// both channels, other rates by linear interpolation (see wavefile.cpp).
struct jz3WaveFormat {
    uint16_t formattag = 0;
    uint16_t channels = 0;
    uint32_t samplespersec = 0;
    uint32_t avgbytespersec = 0;
    uint16_t blockalign = 0;
    uint16_t bitspersample = 0;
    uint16_t extrasize = 0;
};
JZ3_API int jz3readwave(std::span<const uint8_t> file, jz3WaveFormat& format, std::vector<int16_t>& frames);
