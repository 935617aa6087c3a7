// The music file readers: Standard MIDI Files, RMID and music segments.
//
// Both produce a sequence: events and curves at frames from the start, with
// the length and the loop.  Every count and size is checked against the
// bytes really there; nothing is allocated for what a file only claims.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "files_internal.h"
#include "music_internal.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace plat::music {

// ---- tempo maps, sequences --------------------------------------------------

double tempomap::frameat(double tick) const {
    // An empty map puts every tick at frame 0. Both readers push a step at tick 0 before they call
    // this, so their ticks fall in or after the first step.
    if (steps.empty()) return 0;
    double frames = 0;
    // Steps must be in rising tick order. Each step passed in full adds its whole span, and the
    // step that holds the tick adds a part. With steps {0, 2} and {100, 3}, tick 150 gives 100 * 2
    // + 50 * 3 = 350 frames. The last step runs to infinity, so ticks past it keep its rate.
    for (size_t i = 0; i < steps.size(); ++i) {
        double next = i + 1 < steps.size() ? steps[i + 1].tick : std::numeric_limits<double>::infinity();
        if (tick <= next) return frames + (tick - steps[i].tick) * steps[i].framespertick;
        frames += (next - steps[i].tick) * steps[i].framespertick;
    }
    return frames;
}

// Frames from playstart to the end with the loop's repeats counted in, or -1 when it repeats
// forever. For length 1000, playstart 100, loop 200 to 800 and 2 repeats: 700 to the first loop
// end, 2 * 600 for the repeats, 200 for the tail, 2100 in all. It relies on finish having checked
// the loop.
double sequence::playframes() const {
    if (repeats == 0) return length - playstart;
    if (repeats == repeatforever) return -1;
    return (loopend - playstart) + double(repeats) * (loopend - loopstart) + (length - loopend);
}

// The last step of both readers: it needs length, playstart, repeats and the loop already set, in
// frames. It puts events and curves in playing order and settles the loop fields so that
// playframes can use them unchecked.
void finish(sequence& s) {
    std::stable_sort(s.events.begin(), s.events.end(), [](const event& a, const event& b) {
        if (a.frame != b.frame) return a.frame < b.frame;
        // At one frame: instruments first, then note-offs, then the rest.
        auto rank = [](const event& e) {
            if (e.what == event::band) return 0;
            // A note-off sorts before a note-on at the same frame, so a key struck again at the
            // moment it is let go isn't silenced by the earlier note's end. Both spellings of a
            // note-off count, 0x80 and 0x90 with velocity 0.
            if (e.what == event::midi && (e.status == 0x80 || (e.status == 0x90 && e.d2 == 0))) return 1;
            return 2;
        };
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // The order number is the place in which the reader met the event; it keeps the file's
        // order among events of equal frame and rank, such as a run of controllers.
        return a.order < b.order;
    });
    std::stable_sort(s.curves.begin(), s.curves.end(), [](const curve& a, const curve& b) {
        return a.start != b.start ? a.start < b.start : a.order < b.order;
    });
    // Clamped before the loop test below, which compares playstart with loopend: a start at or
    // after the loop's end would make the first pass through the loop empty or negative.
    s.playstart = std::clamp(s.playstart, 0.0, s.length);
    // A loop must lie inside the sequence and last at least a frame, or the
    // sequence plays once.
    if (s.repeats != 0 && !(s.loopstart >= 0 && s.loopend <= s.length && s.loopend - s.loopstart >= 1.0 &&
                            s.playstart < s.loopend))
        s.repeats = 0;
    // Without repeats the loop fields cover the whole sequence, whatever the file said, so later
    // users don't meet a stale or inverted loop.
    if (s.repeats == 0) {
        s.loopstart = 0;
        s.loopend = s.length;
    }
}

