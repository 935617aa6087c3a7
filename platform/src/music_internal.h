// Inside the music group: the sequence both readers produce, the readers,
// and the synth player that renders a sequence.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/music.h"

#include <fluidsynth.h>

namespace plat::music {

// Channels of a synth: the performance channels 0 to 63 of a segment; a
// MIDI file uses the first 16.
inline constexpr int channels = 64;

// A tempo map: from each tick on, so many frames per tick.
struct tempomap {
    struct step {
        double tick = 0;
        double framespertick = 0;
    };
    std::vector<step> steps;  // sorted by tick; the first at tick 0
    // The frame (fractional) of a tick.
    double frameat(double tick) const;
};

// One event of a sequence, at a frame from the sequence's start.
struct event {
    enum kind : uint8_t {
        midi,     // a channel message: status (high nibble), d1, d2
        note,     // a note with its duration: d1 key, d2 velocity
        band,     // an instrument for the channel (see bandinstrument)
    };
    double frame = 0;
    kind what = midi;
    uint8_t status = 0;  // midi: 0x80 to 0xE0
    uint8_t channel = 0; // 0 to channels - 1
    uint8_t d1 = 0;
    uint8_t d2 = 0;
    double duration = 0;  // note: frames
    uint32_t index = 0;   // band: into sequence::instruments
    uint32_t order = 0;   // file order, to keep equal frames stable
};

struct bandinstrument {
    bool haspatch = false;
    uint8_t program = 0;
    uint8_t msb = 0;
    uint8_t lsb = 0;
    bool drums = false;
    bool haspan = false;
    uint8_t pan = 64;
    bool hasvolume = false;
    uint8_t volume = 100;
    bool hastranspose = false;
    int16_t transpose = 0;
    int collection = -1;  // into sequence::collections; -1 the General MIDI set
};

struct curve {
    double start = 0;     // frames from the sequence's start
    double duration = 0;  // frames
    double resetafter = -1;  // frames after the end at which the reset value is sent; -1 none
    uint8_t channel = 0;
    uint8_t type = 0;     // 3 pitch bend, 4 controller, 5 channel pressure, 6 key pressure
    uint8_t shape = 0;    // 0 linear, 1 instant, 2 exponential, 3 logarithmic, 4 sine
    uint8_t cc = 0;       // controller or key
    int16_t startvalue = 0;
    int16_t endvalue = 0;
    int16_t resetvalue = 0;
    uint32_t order = 0;
};

struct sequence {
    std::vector<event> events;  // sorted by frame, then file order
    std::vector<curve> curves;  // sorted by start
    std::vector<bandinstrument> instruments;
    std::vector<std::string> collections;  // host paths of instrument collections found
    double length = 0;     // frames: the end of the sequence
    double playstart = 0;  // frames
    double loopstart = 0;
    double loopend = 0;
    uint32_t repeats = 0;  // of the loop; repeatforever without end
    static constexpr uint32_t repeatforever = 0xFFFFFFFFu;
    // Frames of one whole play, negative without end.
    double playframes() const;
};

// Sorts events and curves into playing order and checks the loop; every
// reader ends with it.
void finish(sequence& s);

// The readers.  With resolve, references inside a segment are looked up in
// folder (a system path; "" the current directory).  ok, or the failure.
musicresult readsmf(std::span<const uint8_t> bytes, sequence& out);
musicresult readsegment(std::span<const uint8_t> bytes, const std::string& folder, sequence& out, bool resolve);
// Sniffs and reads any music file.
musicresult readmusic(std::span<const uint8_t> bytes, const std::string& folder, sequence& out, bool resolve);
// The form type of a RIFF file ("RMID", "DMSG", ...), or empty.
std::string riffform(std::span<const uint8_t> bytes);

// The General MIDI SoundFont shared by every synth of the process
// (gmfont.cpp).  acquiregmfont gives it, loading it the first time, and
// counts one more synth holding it; none when no font can be loaded.  A
// synth adds it as the first font of its stack, removes it before it is
// deleted, then calls releasegmfont.
fluid_sfont_t* acquiregmfont();
void releasegmfont();
// Held around every call into a synth that holds the shared font: the font
// keeps use counts of its own that every such synth changes.  Taken inside a
// voice's source lock, never around acquiregmfont or releasegmfont.
std::mutex& synthlock();

// A synth and a player of one sequence at a time, rendering into a stream
// voice.  All of it runs under the voice's source lock.  The synth itself
// (about 3 MB with its voices) is made when it is first needed: for the
// first play, or for a sequence's own instrument collections; a player that
// is only loaded holds the sequence and its share of the General MIDI font.
class synthplayer : public streamsource {
public:
    synthplayer();
    ~synthplayer() override;

    // Takes the General MIDI SoundFont and loads the sequence's
    // collections; 1 when the General MIDI font is there.
    int loadinstruments(const sequence& s);
    // The sequence the next rewind starts (none: the next rewind only
    // silences).
    void cue(std::shared_ptr<const sequence> s) { cued = std::move(s); }
    streamchunk produce(int16_t* out, size_t frames) override;
    int rewind() override;
    // Frees the synth; produce then gives silence and ends.
    void close();

private:
    // A note-off or a curve's reset, due at an output frame.
    struct pending {
        double at = 0;
        bool reset = false;  // a curve's reset value, else a note-off
        uint8_t channel = 0;
        uint8_t key = 0;
        curve c;
    };
    struct activecurve {
        double from = 0, to = 0;  // output frames
        curve c;
        int last = -1;            // value sent last
    };

    void catchup(size_t done, streamchunk& r);
    void dispatch(const event& e, double at);
    void sendcurve(const curve& c, int value);
    void updatecurves();
    void runpending();
    void endsequence();
    bool makesynth();
    void resetsynth();
    void startpiece(int which);
    double nexttime() const;
    int sfontfor(int collection);

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int gmfont = -1;
    fluid_sfont_t* sharedgm = nullptr;  // the shared font, when taken
    bool endatonce = false;  // a sequence was cued but no synth could be made
    std::vector<std::pair<std::string, int>> fonts;  // collections loaded
    std::shared_ptr<const sequence> cued;
    std::shared_ptr<const sequence> seq;  // playing
    // The play: pieces of the sequence in order (play start to loop end,
    // the loop's repeats, the rest), with the output frame each began at.
    bool active = false;
    int piece = 0;  // 0 the first, 1 the loop, 2 the rest
    uint32_t loopsdone = 0;
    double piecefrom = 0, pieceto = 0;  // sequence frames
    double piecebase = 0;               // output frame of piecefrom
    size_t nextevent = 0;
    size_t nextcurve = 0;
    uint64_t outpos = 0;   // frames rendered since the rewind
    uint64_t tailuntil = 0;  // output frame after which tails are cut
    bool silent = true;    // nothing more to render until the next rewind
    std::vector<pending> offs;
    std::vector<activecurve> curves;
    int transpose[channels] = {};
};

}  // namespace plat::music
