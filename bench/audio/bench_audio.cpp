// Sound costs against the 16.67 ms tick (735 frames at 44100 Hz):
// - our mixer summing 1, 8 and 32 playing voices, against SDL_MixAudioFormat
//   summing the same buffers;
// - FluidSynth rendering a busy tick (many notes held), alone and through
//   a performance playing a busy segment (sequencer, synth and mix);
// - creating a segment player and loading its instruments (the process's
//   first player loads the General MIDI SoundFont, which every later one
//   shares), and the load of the font itself;
// - six players made and loaded (and played) in one tick, and their
//   resident memory, against the same with one copy of the font per player;
// - loading a wave file against a plain read of the same file.
// Items are ticks (or loads): ns per item is the cost of one.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "jz3/music.h"
#include "jz3/sound.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/init.h"
#include "platform/music.h"
#include "soundtools/soundtools.h"

namespace {

// At 60 ticks a second, 44100 / 60 is exactly 735, so a tick is a whole number of frames and
// nothing is carried from one to the next.
constexpr int tickframes = 735;
// One pull of the clock sink: 50 ms, exactly three ticks.
constexpr uint32_t pullms = 50;
// Turns iterations into items wherever a pull is timed, so it has to change together with pullms:
// 50 ms at 44100 Hz is 2205 frames, or 3 x 735.
constexpr int pullticks = 3;

// Interleaved stereo, so the result holds two samples per frame. The same seed gives the same
// samples, which keeps runs comparable and lets two benchmarks work on equal data.
std::vector<int16_t> noise(size_t frames, uint32_t seed) {
    std::vector<int16_t> v(frames * 2);
    for (auto& s : v) {
        seed = seed * 1103515245u + 12345u;
        // Takes 14 of the upper bits, because the low bits of such a generator repeat after short
        // periods. The range 0 to 16383 becomes -8192 to 8191, a quarter of full scale.
        s = int16_t((seed >> 16) & 0x3FFF) - 8192;
    }
    return v;
}

// Each voice gets its own seed and 60 s of noise, made before the timing starts. An iteration
// moves the clock by hand and pulls what became due, so the loop runs as fast as the mixer allows.
void BM_MixerTick(benchmark::State& state) {
    plat::init(plat::backend::headless);
    plat::resetaudio();
    const int n = int(state.range(0));
    std::vector<std::unique_ptr<plat::voice>> voices;
    for (int i = 0; i < n; ++i) {
        voices.emplace_back(plat::voice::create(noise(size_t(plat::audiorate) * 60, uint32_t(i + 1))));
        voices.back()->setvolume(-600);
        voices.back()->play();
    }
    int pulls = 0;
    for (auto _ : state) {
        plat::advanceclock(pullms);
        plat::pullaudio();
        // 1000 pulls of 50 ms use up 50 s of the 60 s buffers, so the voices are rewound before
        // they run out. Without this, a long run would end up timing silence.
        if (++pulls == 1000) {  // a minute of sound: start the voices again
            state.PauseTiming();
            for (auto& v : voices) {
                v->setposition(0);
                v->play();
            }
            pulls = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * pullticks);
    voices.clear();
}
BENCHMARK(BM_MixerTick)->Arg(1)->Arg(8)->Arg(32);

void BM_SdlMixTick(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<std::vector<int16_t>> buffers;
    // Three ticks per buffer and the same seeds as in BM_MixerTick, so one iteration here does the
    // work of one pull there.
    for (int i = 0; i < n; ++i) buffers.push_back(noise(size_t(tickframes) * pullticks, uint32_t(i + 1)));
    std::vector<int16_t> out(size_t(tickframes) * pullticks * 2);
    const int volume = SDL_MIX_MAXVOLUME / 2;
    for (auto _ : state) {
        // SDL_MixAudioFormat adds to what the destination already holds. Without clearing, the
        // sums would pile up over the iterations and sit at the clipping limits.
        std::memset(out.data(), 0, out.size() * 2);
        for (auto& b : buffers)
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(b.data()),
                               AUDIO_S16SYS, Uint32(out.size() * 2), volume);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * pullticks);
}
BENCHMARK(BM_SdlMixTick)->Arg(1)->Arg(8)->Arg(32);

void BM_FluidSynthBusyTick(benchmark::State& state) {
    // A null function silences FluidSynth's warnings, which would otherwise mix with the
    // benchmark's output.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    // Has to agree with tickframes: 735 frames are one tick only at 44100 Hz.
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_settings_setnum(settings, "synth.gain", 0.4);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, plat::gmsoundfont().c_str(), 1);
    // Eight channels with four-note chords held, and the drums going.
    for (int ch = 0; ch < 8; ++ch) {
        fluid_synth_program_change(synth, ch, ch * 8);
        // Channel 0 holds keys 48, 52, 56 and 60, channel 7 holds 69, 73, 77 and 81. No note-off
        // follows.
        for (int k = 0; k < 4; ++k) fluid_synth_noteon(synth, ch, 48 + ch * 3 + k * 4, 90);
    }
    std::vector<int16_t> out(size_t(tickframes) * 2);
    int t = 0;
    for (auto _ : state) {
        // A drum hit on channel 9 every 15 ticks, a quarter of a second, stepping through keys 36
        // to 47. The first comes at t = 15 with key 37; at t = 180 the key is 36.
        if (++t % 15 == 0) fluid_synth_noteon(synth, 9, 36 + (t / 15) % 12, 110);
        // Left and right go to the same buffer, at offsets 0 and 1 with a stride of 2, which gives
        // interleaved stereo.
        fluid_synth_write_s16(synth, tickframes, out.data(), 0, 2, out.data(), 1, 2);
        benchmark::DoNotOptimize(out.data());
    }
    // Shows how many voices were still sounding at the end, and so how heavy the timed load was.
    state.counters["voices"] = fluid_synth_get_active_voice_count(synth);
    state.SetItemsProcessed(state.iterations());
    // The synth uses the settings, so it has to be deleted first.
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}
BENCHMARK(BM_FluidSynthBusyTick);