namespace {

// MIDI files store numbers high byte first. These helpers check no bounds: the caller must have 2
// or 4 bytes at p.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// The bytes are widened before the shift; a plain int shifted left by 24 could overflow its sign
// bit.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
bool isid(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// ---- Standard MIDI Files ----------------------------------------------------

struct rawevent {
    // 64 bits, since a track adds up any number of deltas of up to 28 bits each.
    uint64_t tick;
    uint8_t status, d1, d2;
};
struct rawtempo {
    uint64_t tick;
    uint32_t usperquarter;
};

// A variable-length quantity of at most 4 bytes.
bool readvlq(const uint8_t* b, size_t end, size_t& p, uint32_t& v) {
    // Seven bits a byte, high group first, with the top bit set on all but the last byte. The
    // bytes 81 48 give 1 << 7 | 0x48 = 200. A fourth byte that still has its top bit set fails,
    // which keeps v within 28 bits. p moves even on failure.
    v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        uint8_t c = b[p++];
        v = v << 7 | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return false;
}

// Appends one track's events and tempos, with ticks counted from the track's start, to lists
// shared by all tracks. b[p, end) is the track's body, and end bounds each read, so a track can't
// run into the next chunk. On false the lists may hold part of the track; readsmf then drops them.
bool readtrack(const uint8_t* b, size_t p, size_t end, std::vector<rawevent>& events, std::vector<rawtempo>& tempos,
               uint64_t& trackend) {
    uint64_t tick = 0;
    // The last channel status, or 0 for none. An event whose first byte is below 0x80 has no
    // status of its own and reuses this one; that byte is then its first data byte, so p stays on
    // it.
    uint8_t running = 0;
    while (p < end) {
        uint32_t delta;
        if (!readvlq(b, end, p, delta)) return false;
        tick += delta;
        if (p >= end) return false;
        uint8_t status = b[p];
        if (status & 0x80) {
            ++p;
        } else {
            if (!running) return false;  // running status without a status
            status = running;
        }
        if (status == 0xFF) {
            if (p >= end) return false;
            uint8_t type = b[p++];
            uint32_t len;
            // readvlq leaves p at or before end, so end - p can't wrap. Comparing len with what is
            // left also avoids an overflow in p + len.
            if (!readvlq(b, end, p, len) || len > end - p) return false;
            // The end-of-track event closes the track at its own tick, which may lie well after
            // the last note, and bytes after it are ignored. A track without one ends at its last
            // event's tick.
            if (type == 0x2F) {
                trackend = tick;
                return true;
            }
            if (type == 0x51) {
                if (len < 3) return false;
                // Microseconds a quarter note in 24 bits: 07 A1 20 is 500000, or 120 quarter notes
                // a minute. Zero is refused, as time would stand still.
                uint32_t us = uint32_t(b[p]) << 16 | uint32_t(b[p + 1]) << 8 | b[p + 2];
                if (us == 0) return false;
                tempos.push_back({tick, us});
            }
            p += len;
        } else if (status == 0xF0 || status == 0xF7) {
            // System exclusive data is skipped and cancels running status, so the next channel
            // event has to bring its own status byte.
            running = 0;
            uint32_t len;
            if (!readvlq(b, end, p, len) || len > end - p) return false;
            p += len;
        } else if (status > 0xF0) {
            return false;  // system messages have no place in a file
        } else {
            running = status;
            uint8_t hi = status & 0xF0;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two. A data byte with its top bit set is really a status, so the track is refused
            // rather than read out of step.
            int n = (hi == 0xC0 || hi == 0xD0) ? 1 : 2;
            if (end - p < size_t(n)) return false;
            uint8_t d1 = b[p];
            uint8_t d2 = n == 2 ? b[p + 1] : 0;
            if ((d1 & 0x80) || (d2 & 0x80)) return false;
            p += size_t(n);
            events.push_back({tick, status, d1, d2});
        }
    }
    trackend = tick;
    return true;
}

}  // namespace

// Reads all tracks into one list of events in ticks, then turns ticks into frames. The two passes
// are needed because a tempo found in one track applies to the events of all the others. out is
// filled after the last check, so a failure leaves it empty.
musicresult readsmf(std::span<const uint8_t> bytes, sequence& out) {
    out = sequence{};
    const uint8_t* b = bytes.data();
    const size_t n = bytes.size();
    if (n < 14 || !isid(b, "MThd")) return musicresult::invalidfile;
    uint32_t hlen = be32(b + 4);
    // n is at least 14 here, so n - 8 can't wrap. A header longer than 6 bytes is accepted and its
    // extra bytes skipped; p then starts at or before n.
    if (hlen < 6 || hlen > n - 8) return musicresult::invalidfile;
    uint16_t format = be16(b + 8);
    uint16_t division = be16(b + 12);
    if (format > 2 || division == 0) return musicresult::invalidfile;
    std::vector<rawevent> events;
    std::vector<rawtempo> tempos;
    uint64_t length = 0;
    int tracks = 0;
    size_t p = 8 + size_t(hlen);
    // p stays at or below n, so n - p can't wrap. Chunks other than MTrk are stepped over by their
    // length, and fewer than 8 bytes at the end are ignored.
    while (n - p >= 8) {
        uint32_t len = be32(b + p + 4);
        if (len > n - p - 8) return musicresult::invalidfile;
        if (isid(b + p, "MTrk")) {
            uint64_t trackend = 0;
            if (!readtrack(b, p + 8, p + 8 + len, events, tempos, trackend)) return musicresult::invalidfile;
            // The sequence is as long as its longest track.
            length = std::max(length, trackend);
            ++tracks;
        }
        p += 8 + size_t(len);
    }
    if (tracks == 0) return musicresult::invalidfile;

    tempomap map;
    if (division & 0x8000) {
        // Time code: frames a second and ticks a frame; tempo plays no part.
        int fps = -int(int8_t(division >> 8));
        int perframe = division & 0xFF;
        if (fps <= 0 || perframe == 0) return musicresult::invalidfile;
        double ticksasecond = (fps == 29 ? 29.97 : double(fps)) * perframe;
        map.steps.push_back({0, audiorate / ticksasecond});
    } else {
        // Tempos arrive track by track, so they are sorted by tick for the map. The sort is
        // stable: of two at one tick, the one read later comes last and wins below.
        std::stable_sort(tempos.begin(), tempos.end(), [](const rawtempo& a, const rawtempo& c) { return a.tick < c.tick; });
        auto fpt = [&](uint32_t us) { return double(us) / 1e6 / division * audiorate; };
        // 500000 microseconds, the standard's default, holds until the first tempo event. With
        // division 480 a tick is 0.5 / 480 s, so 960 ticks make audiorate frames. A tempo at tick
        // 0 replaces this step instead of adding one of zero length.
        map.steps.push_back({0, fpt(500000)});
        for (const rawtempo& t : tempos) {
            if (double(t.tick) == map.steps.back().tick) map.steps.back().framespertick = fpt(t.usperquarter);
            else map.steps.push_back({double(t.tick), fpt(t.usperquarter)});
        }
    }
    out.events.reserve(events.size());
    uint32_t order = 0;
    for (const rawevent& r : events) {
        event e;
        e.frame = map.frameat(double(r.tick));
        e.what = event::midi;
        e.status = r.status & 0xF0;
        e.channel = r.status & 0x0F;
        e.d1 = r.d1;
        e.d2 = r.d2;
        // From here on a note-off has one form, status 0x80.
        if (e.status == 0x90 && e.d2 == 0) e.status = 0x80;
        e.order = order++;
        out.events.push_back(e);
    }
    out.length = map.frameat(double(length));
    out.repeats = 0;
    finish(out);
    return musicresult::ok;
}

// ---- RIFF -------------------------------------------------------------------

namespace {

// The deepest nesting accepted. readchunks opens one level at a time and doesn't recurse; each
// method passes its level on by hand. From readsegment a track is at 3, its band track at 4, a
// band at 7 and a collection at 10.
constexpr int maxdepth = 16;

struct chunk {
    // Four characters and a closing zero.
    char id[5] = {};
    char form[5] = {};  // RIFF and LIST only
    // Points into the caller's bytes and owns nothing, so a chunk is good only while those bytes
    // live. For a RIFF or LIST chunk, data and size leave out the four form bytes.
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool islist = false;
};

bool is(const chunk& c, const char* id) { return std::memcmp(c.id, id, 4) == 0; }

// The chunks in [b, b + n); false when one claims more than is there.
bool readchunks(const uint8_t* b, size_t n, std::vector<chunk>& out) {
    // Lists one level; a caller opens a list by passing its data and size back in. Fewer than 8
    // bytes at the end are ignored. On false, out keeps the chunks before the bad one.
    out.clear();
    ByteReader in(b, n);
    while (in.left() >= 8) {
        chunk c;
        uint32_t size = 0;
        in.bytes(c.id, 4);
        in.u32(size);
        if (size > in.left()) return false;
        c.data = in.pos();
        c.size = size;
        if (is(c, "RIFF") || is(c, "LIST")) {
            if (size < 4) return false;
            c.islist = true;
            std::memcpy(c.form, c.data, 4);
            c.data += 4;
            c.size -= 4;
        }
        out.push_back(c);
        in.skip(size);
        // Chunks start at even offsets: a body of 5 bytes takes 6. The pad byte may be absent
        // after the last chunk.
        if ((size & 1) && in.left() > 0) in.skip(1);
    }
    return true;
}

bool isform(const chunk& c, const char* list, const char* form) {
    return c.islist && is(c, list) && std::memcmp(c.form, form, 4) == 0;
}

// ---- music segments ---------------------------------------------------------

constexpr double ppq = 768;  // music time: ticks a quarter note

// Gathers a segment's tracks. Notes, curves and tempos wait here in ticks, while instruments and
// collections go straight into s, so a failed read may leave some of those behind. It holds
// references to the sequence and the folder name, and both must outlive it.
struct segreader {
    sequence& s;
    bool resolve;
    const std::string& folder;
    segreader(sequence& seq, bool res, const std::string& dir) : s(seq), resolve(res), folder(dir) {}
    tempomap map;
    // Shared by items and curves, and counted across all tracks. Dropped items may use up a
    // number; gaps do no harm, since finish just compares.
    uint32_t order = 0;
    // Read first, converted once the tempo map is known.
    struct rawitem {
        double tick;
        double duration;
        event e;
    };
    std::vector<rawitem> items;
    struct rawcurve {
        // In ticks. reset counts from the curve's end, and -1 means the curve has no reset.
        double tick, duration, reset;
        curve c;
    };
    std::vector<rawcurve> rawcurves;
    std::vector<std::pair<double, double>> tempos;  // tick, quarter notes a minute

