// Sound file writers for fixtures and the demo app: wave files with every
// field settable (so damaged files can be made on purpose), Standard MIDI
// Files (and RMID), and music segment files.
//
// Music segment layout written here (RIFF, little-endian, music time in
// ticks of 768 a quarter note):
//   RIFF 'DMSG'
//     'segh'  repeats, length, play start, loop start, loop end,
//             resolution (32-bit each), reference length (64-bit), flags,
//             reserved (32-bit each): 40 bytes
//     LIST 'trkl'
//       RIFF 'DMTK'  'trkh' (class id 16 bytes, position, group, chunk id,
//                    form type) and the track's data:
//         'seqt' with 'evtl' (item size 20: time, duration, pchannel,
//                offset (16-bit), status, byte 1, byte 2) and 'curl' (item
//                size 32: start, duration, reset duration, pchannel,
//                offset, start value, end value, reset value (16-bit each),
//                type, shape, controller, flags, parameter type, merge index)
//         'tetr'  item size 16: time, 4 bytes of padding, tempo (double,
//                 quarter notes a minute)
//         'tims'  item size 8: time, beats a measure, beat, grids a beat
//         RIFF 'DMBT'  LIST 'lbdl' of LIST 'lbnd': 'bd2h' (logical and
//                 physical time) and RIFF 'DMBD' with LIST 'lbil' of
//                 LIST 'lbin': 'bins' (44 bytes: patch, assign patch, note
//                 ranges x4, pchannel, flags, pan, volume, transpose,
//                 channel priority, pitch-bend range) and optionally
//                 LIST 'DMRF' with a 'file' chunk (UTF-16 name)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tqsnd {

using bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Wave files

struct wavsource {
    uint16_t formattag = 1;  // 1 PCM
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int32_t blockalign = -1;  // -1: channels x bits / 8
    int64_t avgbytes = -1;    // -1: rate x block align
    uint32_t fmtsize = 16;    // 16 or 18 (with the extra-size field) or more
    uint16_t extrasize = 0;   // written when fmtsize >= 18
    // Samples, interleaved by channel: 0 to 255 for 8 bits, signed 16-bit
    // values for 16 bits.
    std::vector<int32_t> samples;
    // A chunk written before the format chunk (its id and bytes), making the
    // format the second sub-chunk.
    std::string firstchunk;  // empty: none
    bytes firstchunkdata;
    // A chunk between the format and the data.
    std::string middlechunk;
    bytes middlechunkdata;
    int64_t datasize = -1;    // -1: the real size; else written as given
    int64_t riffsize = -1;    // -1: the real size
    size_t cut = 0;           // bytes cut from the end of the file
    bool nodata = false;      // leave out the data chunk
};
bytes writewav(const wavsource& w);

// ---------------------------------------------------------------------------
// Standard MIDI Files

struct smfevent {
    uint32_t delta = 0;
    bytes data;  // the event after its delta time, as written (running status allowed)
};
struct smftrack {
    std::vector<smfevent> events;
    bool endoftrack = true;  // append the end-of-track event
};
struct smfsource {
    uint16_t format = 0;
    uint16_t division = 480;  // ticks a quarter note
    int32_t trackcount = -1;  // -1: the real count
    std::vector<smftrack> tracks;
};
bytes writesmf(const smfsource& s);
// A Standard MIDI File wrapped as RIFF 'RMID'.
bytes writermid(const bytes& smf);
// Variable-length quantity.
bytes vlq(uint32_t v);
smfevent noteon(uint32_t delta, int channel, int key, int velocity);
smfevent noteoff(uint32_t delta, int channel, int key);
smfevent program(uint32_t delta, int channel, int number);
smfevent tempo(uint32_t delta, uint32_t usperquarter);

// ---------------------------------------------------------------------------
// Music segments

struct sgtitem {
    int32_t time = 0;
    int32_t duration = 0;
    uint32_t pchannel = 0;
    int16_t offset = 0;
    uint8_t status = 0x90;
    uint8_t byte1 = 60;
    uint8_t byte2 = 100;
};
struct sgtcurve {
    int32_t start = 0, duration = 0, resetduration = 0;
    uint32_t pchannel = 0;
    int16_t offset = 0, startvalue = 0, endvalue = 0, resetvalue = 0;
    uint8_t type = 4, shape = 0, ccdata = 7, flags = 0;
};
struct sgttempo {
    int32_t time = 0;
    double bpm = 120;
};
struct sgttimesig {
    int32_t time = 0;
    uint8_t beats = 4, beat = 4;
    uint16_t grids = 4;
};
struct sgtinstrument {
    uint32_t patch = 0;  // program | lsb << 8 | msb << 16 | 0x80000000 for drums
    uint32_t pchannel = 0;
    uint32_t flags = 0x1 | 0x20 | 0x40;  // patch, pan, volume
    uint8_t pan = 64, volume = 100;
    int16_t transpose = 0;
    std::string collection;  // file the instrument comes from ("" none)
};
struct sgtband {
    int32_t time = 0;
    std::vector<sgtinstrument> instruments;
};
struct sgtsource {
    uint32_t repeats = 0;
    int32_t length = 768 * 4;
    int32_t playstart = 0, loopstart = 0, loopend = 0;
    std::vector<sgtitem> items;
    std::vector<sgtcurve> curves;
    std::vector<sgttempo> tempos;
    std::vector<sgttimesig> timesigs;
    std::vector<sgtband> bands;
    bool chordtrack = false;  // add a track that is not played
    // Knobs for damaged files.
    uint32_t itemsize = 20;
    uint32_t curvesize = 32;
    uint32_t temposize = 16;
    int nesting = 0;  // extra LIST levels around the track list
};
bytes writesgt(const sgtsource& s);

// ---------------------------------------------------------------------------
// Generated sounds for the demo app

// A short chime: 16-bit mono, 22050 Hz.
bytes chimewav();
// A quiet looping tune as a music segment (bands, notes, tempo).
bytes tunesgt();

}  // namespace tqsnd
