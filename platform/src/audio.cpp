// Sound output: the audio device and the mixer.
//
// One mixer for the process.  Its voices live in a list guarded by one lock
// that the device callback takes only to mix (never to produce): a stream
// voice's PCM is produced ahead into its ring by the feeder thread, under the
// voice's own source lock.  Lock order: a voice's source lock, then the
// mixer lock.
//
// Without a device (headless, or no device opened) the clock sink mixes,
// inline on the calling thread, every frame the clock says is due; stream
// sources are then asked inline for exactly what the mix takes.
#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "audio_internal.h"
#include "platform/clock.h"
#include "platform/init.h"

namespace plat {

double volumegain(int32_t volume) {
    if (volume <= volume_min) return 0.0;
    return std::pow(10.0, double(volume) / 2000.0);
}

class audiodevice {};
class primarybuffer {
public:
    int rate = 0, channels = 0, bits = 0;
};

namespace {

// Frames mixed at a time by the clock sink and produced at a time by the
// feeder.
constexpr size_t blockframes = 1024;

struct voicestate {
    bool stream = false;
    // A sound in memory.
    std::vector<int16_t> pcm;
    uint64_t frames = 0;
    // Both kinds.
    uint64_t pos = 0;
    bool playing = false;
    int32_t volume = 0;
    float gain = 1.0f;
    // Streams: the ring of produced frames and what is known of the source.
    streamsource* source = nullptr;
    size_t ahead = 0;
    std::mutex sourcelock;  // held while the source runs
    bool alive = true;      // under sourcelock: cleared when the voice goes
    std::vector<int16_t> ring;
    size_t ringframes = 0;  // capacity
    size_t head = 0;        // next frame to sound
    size_t count = 0;       // frames ready
    uint64_t produced = 0;  // since the last rewind
    bool ended = false;     // the source said nothing more comes
    int64_t mark = -1;      // produced index of the source's mark
};
using voiceref = std::shared_ptr<voicestate>;

struct mixerstate {
    std::mutex lock;
    std::vector<voiceref> voices;
    std::vector<float> acc;
    std::vector<int16_t> out;
    // Capture.
    bool capturing = false;
    std::vector<int16_t> captured;
    // The device.
    bool deviceopen = false;
    bool headlessdevice = false;
    SDL_AudioDeviceID sdldevice = 0;
    bool failnext = false;
    // The clock sink: milliseconds counted and frames mixed since it began.
    bool clockstarted = false;
    uint32_t lastclock = 0;
    uint64_t clockms = 0;
    uint64_t clockframes = 0;
    // The feeder.
    std::thread feeder;
    std::condition_variable wake;
    std::mutex wakelock;
    bool kicked = false;  // under wakelock: the feeder has something to look at
    std::atomic<bool> feederstop{false};
};

// Wakes the feeder.  The flag is set under its lock, so a kick that comes
// while the feeder is deciding to wait is never lost.
void kickfeeder(mixerstate& m) {
    {
        std::lock_guard<std::mutex> wl(m.wakelock);
        m.kicked = true;
    }
    m.wake.notify_one();
}

// Never destroyed: the device callback and the feeder may still run while
// the process's statics go.
mixerstate& mixer() {
    static mixerstate* m = new mixerstate;
    return *m;
}

bool clocksink(const mixerstate& m) { return !m.sdldevice; }

// ---- rings ------------------------------------------------------------------

void ringpush(voicestate& v, const int16_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        size_t at = (v.head + v.count) % v.ringframes;
        v.ring[at * 2] = src[i * 2];
        v.ring[at * 2 + 1] = src[i * 2 + 1];
        ++v.count;
    }
}

void ringclear(voicestate& v) {
    v.head = 0;
    v.count = 0;
}

// ---- mixing -----------------------------------------------------------------

// Adds n frames of the voice, times its gain, to acc and moves it on.
void mixvoice(voicestate& v, float* acc, size_t n) {
    const float g = v.gain;
    if (!v.stream) {
        size_t take = size_t(std::min<uint64_t>(n, v.frames - v.pos));
        if (g != 0.0f) {
            const int16_t* s = v.pcm.data() + v.pos * 2;
            for (size_t i = 0; i < take * 2; ++i) acc[i] += float(s[i]) * g;
        }
        v.pos += take;
        if (v.pos >= v.frames) {
            // The end: the sound stops and its position goes back to 0.
            v.playing = false;
            v.pos = 0;
        }
        return;
    }
    size_t take = std::min(n, v.count);
    size_t done = 0;
    while (done < take) {
        size_t run = std::min(take - done, v.ringframes - v.head);
        if (g != 0.0f) {
            const int16_t* s = v.ring.data() + v.head * 2;
            float* a = acc + done * 2;
            for (size_t i = 0; i < run * 2; ++i) a[i] += float(s[i]) * g;
        }
        v.head = (v.head + run) % v.ringframes;
        v.count -= run;
        done += run;
    }
    v.pos += take;
}

// Mixes n frames of every playing voice into out (n x 2 samples).  Under
// the mixer lock.
void mixlocked(mixerstate& m, int16_t* out, size_t n) {
    m.acc.assign(n * 2, 0.0f);
    for (const voiceref& v : m.voices)
        if (v->playing) mixvoice(*v, m.acc.data(), n);
    for (size_t i = 0; i < n * 2; ++i) {
        float s = std::nearbyint(m.acc[i]);
        out[i] = int16_t(std::clamp(s, -32768.0f, 32767.0f));
    }
    if (m.capturing) m.captured.insert(m.captured.end(), out, out + n * 2);
}

// ---- producing --------------------------------------------------------------

// Asks the source for frames until want are ready (or it ends).  Takes the
// voice's source lock; the mixer lock must not be held.
void produce(mixerstate& m, voicestate& v, size_t want, std::vector<int16_t>& scratch) {
    std::lock_guard<std::mutex> sl(v.sourcelock);
    if (!v.alive) return;
    for (;;) {
        size_t n;
        {
            std::lock_guard<std::mutex> ml(m.lock);
            if (!v.playing || v.ended || v.count >= want) return;
            n = std::min({blockframes, want - v.count, v.ringframes - v.count});
        }
        if (n == 0) return;
        scratch.resize(n * 2);
        streamchunk c = v.source->produce(scratch.data(), n);
        if (c.frames > n) c.frames = n;
        std::lock_guard<std::mutex> ml(m.lock);
        ringpush(v, scratch.data(), c.frames);
        if (c.mark >= 0 && v.mark < 0) v.mark = int64_t(v.produced) + c.mark;
        v.produced += c.frames;
        if (c.ended || c.frames < n) v.ended = true;
    }
}

std::vector<voiceref> playingstreams(mixerstate& m) {
    std::lock_guard<std::mutex> ml(m.lock);
    std::vector<voiceref> list;
    for (const voiceref& v : m.voices)
        if (v->stream && v->playing) list.push_back(v);
    return list;
}

// The clock sink: mixes what is due.  On the calling thread.
void pullclock(mixerstate& m) {
    uint64_t due;
    {
        std::lock_guard<std::mutex> ml(m.lock);
        if (!clocksink(m)) return;
        uint32_t now = timegettime();
        if (!m.clockstarted) {
            m.clockstarted = true;
            m.lastclock = now;
        }
        uint32_t delta = now - m.lastclock;
        m.lastclock = now;
        // A clock set back starts the count again from here.
        if (delta < 0x80000000u) m.clockms += delta;
        due = m.clockms * 441 / 10 - m.clockframes;
    }
    static std::vector<int16_t> scratch;
    while (due > 0) {
        size_t n = size_t(std::min<uint64_t>(due, blockframes));
        for (const voiceref& v : playingstreams(m)) produce(m, *v, n, scratch);
        std::lock_guard<std::mutex> ml(m.lock);
        m.out.resize(n * 2);
        mixlocked(m, m.out.data(), n);
        m.clockframes += n;
        due -= n;
    }
}

// ---- the device -------------------------------------------------------------

void sdlcallback(void*, Uint8* stream, int len) {
    mixerstate& m = mixer();
    size_t n = size_t(len) / 4;
    bool streams = false;
    {
        std::lock_guard<std::mutex> ml(m.lock);
        mixlocked(m, reinterpret_cast<int16_t*>(stream), n);
        for (const voiceref& v : m.voices) streams = streams || (v->stream && v->playing);
    }
    // Only playing streams have rings that this mix took from.
    if (streams) kickfeeder(m);
}

void feederloop() {
    mixerstate& m = mixer();
    std::vector<int16_t> scratch;
    while (!m.feederstop.load()) {
        const std::vector<voiceref> list = playingstreams(m);
        for (const voiceref& v : list) produce(m, *v, v->ahead, scratch);
        const bool streams = !list.empty();
        std::unique_lock<std::mutex> wl(m.wakelock);
        auto due = [&] { return m.kicked || m.feederstop.load(); };
        // With streams playing their rings are topped up often; without, the
        // feeder sleeps until a play, a rewind or the stop wakes it, so a
        // silent program does not keep a processor busy.
        if (streams) m.wake.wait_for(wl, std::chrono::milliseconds(5), due);
        else m.wake.wait(wl, due);
        m.kicked = false;
    }
}

void stopfeeder(mixerstate& m) {
    if (!m.feeder.joinable()) return;
    {
        std::lock_guard<std::mutex> wl(m.wakelock);
        m.feederstop.store(true);
    }
    m.wake.notify_all();
    m.feeder.join();
    m.feederstop.store(false);
}

// Back to the clock sink, counting from the clock's present reading.
void restartclock(mixerstate& m) {
    m.clockstarted = false;
    m.clockms = 0;
    m.clockframes = 0;
}

void closedevice(mixerstate& m) {
    if (m.sdldevice) {
        SDL_CloseAudioDevice(m.sdldevice);  // waits for a running callback
        stopfeeder(m);
        std::lock_guard<std::mutex> ml(m.lock);
        m.sdldevice = 0;
        restartclock(m);
    }
    std::lock_guard<std::mutex> ml(m.lock);
    m.deviceopen = false;
    m.headlessdevice = false;
}

audiodevice thedevice;

}  // namespace