    // One list of items: a 32-bit item size, then the items.  Items shorter
    // than need bytes are refused.
    bool items_of(const chunk& c, size_t need, size_t& itemsize, size_t& count) {
        uint32_t size = 0;
        if (!ByteReader(c.data, c.size).u32(size)) return false;
        itemsize = size;
        // A body of just the size field is an empty list, unless that size is 0; count then keeps
        // the caller's 0. Otherwise at least one whole item must fit. Items longer than need are
        // fine: their extra bytes are passed over.
        if (itemsize < need || itemsize > c.size - 4) return itemsize == 0 ? false : c.size == 4;
        // A body of 44 bytes with items of 20 holds (44 - 4) / 20 = 2; a partial item at the end
        // is dropped.
        count = (c.size - 4) / itemsize;
        return true;
    }
    // Item i of such a list.
    static ByteReader item(const chunk& c, size_t itemsize, size_t i) {
        // Does no check of its own: i must be below the count from items_of. The reader ends with
        // the item, so a read can't stray into the next one.
        return ByteReader(c.data + 4 + i * itemsize, itemsize);
    }

    bool sequencetrack(const chunk& seqt) {
        std::vector<chunk> parts;
        if (!readchunks(seqt.data, seqt.size, parts)) return false;
        for (const chunk& c : parts) {
            size_t size = 0, count = 0;
            if (is(c, "evtl")) {
                if (!items_of(c, 17, size, count)) return false;
                for (size_t i = 0; i < count; ++i) {
                    ByteReader it = item(c, size, i);
                    int32_t time = 0, duration = 0;
                    uint32_t pchannel = 0;
                    uint16_t offset = 0;
                    uint8_t status = 0, d1 = 0, d2 = 0;
                    if (!it.i32(time) || !it.i32(duration) || !it.u32(pchannel) || !it.u16(offset) ||
                        !it.u8(status) || !it.u8(d1) || !it.u8(d2))
                        return false;
                    // Items on channels beyond those played are skipped, not treated as errors, so
                    // the rest of the segment still plays.
                    if (pchannel >= uint32_t(channels)) continue;
                    // The offset is a signed nudge around the written time: time 768 with offset
                    // 0xFFF6 (-10) sounds at 758. Items that land before the start are dropped.
                    double at = double(time) + int16_t(offset);
                    if (at < 0) continue;
                    rawitem r;
                    r.tick = at;
                    r.duration = duration;
                    r.e.channel = uint8_t(pchannel);
                    r.e.status = status & 0xF0;
                    r.e.d1 = d1 & 0x7F;
                    r.e.d2 = d2 & 0x7F;
                    r.e.order = order++;
                    // A note carries its length, so no note-off follows it in the file. One
                    // without length or velocity is dropped here. Channel messages other than 0x90
                    // pass through as they are.
                    if (r.e.status == 0x90) {
                        if (duration <= 0 || r.e.d2 == 0) continue;
                        r.e.what = event::note;
                    } else if (r.e.status >= 0x80 && r.e.status <= 0xE0) {
                        r.e.what = event::midi;
                    } else {
                        continue;
                    }
                    items.push_back(r);
                }
            } else if (is(c, "curl")) {
                if (!items_of(c, 28, size, count)) return false;
                for (size_t i = 0; i < count; ++i) {
                    ByteReader it = item(c, size, i);
                    int32_t start = 0, duration = 0, reset = 0;
                    uint32_t pchannel = 0;
                    uint16_t offset = 0, startvalue = 0, endvalue = 0, resetvalue = 0;
                    uint8_t type = 0, shape = 0, cc = 0, flags = 0;
                    if (!it.i32(start) || !it.i32(duration) || !it.i32(reset) || !it.u32(pchannel) ||
                        !it.u16(offset) || !it.u16(startvalue) || !it.u16(endvalue) || !it.u16(resetvalue) ||
                        !it.u8(type) || !it.u8(shape) || !it.u8(cc) || !it.u8(flags))
                        return false;
                    if (pchannel >= uint32_t(channels)) continue;
                    double at = double(start) + int16_t(offset);
                    if (at < 0) continue;
                    rawcurve r;
                    r.tick = at;
                    // A negative duration becomes 0, so a curve's end can't come before its start.
                    r.duration = std::max(0, duration);
                    r.c.channel = uint8_t(pchannel);
                    r.c.startvalue = int16_t(startvalue);
                    r.c.endvalue = int16_t(endvalue);
                    r.c.resetvalue = int16_t(resetvalue);
                    r.c.type = type;
                    r.c.shape = shape;
                    r.c.cc = cc & 0x7F;
                    // The low flag bit says whether the reset time counts. readsegment tests for
                    // reset >= 0, so a reset of 0 ticks, right at the curve's end, differs from
                    // none.
                    r.reset = (flags & 1) ? std::max(0, reset) : -1;
                    r.c.order = order++;
                    if (r.c.type < 3 || r.c.type > 6) continue;
                    rawcurves.push_back(r);
                }
            }
        }
        return true;
    }

