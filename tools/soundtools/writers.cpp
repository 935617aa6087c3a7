// The sound file writers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "soundtools/soundtools.h"

namespace tqsnd {
namespace {

// Low byte goes first, so 0x1234 is stored as 34 12, and bits above the sixteenth are dropped.
// put32 and put64 build on this, which makes them little-endian too.
void put16(bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void put64(bytes& b, uint64_t v) {
    put32(b, uint32_t(v));
    put32(b, uint32_t(v >> 32));
}
// High byte first, the order MIDI files use; the RIFF writers need put16 and put32 instead.
void putbe16(bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void putbe32(bytes& b, uint32_t v) {
    putbe16(b, v >> 16);
    putbe16(b, v & 0xFFFF);
}
// Exactly four bytes come out whatever the length: short ids are filled with spaces, longer ones
// cut. An empty id therefore gives four spaces, not zeros.
void putid(bytes& b, const std::string& id) {
    for (size_t i = 0; i < 4; ++i) b.push_back(i < id.size() ? uint8_t(id[i]) : uint8_t(' '));
}
void append(bytes& b, const bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A chunk: id, size, data, a pad byte after an odd size.
bytes chunk(const std::string& id, const bytes& data) {
    bytes b;
    putid(b, id);
    // The size counts the data alone, without the 8 header bytes or the pad. Three bytes of data
    // give a size of 3 and a chunk of 12 bytes.
    put32(b, uint32_t(data.size()));
    append(b, data);
    if (data.size() & 1) b.push_back(0);
    return b;
}
// The form id is part of the data, so it counts in the size: a list with no children has size 4.
bytes list(const std::string& id, const std::string& form, const bytes& children) {
    bytes data;
    putid(data, form);
    append(data, children);
    return chunk(id, data);
}

}  // namespace

// ---- wave files -------------------------------------------------------------

bytes writewav(const wavsource& w) {
    // A negative value asks for the computed one; zero or more is written as given, even if it
    // contradicts the other fields. 16-bit stereo computes to 2 * (16 / 8) = 4.
    uint32_t align = w.blockalign >= 0 ? uint32_t(w.blockalign) : uint32_t(w.channels * (w.bits / 8));
    // This builds on align as chosen above, so an overridden block alignment also changes the
    // computed byte rate.
    uint32_t avg = w.avgbytes >= 0 ? uint32_t(w.avgbytes) : w.rate * align;
    bytes fmt;
    put16(fmt, w.formattag);
    put16(fmt, w.channels);
    put32(fmt, w.rate);
    put32(fmt, avg);
    put16(fmt, align);
    put16(fmt, w.bits);
    if (w.fmtsize >= 18) put16(fmt, w.extrasize);
    while (fmt.size() < w.fmtsize) fmt.push_back(0);
    // The fields up to the bit depth take 16 bytes. The loop above zero-fills a longer format
    // chunk, and this call cuts a shorter one.
    fmt.resize(w.fmtsize);
    bytes data;
    for (int32_t s : w.samples) {
        // An 8-bit sample is stored as its low byte with no offset added, so the caller supplies
        // it in the unsigned form wave files use. Any other depth takes two bytes per sample.
        if (w.bits == 8) data.push_back(uint8_t(s));
        else put16(data, uint16_t(int16_t(s)));
    }
    bytes body;
    putid(body, "WAVE");
    if (!w.firstchunk.empty()) append(body, chunk(w.firstchunk, w.firstchunkdata));
    append(body, chunk("fmt ", fmt));
    if (!w.middlechunk.empty()) append(body, chunk(w.middlechunk, w.middlechunkdata));
    if (!w.nodata) {
        bytes d = chunk("data", data);
        // Only the declared size is replaced, in bytes 4 to 7 after the id, low byte first. The
        // samples and the pad byte still follow the real length.
        if (w.datasize >= 0) {
            d[4] = uint8_t(w.datasize);
            d[5] = uint8_t(w.datasize >> 8);
            d[6] = uint8_t(w.datasize >> 16);
            d[7] = uint8_t(w.datasize >> 24);
        }
        append(body, d);
    }
    bytes file;
    putid(file, "RIFF");
    // The size is taken before the cut below, so a shortened file still declares its full length.
    put32(file, w.riffsize >= 0 ? uint32_t(w.riffsize) : uint32_t(body.size()));
    append(file, body);
    // The min keeps the unsigned subtraction from wrapping; a cut larger than the file leaves it
    // empty.
    file.resize(file.size() - std::min(w.cut, file.size()));
    return file;
}

// ---- MIDI files -------------------------------------------------------------

bytes vlq(uint32_t v) {
    bytes out;
    // The lowest seven bits form the last byte, without the top bit. The loop puts higher groups
    // in front with the top bit set, meaning more follows: 200 becomes 81 48. Zero still gives one
    // byte, and values above 0x0FFFFFFF give five, one more than MIDI allows.
    out.push_back(uint8_t(v & 0x7F));
    while (v >>= 7) out.insert(out.begin(), uint8_t(0x80 | (v & 0x7F)));
    return out;
}

// The channel is ORed into the status byte, so it must be 0 to 15; a larger one would change the
// kind of message.
smfevent noteon(uint32_t delta, int channel, int key, int velocity) {
    return {delta, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)}};
}
smfevent noteoff(uint32_t delta, int channel, int key) {
    return {delta, {uint8_t(0x80 | channel), uint8_t(key), 0}};
}
smfevent program(uint32_t delta, int channel, int number) { return {delta, {uint8_t(0xC0 | channel), uint8_t(number)}}; }
// Microseconds per quarter note in three bytes, high byte first: 500000 is written as 07 A1 20.
// Bits above the 24th are lost.
smfevent tempo(uint32_t delta, uint32_t us) {
    return {delta, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)}};
}