// The process id keeps two runs at the same time from sharing a file. Within one process the same
// name overwrites the earlier file, and the caller removes it.
std::string tempfile(const char* name, const tqsnd::bytes& b) {
    std::string path = std::string("/tmp/bench_audio_") + std::to_string(::getpid()) + "_" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    return path;
}

// A busy segment as the synth benchmark holds it: four-note chords on eight
// channels, changing every bar, and a drum pattern, looping.
tqsnd::bytes busysegment() {
    tqsnd::sgtsource s;
    // Length of one beat in the segment's time units; the whole loop is 16 beats, 12288 units.
    const int q = 768;
    s.length = q * 16;
    s.repeats = 0xFFFFFFFFu;
    s.tempos.push_back({0, 140});
    tqsnd::sgtband band;
    for (uint32_t ch = 0; ch < 8; ++ch) band.instruments.push_back({ch * 8, ch, 0x1 | 0x20 | 0x40, 64, 90, 0, ""});
    s.bands.push_back(band);
    for (int beat = 0; beat < 16; ++beat) {
        // On beats 0, 4, 8 and 12 the term beat % 5 shifts the chords by 0, 4, 3 and 2 semitones.
        // Each lasts 4 * 768 - 20 = 3052 units and so ends just before the next one starts.
        if (beat % 4 == 0)
            for (uint32_t ch = 0; ch < 8; ++ch)
                for (int k = 0; k < 4; ++k)
                    s.items.push_back({beat * q, 4 * q - 20, ch, 0, 0x90, uint8_t(48 + ch * 3 + k * 4 + beat % 5), 90});
        s.items.push_back({beat * q, q / 4, 9, 0, 0x90, 36, 110});
        s.items.push_back({beat * q + q / 2, q / 4, 9, 0, 0x90, 42, 90});
    }
    return tqsnd::writesgt(s);
}