    bool tempotrack(const chunk& c) {
        size_t size = 0, count = 0;
        if (!items_of(c, 12, size, count)) return false;
        for (size_t i = 0; i < count; ++i) {
            ByteReader it = item(c, size, i);
            int32_t time = 0;
            double bpm = 0;
            // In items of 16 bytes or more the double is aligned to offset 8, with 4 bytes of
            // padding after the time; in shorter ones it follows at offset 4.
            if (!it.i32(time) || !it.seek(size >= 16 ? 8 : 4) || !it.f64(bpm)) return false;
            // Written as !(bpm > 0) so that NaN fails too. The clamp below keeps the frames a tick
            // finite and above zero: 0.5 becomes 1, 5000 becomes 1000.
            if (!(bpm > 0) || !std::isfinite(bpm)) return false;
            tempos.push_back({std::max(0.0, double(time)), std::clamp(bpm, 1.0, 1000.0)});
        }
        return true;
    }

    // Checks the time signatures but stores nothing, as playback works from ticks alone. A zero in
    // either field still fails the whole segment.
    bool timesigtrack(const chunk& c) {
        size_t size = 0, count = 0;
        if (!items_of(c, 8, size, count)) return false;
        for (size_t i = 0; i < count; ++i) {
            // The beats a measure and the beat's note value.
            ByteReader it = item(c, size, i);
            uint8_t beats = 0, beat = 0;
            if (!it.skip(4) || !it.u8(beats) || !it.u8(beat) || beats == 0 || beat == 0) return false;
        }
        return true;
    }

