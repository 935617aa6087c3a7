// Music: segments played by performances.
//
// A music file is sniffed, whatever its name:
// - "MThd": a Standard MIDI File (formats 0, 1 and 2);
// - "RIFF" ... "RMID": the Standard MIDI File inside its "data" chunk;
// - "RIFF" ... "DMSG": a music segment: its header (length, repeats, loop
//   points, play start), sequence tracks (notes with durations, MIDI events,
//   curves), tempo and time-signature tracks and band tracks (program,
//   volume, pan per channel).  Style, chord and other composition tracks are
//   ignored.  A band's reference to an instrument collection is resolved in
//   the segment's own folder; when found there it is loaded into the synth,
//   otherwise the General MIDI SoundFont plays.
// Both feed our sequencer, which drives one FluidSynth synth per
// performance, rendered into a stream voice of the mixer (platform/audio.h).
// The General MIDI SoundFont is loaded once per process and every synth
// plays from that copy.
// A segment is playing from its start until its sequence time ends (its
// length, with its repeats of the loop), not until the synth's release
// tails die away.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "platform/api.h"
#include "platform/audio.h"

namespace plat {

// Load results.  Codes other than ok name the failure; the program shows
// some of them by name.
enum class musicresult {
    ok,
    failedopen,          // the file cannot be opened or read
    formatnotsupported,  // not a MIDI file, RMID or music segment
    invalidfile,         // a recognised form that is damaged
    invalidarg,          // a name that does not fit (too long, empty)
    outofmemory,
};

// A loaded segment: an immutable sequence shared by whoever plays it.
class musicsegment;
// Loads name (a file name without folder) from folder (a system path; ""
// is the current directory); references inside the file are resolved in the
// same folder.  *out is none unless the result is ok.
PLAT_API musicresult loadmusicsegment(std::string_view folder, std::string_view name, musicsegment** out);
// Reads a segment from bytes (no folder: references are not resolved).
PLAT_API musicresult parsemusicsegment(std::span<const uint8_t> bytes, musicsegment** out);
PLAT_API void releasemusicsegment(musicsegment* s);
// Length of one pass from the play start to the end, with every repeat of
// the loop, in frames at 44100 Hz (fractional); negative when it repeats
// without end.
PLAT_API double musicsegmentframes(const musicsegment* s);
// The instrument collections s refers to that were found in its folder, as
// host paths.
PLAT_API std::vector<std::string> musicsegmentcollections(const musicsegment* s);

// The loader a player keeps: loadsegment is loadmusicsegment.
class PLAT_API musicloader {
public:
    static musicloader* create();
    ~musicloader();
    musicresult loadsegment(std::string_view folder, std::string_view name, musicsegment** out);
};

// Global parameters of a performance.
enum class perfparam {
    mastervolume,  // int32 in hundredths of a decibel, -20000 to 2000
                   // (clamped); linear gain 10^(v / 2000); 0 after creation
    autodownload,  // int32 flag: instruments load when a segment plays
};
inline constexpr int32_t mastervolume_min = -20000;
inline constexpr int32_t mastervolume_max = 2000;

// One player: its own synth, sequencer and stream voice.  The synth is made
// for the first play (or for a segment's own instrument collections), so a
// player that is only loaded costs little time and memory.  A segment it
// plays holds its own reference, so a caller may release the segment while
// it sounds; the performance lets go of it when it ends, is stopped or is
// replaced.
class PLAT_API performance {
public:
    static performance* create();
    ~performance();
    performance(const performance&) = delete;
    performance& operator=(const performance&) = delete;

    // 1 when taken; 0 for an unknown size or parameter.
    int setglobalparam(perfparam which, const void* data, uint32_t size);
    // Loads the instruments segment s needs into this performance's synth
    // (its instrument collections, and the share of the General MIDI
    // SoundFont, which the first download of the process loads).  1 on
    // success.
    int download(musicsegment* s);
    int unload(musicsegment* s);
    // Plays s from its play start, replacing whatever this performance
    // plays (its notes are cut).  1 on success.
    int playsegment(musicsegment* s);
    // 1 while s is the segment this performance plays and its sequence time
    // has not ended.
    int isplaying(const musicsegment* s);
    // Stops everything this performance plays, at once.
    void stop();
    // Releases the synth and the voice; later calls do nothing.
    void closedown();

    struct impl;

private:
    explicit performance(impl* p);
    impl* p_;
};

// The General MIDI SoundFont the synth falls back to (found through the
// standard system path); empty when none is installed.
PLAT_API std::string gmsoundfont();
// The copies of that font in memory: 1 from the first time a synth needs it
// until the process ends (every synth of the process plays from that one
// copy), else 0.
PLAT_API int gmsoundfontcopies();

// A Standard MIDI File (or RMID) as a stream source with a private synth:
// sound effects that are MIDI files play this way.  The sniff: 1 when bytes
// begin a MIDI file or RMID.
PLAT_API int ismidifile(std::span<const uint8_t> head);
class midisource;
PLAT_API midisource* openmidisource(std::span<const uint8_t> bytes);
PLAT_API void closemidisource(midisource* m);
PLAT_API streamsource* midisourcestream(midisource* m);

}  // namespace plat