void BM_PerformanceBusyTick(benchmark::State& state) {
    plat::init(plat::backend::headless);
    plat::resetaudio();
    std::string path = tempfile("busy.sgt", busysegment());
    auto music = std::make_unique<jz3DMusic>();
    std::string sys = path;
    // Only the copy gets backslashes; std::remove needs the path as it was written.
    for (char& c : sys)
        if (c == '/') c = '\\';
    music->load(sys.c_str());
    music->play(0);
    for (auto _ : state) {
        plat::advanceclock(pullms);
        plat::pullaudio();
    }
    state.SetItemsProcessed(state.iterations() * pullticks);
    music.reset();
    std::remove(path.c_str());
}
BENCHMARK(BM_PerformanceBusyTick);

// The segment is parsed once, outside the timing. An iteration creates a player, downloads to it
// and deletes it, so the difference from BM_PlayerWithoutSoundFont is what the download adds.
void BM_PlayerWithSoundFont(benchmark::State& state) {
    plat::init(plat::backend::headless);
    plat::musicsegment* seg = nullptr;
    tqsnd::bytes b = busysegment();
    plat::parsemusicsegment(b, &seg);
    for (auto _ : state) {
        plat::performance* p = plat::performance::create();
        p->download(seg);
        delete p;
    }
    plat::releasemusicsegment(seg);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerWithSoundFont)->Unit(benchmark::kMillisecond);

// Another player while one already holds the SoundFont.
void BM_SecondPlayerWithSoundFont(benchmark::State& state) {
    plat::init(plat::backend::headless);
    plat::musicsegment* seg = nullptr;
    tqsnd::bytes b = busysegment();
    plat::parsemusicsegment(b, &seg);
    // Stays alive until after the loop, so every timed player is made beside an existing one.
    plat::performance* first = plat::performance::create();
    first->download(seg);
    for (auto _ : state) {
        plat::performance* p = plat::performance::create();
        p->download(seg);
        delete p;
    }
    delete first;
    plat::releasemusicsegment(seg);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SecondPlayerWithSoundFont)->Unit(benchmark::kMillisecond);