    // A band's instrument collection: the file it names, in the segment's
    // folder.  A name that leaves the folder, or a file not there, means the
    // General MIDI set.
    int collection(const chunk& ref, int depth) {
        // Returns an index into s.collections, or -1. With resolve off no name is looked up. The
        // first file chunk decides: each path through the loop body after it returns.
        if (!resolve) return -1;
        std::vector<chunk> parts;
        if (depth > maxdepth || !readchunks(ref.data, ref.size, parts)) return -1;
        for (const chunk& c : parts) {
            if (!is(c, "file")) continue;
            // The name is UTF-16; the system's paths are CP932.
            std::string cp;
            ByteReader name(c.data, c.size);
            for (uint16_t unit = 0; name.u16(unit);) {
                char32_t ch = unit;
                if (!ch) break;
                if (ch >= 0xD800 && ch < 0xDC00) {
                    // Looks ahead on a copy, so a high surrogate without its partner doesn't
                    // swallow the next unit. A pair is joined: D83D DE00 gives 0x10000 + (0x3D <<
                    // 10) + 0x200 = 0x1F600.
                    ByteReader ahead = name;
                    uint16_t lo = 0;
                    if (ahead.u16(lo) && lo >= 0xDC00 && lo < 0xE000) {
                        ch = 0x10000 + ((ch - 0xD800) << 10) + (lo - 0xDC00);
                        name = ahead;
                    }
                }
                std::string one = cp932encode(ch);
                // One character with no CP932 form gives up the whole name; dropping it could name
                // a different file.
                if (one.empty()) return -1;
                cp += one;
            }
            if (cp.empty()) return -1;
            std::replace(cp.begin(), cp.end(), '/', '\\');
            // Slashes were made backslashes first, so these tests and the walk below see one
            // separator. A leading backslash or a drive letter would ignore the folder.
            if (cp[0] == '\\' || (cp.size() > 1 && cp[1] == ':')) return -1;
            // Walks the name part by part: "a\..\b" gives "a", ".." and "b" and is refused, while
            // "..a" is an ordinary name. at may equal the size after a closing backslash; that is
            // still a valid place to compare from.
            for (size_t at = 0; at <= cp.size();) {
                size_t cut = cp.find('\\', at);
                if (cut == std::string::npos) cut = cp.size();
                if (cp.compare(at, cut - at, "..") == 0 && cut - at == 2) return -1;
                at = cut + 1;
            }
            std::string path = folder.empty() ? cp : folder + "\\" + cp;
            // The synth opens the file itself: it gets the real path of a
            // file the named-file rules let be read, or none.
            std::string host = namedrealpath(path);
            if (host.empty()) return -1;
            // Instruments that name the same file share one entry, so an index stays good as the
            // list grows.
            for (size_t i = 0; i < s.collections.size(); ++i)
                if (s.collections[i] == host) return int(i);
            s.collections.push_back(host);
            return int(s.collections.size() - 1);
        }
        return -1;
    }

