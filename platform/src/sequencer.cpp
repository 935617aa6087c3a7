// The sequencer: plays a sequence on a FluidSynth synth, rendering into a
// stream voice.  No FluidSynth audio driver is used: the voice asks for
// frames and the synth writes them.
//
// A play goes through up to three pieces of the sequence: from the play
// start to the loop end, the loop as often as it repeats, then the rest to
// the end.  Events are due at the output frame where their time falls; a
// fraction of a frame is rounded up.  When the last piece ends the sequence
// has ended: the mark goes into the chunk, notes are released, and the
// synth renders on until its voices fall silent (at most a few seconds).
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "music_internal.h"

namespace plat::music {
namespace {

// Curves are brought up to date this often (frames).
constexpr double curvestep = 64;
// Release tails are cut this long after the end of the sequence.
constexpr uint64_t tailframes = uint64_t(audiorate) * 5;

void quietlog() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

bool pendinglater(const auto& a, const auto& b) { return a.at > b.at; }

// FluidSynth may run parts of its work in OpenMP parallel regions, whose
// idle workers spin on a processor long after each one.  A synth here
// renders a tick's worth at a time on one thread, so every thread that
// calls the synth asks OpenMP (when the synth brought it into the process)
// for teams of one.
void onethread() {
    thread_local bool done = false;
    if (done) return;
    done = true;
    using setter = void (*)(int);
    if (auto f = reinterpret_cast<setter>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) f(1);
}

}  // namespace

synthplayer::synthplayer() {
    onethread();
    quietlog();
}

synthplayer::~synthplayer() { close(); }

bool synthplayer::makesynth() {
    if (synth) return true;
    settings = new_fluid_settings();
    if (!settings) return false;
    fluid_settings_setnum(settings, "synth.sample-rate", double(audiorate));
    fluid_settings_setint(settings, "synth.midi-channels", channels);
    fluid_settings_setnum(settings, "synth.gain", 0.4);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    // The performance's path is stereo with reverb: no chorus.
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setint(settings, "synth.verbose", 0);
    synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        settings = nullptr;
        return false;
    }
    // Without fonts yet, so nothing shared is touched.
    resetsynth();
    if (sharedgm) {
        // The first font of every stack, so the font carries the same id,
        // 1, in every synth that holds it.
        std::lock_guard<std::mutex> g(synthlock());
        gmfont = fluid_synth_add_sfont(synth, sharedgm);
    }
    return true;
}

void synthplayer::close() {
    active = false;
    silent = true;
    seq.reset();
    cued.reset();
    offs.clear();
    curves.clear();
    if (synth) {
        std::lock_guard<std::mutex> g(synthlock());
        // The shared font leaves the stack first: deleting the synth would
        // free what it holds.
        if (sharedgm) fluid_synth_remove_sfont(synth, sharedgm);
        delete_fluid_synth(synth);
    }
    synth = nullptr;
    if (sharedgm) releasegmfont();
    sharedgm = nullptr;
    if (settings) delete_fluid_settings(settings);
    settings = nullptr;
    gmfont = -1;
    fonts.clear();
}

int synthplayer::loadinstruments(const sequence& s) {
    onethread();
    if (!sharedgm && gmfont < 0) {
        fluid_sfont_t* shared = acquiregmfont();
        if (shared && synth) {
            // The synth took collections before any General MIDI font was
            // found: the shared font cannot be first in its stack any more,
            // so it loads a copy of its own.
            releasegmfont();
            std::lock_guard<std::mutex> g(synthlock());
            gmfont = fluid_synth_sfload(synth, gmsoundfont().c_str(), 0);
        } else {
            sharedgm = shared;
        }
    }
    if (!s.collections.empty()) {
        if (!makesynth()) return 0;
        std::lock_guard<std::mutex> g(synthlock());
        for (const std::string& path : s.collections) {
            bool loaded = false;
            for (auto& f : fonts) loaded = loaded || f.first == path;
            if (loaded) continue;
            int id = fluid_synth_sfload(synth, path.c_str(), 0);
            // A collection the synth cannot read plays from the General MIDI
            // set.
            fonts.emplace_back(path, id);
        }
    }
    return sharedgm || gmfont >= 0 ? 1 : 0;
}

int synthplayer::sfontfor(int collection) {
    if (collection >= 0 && seq && size_t(collection) < seq->collections.size()) {
        for (auto& f : fonts)
            if (f.first == seq->collections[size_t(collection)] && f.second >= 0) return f.second;
    }
    return gmfont;
}