// A system path (backslashes) of a host path.
std::string systempath(std::string p) {
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// The way a player was set up when each had its own copy of the SoundFont:
// a synth of its own settings, the font loaded into it, a stream voice.
// Kept as the reference the shared players are measured against.
struct owncopyplayer : plat::streamsource {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    plat::voice* v = nullptr;
    owncopyplayer() {
        fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
        fluid_settings_setint(settings, "synth.midi-channels", 64);
        fluid_settings_setnum(settings, "synth.gain", 0.4);
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        fluid_settings_setint(settings, "synth.reverb.active", 1);
        synth = new_fluid_synth(settings);
        v = plat::voice::createstream(this, 4096);
    }
    ~owncopyplayer() override {
        delete v;
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    void load(const std::string& sys) {
        plat::musicsegment* seg = nullptr;
        std::string host = sys;
        size_t cut = host.rfind('\\');
        plat::loadmusicsegment(host.substr(0, cut), host.substr(cut + 1), &seg);
        int id = fluid_synth_sfload(synth, plat::gmsoundfont().c_str(), 0);
        for (int ch = 0; ch < 64; ++ch) fluid_synth_program_select(synth, ch, id, ch % 16 == 9 ? 128 : 0, 0);
        plat::releasemusicsegment(seg);
    }
    // What a play did to the synth: a reset and every channel's instrument.
    void play() {
        fluid_synth_system_reset(synth);
        for (int ch = 0; ch < 64; ++ch) fluid_synth_program_select(synth, ch, 1, ch % 16 == 9 ? 128 : 0, 0);
        v->play();
    }
    plat::streamchunk produce(int16_t*, size_t) override { return {0, true, -1}; }
    int rewind() override { return 1; }
};

double nowms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// Players of one kind: the library's, or the reference; played or only
// loaded.
struct playerset {
    bool owncopy = false;
    bool play = false;
    std::vector<std::unique_ptr<jz3DMusic>> players;
    std::vector<std::unique_ptr<owncopyplayer>> copies;
    playerset(bool copy, bool played) : owncopy(copy), play(played) {}
    // Makes one more player and loads the segment at sys into it.
    void add(const std::string& sys) {
        if (owncopy) {
            copies.push_back(std::make_unique<owncopyplayer>());
            copies.back()->load(sys);
            if (play) copies.back()->play();
        } else {
            players.push_back(std::make_unique<jz3DMusic>());
            players.back()->load(sys.c_str());
            if (play) players.back()->play(0);
        }
    }
    std::string label() const {
        return std::string(owncopy ? "one font copy per player" : "library players") + (play ? ", played" : ", loaded");
    }
};

// Six music players made and loaded in one tick, as a scene that starts its
// music makes them, while a player made earlier holds its music.  First
// arg 0: the library's players; 1: the reference of one font copy per
// player.  Second arg 1: each is also played.  ms_per_player is the loop
// thread's cost of one player.
void BM_SixPlayersInOneTick(benchmark::State& state) {
    plat::init(plat::backend::headless);
    plat::resetaudio();
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    const bool owncopy = state.range(0) == 1;
    const bool play = state.range(1) == 1;
    std::string path = tempfile("six.sgt", busysegment());
    const std::string sys = systempath(path);
    auto first = std::make_unique<jz3DMusic>();
    first->load(sys.c_str());
    double ms = 0;
    for (auto _ : state) {
        const double start = nowms();
        playerset six(owncopy, play);
        for (int i = 0; i < 6; ++i) six.add(sys);
        ms += nowms() - start;
        state.PauseTiming();
        state.SetLabel(six.label());
        six = playerset(owncopy, play);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 6);
    state.counters["ms_per_player"] = ms / double(state.iterations() * 6);
    first.reset();
    std::remove(path.c_str());
}
BENCHMARK(BM_SixPlayersInOneTick)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

long residentkb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes of 16-bit sample data in a SoundFont: the size of its "smpl" chunk.
double fontsamplebytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    for (size_t at = 12; at + 12 <= b.size();) {
        uint32_t size = u32(at + 4);
        if (std::memcmp(&b[at], "LIST", 4) == 0 && std::memcmp(&b[at + 8], "sdta", 4) == 0) {
            for (size_t in = at + 12; in + 8 <= at + 8 + size && in + 8 <= b.size();) {
                uint32_t n = u32(in + 4);
                if (std::memcmp(&b[in], "smpl", 4) == 0) return n;
                in += 8 + n + (n & 1);
            }
        }
        at += 8 + size + (size & 1);
    }
    return 0;
}

// The measuring process of BM_SixPlayersResident: makes six players of the
// kind asked for ("<owncopy> <play> <segment path>"), and prints its
// resident memory after the first and after the sixth, in KB.  Played
// players have sounded for a tenth of a second by then.
int residentchild(const std::string& how) {
    const bool owncopy = how.compare(0, 1, "1") == 0;
    const bool play = how.compare(2, 1, "1") == 0;
    const std::string sys = how.size() > 4 ? how.substr(4) : "";
    plat::init(plat::backend::headless);
    plat::resetaudio();
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    playerset six(owncopy, play);
    long one = 0;
    for (int i = 0; i < 6; ++i) {
        six.add(sys);
        plat::advanceclock(100);
        plat::pullaudio();
        if (i == 0) one = residentkb();
    }
    std::printf("%ld %ld\n", one, residentkb());
    return 0;
}

constexpr const char* residentvariable = "TQ_BENCH_RESIDENT";

// Resident memory of one loaded player and of six, measured in a fresh
// process of this program each run, so that no earlier load is in its heap.
// Args as above.  The counters are in MB; extra is six players' memory
// above one player's, against the size of the font's sample data.
void BM_SixPlayersResident(benchmark::State& state) {
    const playerset kind(state.range(0) == 1, state.range(1) == 1);
    std::string path = tempfile("resident.sgt", busysegment());
    const std::string how = std::string(kind.owncopy ? "1 " : "0 ") + (kind.play ? "1 " : "0 ") + systempath(path);
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) state.SkipWithError("no /proc/self/exe");
    const std::string command = std::string("exec '") + self + "'";
    long one = 0, six = 0;
    for (auto _ : state) {
        ::setenv(residentvariable, how.c_str(), 1);
        std::FILE* p = ::popen(command.c_str(), "r");
        ::unsetenv(residentvariable);
        if (!p) break;
        if (std::fscanf(p, "%ld %ld", &one, &six) != 2) one = six = 0;
        ::pclose(p);
    }
    state.counters["one_MB"] = double(one) / 1024;
    state.counters["six_MB"] = double(six) / 1024;
    state.counters["extra_MB"] = double(six - one) / 1024;
    state.counters["font_samples_MB"] = fontsamplebytes(plat::gmsoundfont()) / 1048576;
    state.SetLabel(kind.label());
    std::remove(path.c_str());
}
BENCHMARK(BM_SixPlayersResident)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// What the first player of a process pays on top: the font loaded into a
// synth.
void BM_SoundFontLoad(benchmark::State& state) {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    for (auto _ : state) {
        fluid_synth_t* synth = new_fluid_synth(settings);
        benchmark::DoNotOptimize(fluid_synth_sfload(synth, plat::gmsoundfont().c_str(), 0));
        delete_fluid_synth(synth);
    }
    delete_fluid_settings(settings);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoundFontLoad)->Unit(benchmark::kMillisecond);