    // Turns each instrument of a band into an entry in s.instruments and an item at the band's
    // tick. An unreadable collection just yields -1, but a malformed instrument fails the segment.
    bool band(const chunk& dmbd, double tick, int depth) {
        std::vector<chunk> parts;
        if (depth > maxdepth || !readchunks(dmbd.data, dmbd.size, parts)) return false;
        for (const chunk& list : parts) {
            if (!isform(list, "LIST", "lbil")) continue;
            std::vector<chunk> instruments;
            if (!readchunks(list.data, list.size, instruments)) return false;
            for (const chunk& lbin : instruments) {
                if (!isform(lbin, "LIST", "lbin")) continue;
                std::vector<chunk> fields;
                if (depth + 2 > maxdepth || !readchunks(lbin.data, lbin.size, fields)) return false;
                // Points into fields, which must not change while it is in use. The chunks of an
                // instrument may come in any order, so they are all looked at before anything is
                // built.
                const chunk* bins = nullptr;
                int coll = -1;
                for (const chunk& f : fields) {
                    if (is(f, "bins")) bins = &f;
                    else if (isform(f, "LIST", "DMRF")) coll = collection(f, depth + 3);
                }
                if (!bins) continue;
                if (bins->size < 40) return false;
                ByteReader it(bins->data, bins->size);
                uint32_t patch = 0, pchannel = 0, flags = 0;
                uint8_t pan = 0, volume = 0;
                uint16_t transpose = 0;
                // The patch is at offset 0; the channel and flags are at 24 and 28, then pan,
                // volume and transpose up to 36.
                if (!it.u32(patch) || !it.seek(24) || !it.u32(pchannel) || !it.u32(flags) || !it.u8(pan) ||
                    !it.u8(volume) || !it.u16(transpose))
                    return false;
                if (pchannel >= uint32_t(channels)) continue;
                bandinstrument ins;
                ins.haspatch = (flags & 0x1) != 0;
                // The patch packs several values: 0x80010205 is program 5, bank low 2, bank high
                // 1, and the top bit marks drums. The bank counts only with flag 0x2. Pan, volume
                // and transpose are stored regardless, each with a has field that says whether it
                // applies.
                ins.program = patch & 0x7F;
                if (flags & 0x2) {
                    ins.lsb = (patch >> 8) & 0x7F;
                    ins.msb = (patch >> 16) & 0x7F;
                }
                ins.drums = (patch & 0x80000000u) != 0;
                ins.haspan = (flags & 0x20) != 0;
                ins.pan = pan & 0x7F;
                ins.hasvolume = (flags & 0x40) != 0;
                ins.volume = volume & 0x7F;
                ins.hastranspose = (flags & 0x80) != 0;
                ins.transpose = std::clamp<int16_t>(int16_t(transpose), -127, 127);
                ins.collection = coll;
                s.instruments.push_back(ins);
                rawitem r;
                r.tick = tick;
                r.duration = 0;
                r.e.what = event::band;
                r.e.channel = uint8_t(pchannel);
                // The event refers to its instrument by index, so the instrument has to be pushed
                // first.
                r.e.index = uint32_t(s.instruments.size() - 1);
                r.e.order = order++;
                items.push_back(r);
            }
        }
        return true;
    }