bytes writesmf(const smfsource& s) {
    bytes out;
    putid(out, "MThd");
    // The header length covers the three 16-bit fields that follow.
    putbe32(out, 6);
    putbe16(out, s.format);
    putbe16(out, s.trackcount >= 0 ? uint32_t(s.trackcount) : uint32_t(s.tracks.size()));
    putbe16(out, s.division);
    for (const smftrack& t : s.tracks) {
        bytes data;
        for (const smfevent& e : t.events) {
            // Each event is its delta time followed by its bytes as given, so the event data must
            // hold its own status byte.
            append(data, vlq(e.delta));
            append(data, e.data);
        }
        if (t.endoftrack) append(data, {0x00, 0xFF, 0x2F, 0x00});
        putid(out, "MTrk");
        // MIDI track chunks have a big-endian length and no pad byte, which is why chunk() can't
        // be used here.
        putbe32(out, uint32_t(data.size()));
        append(out, data);
    }
    return out;
}

bytes writermid(const bytes& smf) {
    bytes file;
    putid(file, "RIFF");
    bytes body;
    putid(body, "RMID");
    append(body, chunk("data", smf));
    put32(file, uint32_t(body.size()));
    append(file, body);
    return file;
}

// ---- music segments ---------------------------------------------------------

namespace {

// Wraps data, which must already be a whole chunk or list, behind a 32-byte track header. Callers
// name a plain chunk through ckid and a list by its form through fcc.
bytes trackof(const std::string& ckid, const std::string& fcc, const bytes& data) {
    bytes trkh(16, 0);  // class id: not needed by the reader
    put32(trkh, 0);     // position
    put32(trkh, 1);     // group
    // An absent id has to be zero; putid would write four spaces.
    if (ckid.empty()) put32(trkh, 0);
    else putid(trkh, ckid);
    if (fcc.empty()) put32(trkh, 0);
    else putid(trkh, fcc);
    bytes children = chunk("trkh", trkh);
    append(children, data);
    return list("RIFF", "DMTK", children);
}

bytes utf16(const std::string& ascii) {
    bytes b;
    // Widens each byte to 16 bits, which is right for ASCII only. The cast stops a negative char
    // from filling the high byte with ones.
    for (char c : ascii) put16(b, uint8_t(c));
    put16(b, 0);
    return b;
}

bytes bandchunk(const sgtband& band) {
    bytes instruments;
    for (const sgtinstrument& i : band.instruments) {
        bytes bins;
        put32(bins, i.patch);
        put32(bins, i.patch);  // assign patch
        for (int k = 0; k < 4; ++k) put32(bins, 0xFFFFFFFFu);
        put32(bins, i.pchannel);
        put32(bins, i.flags);
        bins.push_back(i.pan);
        bins.push_back(i.volume);
        // The cast keeps the two's complement pattern, so -12 is stored as F4 FF.
        put16(bins, uint16_t(i.transpose));
        put32(bins, 0);  // channel priority
        put16(bins, 2);  // pitch-bend range
        put16(bins, 0);
        bytes fields = chunk("bins", bins);
        if (!i.collection.empty()) {
            bytes refh(16, 0);
            put32(refh, 0x10);  // the file name is valid
            bytes ref = chunk("refh", refh);
            append(ref, chunk("file", utf16(i.collection)));
            append(fields, list("LIST", "DMRF", ref));
        }
        append(instruments, list("LIST", "lbin", fields));
    }
    bytes dmbd = list("RIFF", "DMBD", list("LIST", "lbil", instruments));
    bytes bd2h;
    put32(bd2h, uint32_t(band.time));
    put32(bd2h, uint32_t(band.time));
    bytes lbnd = chunk("bd2h", bd2h);
    append(lbnd, dmbd);
    return list("LIST", "lbnd", lbnd);
}

}  // namespace