audiodevice* openaudiodevice() {
    mixerstate& m = mixer();
    pullclock(m);
    {
        std::lock_guard<std::mutex> ml(m.lock);
        if (m.deviceopen) return &thedevice;
        if (m.failnext) {
            std::fprintf(stderr, "audio device cannot be opened: disabled by a test setting\n");
            return nullptr;
        }
        if (current() != backend::sdl) {
            m.deviceopen = true;
            m.headlessdevice = true;
            return &thedevice;
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio device cannot be opened: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = audiorate;
    want.format = AUDIO_S16SYS;
    want.channels = audiochannels;
    want.samples = 1024;
    want.callback = sdlcallback;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!id) {
        std::fprintf(stderr, "audio device cannot be opened: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> ml(m.lock);
        m.sdldevice = id;
        m.deviceopen = true;
    }
    m.feeder = std::thread(feederloop);
    SDL_PauseAudioDevice(id, 0);
    return &thedevice;
}

void closeaudiodevice(audiodevice* d) {
    if (!d) return;
    mixerstate& m = mixer();
    bool sdl = m.sdldevice != 0;
    closedevice(m);
    if (sdl) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int audiodeviceopen() {
    mixerstate& m = mixer();
    std::lock_guard<std::mutex> ml(m.lock);
    return m.deviceopen ? 1 : 0;
}

primarybuffer* createprimarybuffer(audiodevice* d) { return d ? new primarybuffer : nullptr; }

int setprimaryformat(primarybuffer* p, int rate, int channels, int bits) {
    if (!p || rate != audiorate || channels != audiochannels || bits != audiobits) return 0;
    p->rate = rate;
    p->channels = channels;
    p->bits = bits;
    return 1;
}

void releaseprimarybuffer(primarybuffer* p) { delete p; }

// ---- voices -----------------------------------------------------------------

struct voice::impl {
    voiceref s;
};

voice::voice(impl* p) : p_(p) {}

namespace {
voice::impl* addvoice(voiceref s) {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    m.voices.push_back(s);
    return new voice::impl{std::move(s)};
}
}  // namespace

voice* voice::create(std::vector<int16_t> frames) {
    if (frames.size() < 2) return nullptr;
    auto s = std::make_shared<voicestate>();
    s->frames = frames.size() / 2;
    frames.resize(size_t(s->frames) * 2);
    s->pcm = std::move(frames);
    return new voice(addvoice(std::move(s)));
}

voice* voice::createstream(streamsource* source, size_t ahead) {
    if (!source) return nullptr;
    auto s = std::make_shared<voicestate>();
    s->stream = true;
    s->source = source;
    s->ahead = std::max<size_t>(ahead, blockframes);
    s->ringframes = s->ahead + blockframes;
    s->ring.assign(s->ringframes * 2, 0);
    return new voice(addvoice(std::move(s)));
}

voice::~voice() {
    mixerstate& m = mixer();
    pullclock(m);
    voicestate& v = *p_->s;
    {
        // After this the feeder never asks the source again.
        std::lock_guard<std::mutex> sl(v.sourcelock);
        v.alive = false;
        std::lock_guard<std::mutex> ml(m.lock);
        v.playing = false;
        auto it = std::find(m.voices.begin(), m.voices.end(), p_->s);
        if (it != m.voices.end()) m.voices.erase(it);
    }
    delete p_;
}

int voice::play() {
    mixerstate& m = mixer();
    pullclock(m);
    {
        std::lock_guard<std::mutex> ml(m.lock);
        p_->s->playing = true;
    }
    kickfeeder(m);
    return 1;
}

int voice::stop() {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    p_->s->playing = false;
    return 1;
}

int voice::isplaying() {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    return p_->s->playing ? 1 : 0;
}

int voice::setvolume(int32_t volume) {
    mixerstate& m = mixer();
    pullclock(m);
    if (volume > volume_max || volume < volume_min) return 0;
    std::lock_guard<std::mutex> ml(m.lock);
    p_->s->volume = volume;
    p_->s->gain = float(volumegain(volume));
    return 1;
}

int32_t voice::getvolume() {
    mixerstate& m = mixer();
    std::lock_guard<std::mutex> ml(m.lock);
    return p_->s->volume;
}

void voice::setgain(double gain) {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    p_->s->gain = float(std::max(0.0, gain));
}

uint64_t voice::position() {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    return p_->s->pos;
}

int voice::setposition(uint64_t frame) {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    voicestate& v = *p_->s;
    if (v.stream) return 0;
    v.pos = std::min(frame, v.frames);
    if (v.pos == v.frames) v.pos = 0;
    return 1;
}

uint64_t voice::length() {
    mixerstate& m = mixer();
    std::lock_guard<std::mutex> ml(m.lock);
    return p_->s->stream ? 0 : p_->s->frames;
}

int voice::rewind() {
    mixerstate& m = mixer();
    pullclock(m);
    voicestate& v = *p_->s;
    if (!v.stream) return setposition(0);
    std::lock_guard<std::mutex> sl(v.sourcelock);
    {
        std::lock_guard<std::mutex> ml(m.lock);
        ringclear(v);
        v.pos = 0;
        v.produced = 0;
        v.ended = false;
        v.mark = -1;
    }
    int r = v.source->rewind();
    kickfeeder(m);
    return r;
}

int voice::atend() {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    const voicestate& v = *p_->s;
    return v.stream && v.ended && v.count == 0 ? 1 : 0;
}

int voice::pastmark() {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    const voicestate& v = *p_->s;
    if (!v.stream) return 0;
    if (v.mark >= 0) return v.pos >= uint64_t(v.mark) ? 1 : 0;
    // A source that ended without a mark has passed it once all sounded.
    return v.ended && v.count == 0 ? 1 : 0;
}

int voice::withsource(const std::function<int()>& fn) {
    pullclock(mixer());
    std::lock_guard<std::mutex> sl(p_->s->sourcelock);
    return fn();
}

// ---- clock sink and capture -------------------------------------------------

void pullaudio() { pullclock(mixer()); }

void captureaudio(bool on) {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    m.capturing = on;
    m.captured.clear();
    if (!on) m.captured.shrink_to_fit();
}

std::vector<int16_t> capturedaudio() {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    return m.captured;
}

void clearcapturedaudio() {
    mixerstate& m = mixer();
    pullclock(m);
    std::lock_guard<std::mutex> ml(m.lock);
    m.captured.clear();
}

void setaudiodevicefails(bool fail) {
    mixerstate& m = mixer();
    std::lock_guard<std::mutex> ml(m.lock);
    m.failnext = fail;
}

void resetaudio() {
    mixerstate& m = mixer();
    std::lock_guard<std::mutex> ml(m.lock);
    for (const voiceref& v : m.voices) v->playing = false;
    m.capturing = false;
    m.captured.clear();
    m.failnext = false;
    restartclock(m);
}

void audioshutdown() {
    mixerstate& m = mixer();
    if (m.sdldevice) {
        closedevice(m);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace plat