void BM_PlayerWithoutSoundFont(benchmark::State& state) {
    plat::init(plat::backend::headless);
    for (auto _ : state) delete plat::performance::create();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerWithoutSoundFont)->Unit(benchmark::kMillisecond);

tqsnd::bytes wavefile(uint32_t rate, uint16_t channels) {
    tqsnd::wavsource w;
    w.rate = rate;
    w.channels = channels;
    // noise counts stereo frames, so the sample count is halved, and the extra frame covers an odd
    // count. For 22050 Hz mono, 55126 frames give 110252 samples, of which the next line keeps
    // 110250, five seconds.
    std::vector<int16_t> n = noise(size_t(rate) * 5 * channels / 2 + 1, 7);
    w.samples.assign(n.begin(), n.begin() + std::ptrdiff_t(size_t(rate) * 5 * channels));
    return tqsnd::writewav(w);
}

void BM_WaveLoad(benchmark::State& state) {
    plat::init(plat::backend::headless);
    jz3Sound device;
    device.create(nullptr);
    std::string path = tempfile("load.wav", wavefile(uint32_t(state.range(0)), uint16_t(state.range(1))));
    for (auto _ : state) {
        jz3WaveBuffer* w = device.loadwav(path.c_str(), 0);
        benchmark::DoNotOptimize(w);
        delete w;
    }
    state.SetItemsProcessed(state.iterations());
    std::remove(path.c_str());
}
BENCHMARK(BM_WaveLoad)->Args({44100, 2})->Args({22050, 1})->Unit(benchmark::kMicrosecond);

// The baseline for BM_WaveLoad, with the same arguments and file contents. The vector starts empty
// in each iteration, so its allocation is part of the time.
void BM_PlainRead(benchmark::State& state) {
    std::string path = tempfile("read.wav", wavefile(uint32_t(state.range(0)), uint16_t(state.range(1))));
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        plat::readall(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
    std::remove(path.c_str());
}
BENCHMARK(BM_PlainRead)->Args({44100, 2})->Args({22050, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* how = std::getenv(residentvariable)) return residentchild(how);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