    bool bandtrack(const chunk& dmbt, int depth) {
        std::vector<chunk> parts;
        if (depth > maxdepth || !readchunks(dmbt.data, dmbt.size, parts)) return false;
        for (const chunk& lbdl : parts) {
            if (!isform(lbdl, "LIST", "lbdl")) continue;
            std::vector<chunk> bands;
            if (!readchunks(lbdl.data, lbdl.size, bands)) return false;
            for (const chunk& lbnd : bands) {
                if (!isform(lbnd, "LIST", "lbnd")) continue;
                std::vector<chunk> fields;
                if (depth + 2 > maxdepth || !readchunks(lbnd.data, lbnd.size, fields)) return false;
                double tick = 0;
                // The headers are read in a pass of their own, because the time must be known
                // before any band is converted, wherever the header stands. A bdih chunk has the
                // time first, a bd2h chunk after 4 bytes. If several are there, the last readable
                // one counts.
                for (const chunk& f : fields) {
                    ByteReader h(f.data, f.size);
                    int32_t at = 0;
                    if (is(f, "bdih") && h.i32(at)) tick = at;
                    else if (is(f, "bd2h") && h.skip(4) && h.i32(at)) tick = at;
                }
                tick = std::max(0.0, tick);
                for (const chunk& f : fields)
                    if (isform(f, "RIFF", "DMBD") && !band(f, tick, depth + 3)) return false;
            }
        }
        return true;
    }