void synthplayer::resetsynth() {
    if (!synth) return;
    fluid_synth_system_reset(synth);
    // Every group of 16 channels has its drum channel, as General MIDI's
    // channel 10.
    for (int ch = 0; ch < channels; ++ch)
        fluid_synth_set_channel_type(synth, ch, ch % 16 == 9 ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    if (gmfont >= 0)
        for (int ch = 0; ch < channels; ++ch)
            fluid_synth_program_select(synth, ch, gmfont, ch % 16 == 9 ? 128 : 0, 0);
    std::fill(std::begin(transpose), std::end(transpose), 0);
}

int synthplayer::rewind() {
    onethread();
    // The synth is made for the first play.
    if (cued) makesynth();
    std::lock_guard<std::mutex> g(synthlock());
    endatonce = cued && !synth;
    offs.clear();
    curves.clear();
    outpos = 0;
    resetsynth();
    seq = cued;
    active = false;
    silent = true;
    if (!seq || !synth) return seq ? 0 : 1;
    active = true;
    silent = false;
    loopsdone = 0;
    piecebase = 0;
    startpiece(0);
    // Instruments set before the play start are in force at it.
    for (const event& e : seq->events) {
        if (e.frame >= seq->playstart) break;
        if (e.what == event::band) dispatch(e, 0);
    }
    return 1;
}

void synthplayer::startpiece(int which) {
    const sequence& s = *seq;
    piece = which;
    if (which == 0) {
        piecefrom = s.playstart;
        pieceto = s.repeats ? s.loopend : s.length;
    } else if (which == 1) {
        piecefrom = s.loopstart;
        pieceto = s.loopend;
    } else {
        piecefrom = s.loopend;
        pieceto = s.length;
    }
    auto ev = std::lower_bound(s.events.begin(), s.events.end(), piecefrom,
                               [](const event& e, double f) { return e.frame < f; });
    nextevent = size_t(ev - s.events.begin());
    auto cv = std::lower_bound(s.curves.begin(), s.curves.end(), piecefrom,
                               [](const curve& c, double f) { return c.start < f; });
    nextcurve = size_t(cv - s.curves.begin());
}

void synthplayer::dispatch(const event& e, double at) {
    fluid_synth_t* s = synth;
    int ch = e.channel;
    switch (e.what) {
    case event::note: {
        int key = std::clamp(int(e.d1) + transpose[ch], 0, 127);
        fluid_synth_noteon(s, ch, key, e.d2);
        pending p;
        p.at = at + std::max(1.0, e.duration);
        p.channel = uint8_t(ch);
        p.key = uint8_t(key);
        offs.push_back(p);
        std::push_heap(offs.begin(), offs.end(), [](auto& a, auto& b) { return pendinglater(a, b); });
        break;
    }
    case event::band: {
        const bandinstrument& ins = seq->instruments[e.index];
        if (ins.haspatch) {
            fluid_synth_set_channel_type(s, ch, ins.drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
            int sf = sfontfor(ins.collection);
            int bank = ins.drums ? 128 : ins.msb;
            bool done = sf >= 0 && fluid_synth_program_select(s, ch, sf, bank, ins.program) == FLUID_OK;
            if (!done && gmfont >= 0)
                fluid_synth_program_select(s, ch, gmfont, ins.drums ? 128 : 0, ins.program);
        }
        if (ins.hasvolume) fluid_synth_cc(s, ch, 7, ins.volume);
        if (ins.haspan) fluid_synth_cc(s, ch, 10, ins.pan);
        if (ins.hastranspose) transpose[ch] = ins.transpose;
        break;
    }
    case event::midi:
        switch (e.status) {
        case 0x80: fluid_synth_noteoff(s, ch, e.d1); break;
        case 0x90: fluid_synth_noteon(s, ch, e.d1, e.d2); break;
        case 0xA0: fluid_synth_key_pressure(s, ch, e.d1, e.d2); break;
        case 0xB0: fluid_synth_cc(s, ch, e.d1, e.d2); break;
        case 0xC0: fluid_synth_program_change(s, ch, e.d1); break;
        case 0xD0: fluid_synth_channel_pressure(s, ch, e.d1); break;
        case 0xE0: fluid_synth_pitch_bend(s, ch, e.d1 | e.d2 << 7); break;
        default: break;
        }
        break;
    }
}

void synthplayer::sendcurve(const curve& c, int value) {
    switch (c.type) {
    case 3: fluid_synth_pitch_bend(synth, c.channel, std::clamp(value, 0, 16383)); break;
    case 4: fluid_synth_cc(synth, c.channel, c.cc, std::clamp(value, 0, 127)); break;
    case 5: fluid_synth_channel_pressure(synth, c.channel, std::clamp(value, 0, 127)); break;
    case 6: fluid_synth_key_pressure(synth, c.channel, c.cc, std::clamp(value, 0, 127)); break;
    default: break;
    }
}

void synthplayer::updatecurves() {
    double now = double(outpos);
    for (size_t i = 0; i < curves.size();) {
        activecurve& a = curves[i];
        double span = a.to - a.from;
        double f = span > 0 ? std::clamp((now - a.from) / span, 0.0, 1.0) : 1.0;
        double shaped = f;
        switch (a.c.shape) {
        case 1: shaped = 1.0; break;                                      // instant
        case 2: shaped = f * f; break;                                    // exponential
        case 3: shaped = std::sqrt(f); break;                             // logarithmic
        case 4: shaped = (1.0 - std::cos(f * 3.14159265358979)) / 2; break;  // sine
        default: break;                                                   // linear
        }
        int v = int(std::lround(a.c.startvalue + (a.c.endvalue - a.c.startvalue) * shaped));
        if (v != a.last) {
            sendcurve(a.c, v);
            a.last = v;
        }
        if (f >= 1.0) {
            curves[i] = curves.back();
            curves.pop_back();
        } else {
            ++i;
        }
    }
}

void synthplayer::runpending() {
    auto later = [](auto& a, auto& b) { return pendinglater(a, b); };
    while (!offs.empty() && offs.front().at <= double(outpos)) {
        std::pop_heap(offs.begin(), offs.end(), later);
        pending p = offs.back();
        offs.pop_back();
        if (p.reset) sendcurve(p.c, p.c.resetvalue);
        else fluid_synth_noteoff(synth, p.channel, p.key);
    }
}

void synthplayer::endsequence() {
    active = false;
    for (const pending& p : offs)
        if (!p.reset) fluid_synth_noteoff(synth, p.channel, p.key);
    offs.clear();
    curves.clear();
    // The sequence is let go here: a segment replaced while it played is
    // freed once it has ended.
    seq.reset();
    tailuntil = outpos + tailframes;
}

double synthplayer::nexttime() const {
    double t = std::numeric_limits<double>::infinity();
    if (!active) return t;
    const sequence& s = *seq;
    if (nextevent < s.events.size() && s.events[nextevent].frame < pieceto)
        t = std::min(t, piecebase + (s.events[nextevent].frame - piecefrom));
    if (nextcurve < s.curves.size() && s.curves[nextcurve].start < pieceto)
        t = std::min(t, piecebase + (s.curves[nextcurve].start - piecefrom));
    t = std::min(t, piecebase + (pieceto - piecefrom));
    if (!offs.empty()) t = std::min(t, offs.front().at);
    if (!curves.empty()) t = std::min(t, double(outpos) + curvestep);
    return t;
}

// Dispatches everything due at the present output frame, moving through
// the pieces; at the end of the last one the sequence ends, with the mark
// at frame done of the chunk.
void synthplayer::catchup(size_t done, streamchunk& r) {
    const double now = double(outpos);
    runpending();
    for (;;) {
        const sequence& s = *seq;
        while (nextevent < s.events.size() && s.events[nextevent].frame < pieceto &&
               piecebase + (s.events[nextevent].frame - piecefrom) <= now) {
            const event& e = s.events[nextevent++];
            dispatch(e, piecebase + (e.frame - piecefrom));
        }
        while (nextcurve < s.curves.size() && s.curves[nextcurve].start < pieceto &&
               piecebase + (s.curves[nextcurve].start - piecefrom) <= now) {
            const curve& c = s.curves[nextcurve++];
            activecurve a;
            a.from = piecebase + (c.start - piecefrom);
            a.to = a.from + c.duration;
            a.c = c;
            curves.push_back(a);
            if (c.resetafter >= 0) {
                pending p;
                p.at = a.to + c.resetafter;
                p.reset = true;
                p.c = c;
                offs.push_back(p);
                std::push_heap(offs.begin(), offs.end(), [](auto& x, auto& y) { return pendinglater(x, y); });
            }
        }
        double end = piecebase + (pieceto - piecefrom);
        if (end > now) break;
        // The piece is over: the loop again, the rest, or the end.
        piecebase = end;
        if (piece == 0 && s.repeats) {
            loopsdone = 0;
            startpiece(1);
        } else if (piece == 1 && (s.repeats == sequence::repeatforever || ++loopsdone < s.repeats)) {
            startpiece(1);
        } else if (piece == 1) {
            startpiece(2);
        } else {
            r.mark = int64_t(done);
            endsequence();
            return;
        }
    }
    updatecurves();
    runpending();
}

streamchunk synthplayer::produce(int16_t* out, size_t frames) {
    onethread();
    std::lock_guard<std::mutex> g(synthlock());
    streamchunk r;
    if (silent || !synth) {
        r.ended = true;
        // A sequence without a synth to play it ends where it starts.
        if (endatonce) r.mark = 0;
        endatonce = false;
        return r;
    }
    size_t done = 0;
    while (done < frames) {
        if (active) catchup(done, r);
        if (!active && (fluid_synth_get_active_voice_count(synth) == 0 || outpos >= tailuntil)) {
            fluid_synth_all_sounds_off(synth, -1);
            silent = true;
            r.ended = true;
            break;
        }
        double t = nexttime();
        uint64_t until = outpos + (frames - done);
        if (std::isfinite(t)) until = std::min(until, std::max(outpos + 1, uint64_t(std::ceil(t))));
        size_t k = size_t(until - outpos);
        if (!active) k = std::min<size_t>(k, 256);  // look at the tails often
        int16_t* o = out + done * 2;
        fluid_synth_write_s16(synth, int(k), o, 0, 2, o, 1, 2);
        outpos += k;
        done += k;
    }
    // What falls due at the chunk's end is taken now, so an end of the
    // sequence there is marked in this chunk.
    if (active) catchup(done, r);
    r.frames = done;
    return r;
}

}  // namespace plat::music
