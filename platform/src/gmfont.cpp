// The General MIDI SoundFont, loaded once per process and shared by every
// synth.
//
// FluidSynth loads a SoundFont only through a synth, and frees it when the
// synth that holds it in its stack is deleted.  So one synth of our own, the
// holder, loads the font and keeps it; it never plays.  Every player's synth
// adds the same font object to its own stack (first, so every synth knows it
// by the same id) and removes it again before it is deleted, so no player
// frees it.  The font is kept after the last player lets go, for the next
// one: a scene that ends its music and starts another does not load it
// again.  It goes at the end of the process, or, when a synth still holds it
// then, when the last one lets go.
//
// The font counts the channels and voices that use its presets and samples
// in plain fields of its own, which every synth holding it changes; so every
// call into such a synth is made under synthlock().
#include <mutex>

#include "music_internal.h"

namespace plat {
namespace music {
namespace {

struct gmstate {
    std::mutex lock;
    fluid_settings_t* settings = nullptr;  // the holder's
    fluid_synth_t* holder = nullptr;
    fluid_sfont_t* font = nullptr;
    int users = 0;        // synths that hold the font
    bool ending = false;  // the process is ending: no more loads
};

// Never destroyed: synths may let go of the font while the process's
// statics go.
gmstate& state() {
    static gmstate* s = new gmstate;
    return *s;
}

// Under the state's lock, with no synth holding the font.
void freefont(gmstate& s) {
    if (s.holder) delete_fluid_synth(s.holder);
    if (s.settings) delete_fluid_settings(s.settings);
    s.holder = nullptr;
    s.settings = nullptr;
    s.font = nullptr;
}

// Under the state's lock.  The holder takes the settings that decide how a
// font is kept in memory from FluidSynth's defaults, as every player's synth
// does; it has no reverb, no chorus and one voice, since it never plays.
void loadfont(gmstate& s) {
    std::string path = gmsoundfont();
    if (path.empty()) return;
    s.settings = new_fluid_settings();
    if (!s.settings) return;
    fluid_settings_setint(s.settings, "synth.polyphony", 1);
    fluid_settings_setint(s.settings, "synth.reverb.active", 0);
    fluid_settings_setint(s.settings, "synth.chorus.active", 0);
    fluid_settings_setint(s.settings, "synth.verbose", 0);
    s.holder = new_fluid_synth(s.settings);
    int id = s.holder ? fluid_synth_sfload(s.holder, path.c_str(), 0) : FLUID_FAILED;
    if (id != FLUID_FAILED) s.font = fluid_synth_get_sfont_by_id(s.holder, id);
    if (!s.font) freefont(s);
}

// Runs among the process's exit handlers, in the place of the first use of
// the font.
struct endofprocess {
    ~endofprocess() {
        gmstate& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        s.ending = true;
        if (s.users == 0) freefont(s);
    }
};

}  // namespace

std::mutex& synthlock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

fluid_sfont_t* acquiregmfont() {
    gmstate& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    static endofprocess atend;
    if (s.ending) return nullptr;
    if (!s.font) loadfont(s);
    if (!s.font) return nullptr;
    ++s.users;
    return s.font;
}

void releasegmfont() {
    gmstate& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.users > 0) --s.users;
    if (s.ending && s.users == 0) freefont(s);
}

}  // namespace music

int gmsoundfontcopies() {
    music::gmstate& s = music::state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.font ? 1 : 0;
}

}  // namespace plat