    // Hands each chunk to the method for its kind. A false from any of them travels up to
    // readsegment and fails the whole file.
    bool track(const chunk& dmtk, int depth) {
        std::vector<chunk> parts;
        if (depth > maxdepth || !readchunks(dmtk.data, dmtk.size, parts)) return false;
        for (const chunk& c : parts) {
            if (!c.islist && is(c, "seqt")) {
                if (!sequencetrack(c)) return false;
            } else if (!c.islist && is(c, "tetr")) {
                if (!tempotrack(c)) return false;
            } else if (!c.islist && is(c, "tims")) {
                if (!timesigtrack(c)) return false;
            } else if (isform(c, "RIFF", "DMBT")) {
                if (!bandtrack(c, depth + 1)) return false;
            }
            // Style, chord, command and other tracks are not played.
        }
        return true;
    }
};

}  // namespace

musicresult readsegment(std::span<const uint8_t> bytes, const std::string& folder, sequence& out, bool resolve) {
    // Three stages in a fixed order: the header, then all tracks in ticks, then the tempo map and
    // the conversion to frames. Tempos may come in any track, so no tick can be converted before
    // all tracks are read.
    out = sequence{};
    std::vector<chunk> top;
    if (!readchunks(bytes.data(), bytes.size(), top) || top.empty() || !isform(top[0], "RIFF", "DMSG"))
        return musicresult::invalidfile;
    std::vector<chunk> parts;
    if (!readchunks(top[0].data, top[0].size, parts)) return musicresult::invalidfile;
    segreader r(out, resolve, folder);
    // Points into parts, which must stay unchanged until the header has been read. If there are
    // several, the last counts.
    const chunk* header = nullptr;
    for (const chunk& c : parts)
        if (!c.islist && is(c, "segh")) header = &c;
    if (!header || header->size < 24) return musicresult::invalidfile;
    ByteReader h(header->data, header->size);
    uint32_t repeats = 0;
    int32_t length = 0, playstart = 0, loopstart = 0, loopend = 0;
    if (!h.u32(repeats) || !h.i32(length) || !h.i32(playstart) || !h.i32(loopstart) || !h.i32(loopend))
        return musicresult::invalidfile;
    if (length < 0) return musicresult::invalidfile;
    double reflength = -1;
    uint32_t rtlo = 0, rthi = 0, flags = 0;
    // The newer, longer header: after skipping 4 bytes come the two halves of the time and the
    // flags, whose low bit says the time is valid. If not, reflength stays -1 and the length in
    // ticks is used.
    if (header->size >= 40 && h.skip(4) && h.u32(rtlo) && h.u32(rthi) && h.u32(flags) && (flags & 1)) {
        // The length in reference time (100 ns units).
        int64_t rt = int64_t(uint64_t(rtlo) | uint64_t(rthi) << 32);
        if (rt < 0) return musicresult::invalidfile;
        // 10,000,000 units are one second, which gives audiorate frames.
        reflength = double(rt) * audiorate / 1e7;
    }
    for (const chunk& c : parts) {
        if (!isform(c, "LIST", "trkl")) continue;
        std::vector<chunk> tracks;
        if (!readchunks(c.data, c.size, tracks)) return musicresult::invalidfile;
        for (const chunk& t : tracks)
            if (isform(t, "RIFF", "DMTK") && !r.track(t, 3)) return musicresult::invalidfile;
    }
    // The tempo map: 120 quarter notes a minute until the first tempo.
    std::stable_sort(r.tempos.begin(), r.tempos.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // Frames a tick: at 120 a minute a tick lasts 60 / (120 * 768) = 1/1536 s.
    auto fpt = [](double bpm) { return audiorate * 60.0 / (bpm * ppq); };
    r.map.steps.push_back({0, fpt(120)});
    for (auto& [tick, bpm] : r.tempos) {
        if (tick == r.map.steps.back().tick) r.map.steps.back().framespertick = fpt(bpm);
        else r.map.steps.push_back({tick, fpt(bpm)});
    }
    for (segreader::rawitem& i : r.items) {
        i.e.frame = r.map.frameat(i.tick);
        // The end is mapped by itself and the start taken away, so a tempo change inside a note
        // counts. A note of 768 ticks from 0, at 120 until tick 384 and 60 after, lasts 0.25 + 0.5
        // = 0.75 s.
        if (i.e.what == event::note) i.e.duration = r.map.frameat(i.tick + i.duration) - i.e.frame;
        out.events.push_back(i.e);
    }
    for (segreader::rawcurve& i : r.rawcurves) {
        i.c.start = r.map.frameat(i.tick);
        i.c.duration = r.map.frameat(i.tick + i.duration) - i.c.start;
        if (i.reset >= 0) i.c.resetafter = r.map.frameat(i.tick + i.duration + i.reset) - i.c.start - i.c.duration;
        out.curves.push_back(i.c);
    }
    out.length = reflength >= 0 ? reflength : r.map.frameat(length);
    out.playstart = r.map.frameat(std::max(0, playstart));
    out.repeats = repeats;
    out.loopstart = r.map.frameat(std::max(0, loopstart));
    // A loop end of 0 means the end of the segment. Other values are mapped as they are; if the
    // result is negative or past the length, finish turns the repeats off.
    out.loopend = loopend == 0 ? out.length : r.map.frameat(loopend);
    finish(out);
    return musicresult::ok;
}

// The form sits after the id and the 4-byte size, hence 12 bytes. Anything else gives an empty
// string, which matches no form in readmusic.
std::string riffform(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12 || !isid(bytes.data(), "RIFF")) return {};
    return std::string(reinterpret_cast<const char*>(bytes.data()) + 8, 4);
}

// Chooses the reader by the first bytes, not by a file name. A known kind with bad contents is
// invalidfile; an unknown kind, too few bytes included, is formatnotsupported. folder and resolve
// matter to segments alone.
musicresult readmusic(std::span<const uint8_t> bytes, const std::string& folder, sequence& out, bool resolve) {
    if (bytes.size() >= 4 && isid(bytes.data(), "MThd")) return readsmf(bytes, out);
    std::string form = riffform(bytes);
    if (form == "RMID") {
        std::vector<chunk> top, parts;
        if (!readchunks(bytes.data(), bytes.size(), top) || top.empty() ||
            !readchunks(top[0].data, top[0].size, parts))
            return musicresult::invalidfile;
        // An RMID file wraps a whole Standard MIDI File in its data chunk; the first one found is
        // read and the other chunks are ignored.
        for (const chunk& c : parts)
            if (!c.islist && is(c, "data")) return readsmf(std::span<const uint8_t>(c.data, c.size), out);
        return musicresult::invalidfile;
    }
    if (form == "DMSG") return readsegment(bytes, folder, out, resolve);
    return musicresult::formatnotsupported;
}

}  // namespace plat::music
