// Sound output: the one audio device of the process and our own mixer.
//
// Every voice holds 44100 Hz 16-bit stereo PCM (interleaved left, right) and
// has a position, a playing flag and a gain.  The mixer sums the playing
// voices, each times its gain, and clips to 16 bits.  What pulls the mixer:
// - with SDL and an open device, the device's callback (SDL converts when
//   the hardware wants another format);
// - headless, or with SDL when no device opened, a sink pulled by the
//   millisecond clock: before each audio call the frames due since the last
//   one (elapsed ms x 44.1) are mixed, so positions, ends of sounds and music
//   run with the clock (the test clock headless).  The mixed output can be
//   kept for tests.
//
// Stream voices take their PCM from a streamsource (decoded files, music):
// with a device a feeder thread of the layer keeps each running stream a
// little ahead of the callback; with the clock sink the source is asked
// inline, exactly as far as the mix goes.  Sources never run inside the
// device callback.
//
// Every function here is called from the program's one GUI thread; the
// layer's own threads (device callback, feeder) are synchronised inside.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>
#include "platform/api.h"

namespace plat {

inline constexpr int audiorate = 44100;    // frames a second
inline constexpr int audiochannels = 2;    // stereo
inline constexpr int audiobits = 16;

// Volumes in hundredths of a decibel: 0 full, -10000 silent.
inline constexpr int32_t volume_max = 0;
inline constexpr int32_t volume_min = -10000;
// Linear gain of a volume: 10^(v / 2000); -10000 and below give exactly 0.
PLAT_API double volumegain(int32_t volume);

// ---------------------------------------------------------------------------
// The device

// The output device.  One per process; opened once by the sound device
// object.  With SDL: an SDL audio device at 44100 Hz, 16-bit, stereo.
// Headless: a device pulled by the test clock (unless a test made opening
// fail).  None when no device opens (the reason goes to stderr); the mixer
// then runs on the clock sink and its output goes nowhere.
class audiodevice;
PLAT_API audiodevice* openaudiodevice();
PLAT_API void closeaudiodevice(audiodevice* d);
// 1 while a device is open (sound effects can be heard).
PLAT_API int audiodeviceopen();

// The device's mix format, as the program sets it once on the primary
// buffer.  Only 44100 Hz, 2 channels, 16 bits is accepted (1); anything
// else is refused (0) and changes nothing.
class primarybuffer;
PLAT_API primarybuffer* createprimarybuffer(audiodevice* d);
PLAT_API int setprimaryformat(primarybuffer* p, int rate, int channels, int bits);
PLAT_API void releaseprimarybuffer(primarybuffer* p);

// ---------------------------------------------------------------------------
// Stream sources

// What a stream source produced in one call.
struct streamchunk {
    size_t frames = 0;      // frames written
    bool ended = false;     // nothing more will come (until rewind)
    // Frames into this chunk at which the source's own sense of "playing"
    // ends (music: the end of the sequence, while release tails go on);
    // -1 when it does not end in this chunk.
    int64_t mark = -1;
};

// A producer of PCM for a stream voice.  produce and rewind are called with
// the voice's source lock held: from the feeder thread, or from the GUI
// thread inside an audio call, never both at once.
class streamsource {
public:
    virtual ~streamsource() = default;
    // Writes up to frames frames (44100 Hz stereo 16-bit, interleaved) into
    // out.  Fewer than asked only with ended set.
    virtual streamchunk produce(int16_t* out, size_t frames) = 0;
    // Back to the start; 1 on success.
    virtual int rewind() = 0;
};

// ---------------------------------------------------------------------------
// Voices

class PLAT_API voice {
public:
    // A whole sound in memory: frames holds 2 x n samples.
    static voice* create(std::vector<int16_t> frames);
    // A stream voice over source (not owned: destroy the voice first).
    // ahead: frames the feeder keeps ready ahead of the device.
    static voice* createstream(streamsource* source, size_t ahead);
    ~voice();
    voice(const voice&) = delete;
    voice& operator=(const voice&) = delete;

    // Starts sounding from the current position.  A sound in memory stops by
    // itself at its end and its position goes back to 0; a stream keeps its
    // playing flag at its end (it sounds nothing more) until stop.
    int play();
    // Stops sounding; the position stays, so play goes on from there.
    int stop();
    // The playing flag.
    int isplaying();
    // Attenuation in hundredths of a decibel, volume_min to volume_max; a
    // value outside is refused (0) and the gain stays.
    int setvolume(int32_t volume);
    int32_t getvolume();
    // Linear gain, for callers with their own volume rule (music master
    // volume); setvolume sets it from its volume.
    void setgain(double gain);
    // Frames sounded since the start (streams: since the last rewind).
    uint64_t position();
    // Sound in memory: moves the position (clamped to the length).  1.
    int setposition(uint64_t frame);
    // Frames of a sound in memory; 0 for streams.
    uint64_t length();

    // Streams: drops what was produced ahead, asks the source to rewind and
    // puts the position at 0.  The result of the source's rewind.
    int rewind();
    // Streams: 1 when the source ended and everything it produced has
    // sounded.
    int atend();
    // Streams: 1 when the source's mark has sounded (position at or past
    // it) since the last rewind.
    int pastmark();
    // Streams: runs fn with the source lock held (the source is not
    // producing meanwhile) and returns its result.
    int withsource(const std::function<int()>& fn);

    struct impl;

private:
    explicit voice(impl* p);
    impl* p_;
};

// ---------------------------------------------------------------------------
// Clock sink and capture (tests)

// Mixes what is due by the clock now (clock sink only; a device pulls by
// itself).  Every audio call does this first.
PLAT_API void pullaudio();
// Keeps a copy of every mixed frame from now on (on) or stops and drops the
// copy (off).
PLAT_API void captureaudio(bool on);
// The frames mixed since capture was turned on, interleaved stereo.
PLAT_API std::vector<int16_t> capturedaudio();
// Drops the frames captured so far (capture stays on).
PLAT_API void clearcapturedaudio();
// Test setting: the next device opens fail (no sound card).
PLAT_API void setaudiodevicefails(bool fail);
// Test reset: stops every voice, turns capture off, clears the settings and
// takes the clock's present reading as the sink's starting point.
PLAT_API void resetaudio();

}  // namespace plat