bytes writesgt(const sgtsource& s) {
    bytes segh;
    put32(segh, s.repeats);
    put32(segh, uint32_t(s.length));
    put32(segh, uint32_t(s.playstart));
    put32(segh, uint32_t(s.loopstart));
    put32(segh, uint32_t(s.loopend));
    put32(segh, 0);  // resolution
    put64(segh, 0);  // reference length
    put32(segh, 0);  // flags
    put32(segh, 0);  // reserved

    bytes tracks;
    // Notes and curves share one track. With curves alone, the event list is still written,
    // holding just its record size.
    if (!s.items.empty() || !s.curves.empty()) {
        bytes evtl;
        put32(evtl, s.itemsize);
        for (const sgtitem& i : s.items) {
            bytes it;
            put32(it, uint32_t(i.time));
            put32(it, uint32_t(i.duration));
            put32(it, i.pchannel);
            put16(it, uint16_t(i.offset));
            it.push_back(i.status);
            it.push_back(i.byte1);
            it.push_back(i.byte2);
            // The fields above take 17 bytes. A larger item size pads each record with zeros and a
            // smaller one cuts it, so records always match the size declared at the head of the
            // list.
            it.resize(s.itemsize, 0);
            append(evtl, it);
        }
        bytes curl;
        put32(curl, s.curvesize);
        for (const sgtcurve& c : s.curves) {
            bytes it;
            put32(it, uint32_t(c.start));
            put32(it, uint32_t(c.duration));
            put32(it, uint32_t(c.resetduration));
            put32(it, c.pchannel);
            put16(it, uint16_t(c.offset));
            put16(it, uint16_t(c.startvalue));
            put16(it, uint16_t(c.endvalue));
            put16(it, uint16_t(c.resetvalue));
            it.push_back(c.type);
            it.push_back(c.shape);
            it.push_back(c.ccdata);
            it.push_back(c.flags);
            put16(it, 0);
            put16(it, 0);
            // The fields fill 32 bytes; as with the items, other sizes pad or cut the record.
            it.resize(s.curvesize, 0);
            append(curl, it);
        }
        bytes seqt = chunk("evtl", evtl);
        if (!s.curves.empty()) append(seqt, chunk("curl", curl));
        append(tracks, trackof("seqt", "", chunk("seqt", seqt)));
    }
    if (!s.tempos.empty()) {
        bytes tetr;
        put32(tetr, s.temposize);
        for (const sgttempo& t : s.tempos) {
            bytes it;
            put32(it, uint32_t(t.time));
            // In records of 16 bytes or more the filler puts the tempo at offset 8; in shorter
            // ones it follows the time directly at offset 4.
            if (s.temposize >= 16) put32(it, 0);
            uint64_t bits;
            // Copies the bit pattern of the double rather than converting its value, so 96 becomes
            // 0x4058000000000000, which put64 then writes low byte first.
            std::memcpy(&bits, &t.bpm, 8);
            put64(it, bits);
            it.resize(s.temposize, 0);
            append(tetr, it);
        }
        append(tracks, trackof("tetr", "", chunk("tetr", tetr)));
    }
    if (!s.timesigs.empty()) {
        bytes tims;
        // Record size: four bytes of time, one each for beats and beat, two for grids.
        put32(tims, 8);
        for (const sgttimesig& t : s.timesigs) {
            put32(tims, uint32_t(t.time));
            tims.push_back(t.beats);
            tims.push_back(t.beat);
            put16(tims, t.grids);
        }
        append(tracks, trackof("tims", "", chunk("tims", tims)));
    }
    if (!s.bands.empty()) {
        bytes bdth;
        put32(bdth, 1);
        bytes bands;
        for (const sgtband& b : s.bands) append(bands, bandchunk(b));
        bytes dmbt = chunk("bdth", bdth);
        append(dmbt, list("LIST", "lbdl", bands));
        append(tracks, trackof("", "DMBT", list("RIFF", "DMBT", dmbt)));
    }
    if (s.chordtrack) {
        bytes crdh;
        put32(crdh, 0);
        append(tracks, trackof("", "cord", list("LIST", "cord", chunk("crdh", crdh))));
    }
    bytes trkl = list("LIST", "trkl", tracks);
    // Each pass wraps the whole track list in one more outer list; zero leaves it directly under
    // the segment.
    for (int i = 0; i < s.nesting; ++i) trkl = list("LIST", "UNFO", trkl);
    bytes body = chunk("segh", segh);
    append(body, trkl);
    return list("RIFF", "DMSG", body);
}

// ---- the demo's sounds ------------------------------------------------------

bytes chimewav() {
    wavsource w;
    w.rate = 22050;
    w.channels = 1;
    w.bits = 16;
    // Multiplying before dividing matters in integers: this gives 13230 samples, or 0.6 seconds,
    // while 6 / 10 first would give zero.
    const int n = 22050 * 6 / 10;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / w.rate;
        double env = std::exp(-t * 7.0);
        double v = std::sin(2 * 3.14159265358979 * 880 * t) * 0.6 + std::sin(2 * 3.14159265358979 * 1320 * t) * 0.3;
        // The two sines add up to at most 0.9, so peaks stay under 10800, well inside 16 bits. By
        // the end the decay has brought the level down to about 1.5 percent.
        w.samples.push_back(int32_t(std::lround(v * env * 12000)));
    }
    return writewav(w);
}

bytes tunesgt() {
    // Eight bars at 96 quarter notes a minute: a soft pad and a simple
    // melody over it (played with repeats by the app).
    sgtsource s;
    // Ticks per quarter note; a bar is 3072 ticks and the whole tune 24576.
    const int q = 768;
    s.length = q * 4 * 8;
    s.tempos.push_back({0, 96});
    s.timesigs.push_back({0, 4, 4, 4});
    sgtband band;
    band.instruments.push_back({88, 0, 0x1 | 0x20 | 0x40, 64, 70, 0, ""});  // pad
    band.instruments.push_back({10, 1, 0x1 | 0x20 | 0x40, 80, 90, 0, ""});  // music box
    s.bands.push_back(band);
    const int chords[8][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59},
                              {57, 60, 64}, {50, 53, 57}, {52, 56, 59}, {57, 60, 64}};
    const int melody[32] = {76, 74, 72, 74, 72, 69, 72, 74, 74, 71, 67, 71, 71, 67, 64, 67,
                            76, 77, 76, 74, 74, 72, 69, 72, 71, 68, 64, 68, 69, 0, 69, 0};
    for (int bar = 0; bar < 8; ++bar) {
        // Each chord lasts 3032 ticks, ending 40 before the next bar so that a key shared by both
        // chords is released before it is struck again.
        for (int k = 0; k < 3; ++k) s.items.push_back({bar * 4 * q, 4 * q - 40, 0, 0, 0x90, uint8_t(chords[bar][k]), 60});
        for (int beat = 0; beat < 4; ++beat) {
            int key = melody[bar * 4 + beat];
            // A zero in the melody is a rest and adds no item. Notes last 708 of the beat's 768
            // ticks, which separates repeated keys.
            if (key) s.items.push_back({bar * 4 * q + beat * q, q - 60, 1, 0, 0x90, uint8_t(key), 84});
        }
    }
    return writesgt(s);
}

}  // namespace tqsnd
