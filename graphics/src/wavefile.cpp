// The wave reader: a RIFF "WAVE" file in memory, checked field by field and
// converted to the mix format (44100 Hz, 16-bit, stereo).
//
// The layout is read as wave files have always been taken here: the first
// sub-chunk of the form is the format, whatever its name, and 18 bytes are
// read from its start (so a 16-byte format chunk lends the first 2 bytes
// after it as its extra-size field); the "data" chunk is searched for after
// it.  Every size is checked against the bytes really there before anything
// is made from it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "jz3/sound.h"
#include "platform/bytes.h"

namespace {

constexpr uint32_t minrate = 4000;
constexpr uint32_t maxrate = 192000;
// The longest sound converted: 20 minutes of mix frames.
constexpr uint64_t maxframes = uint64_t(20) * 60 * plat::audiorate;

// A chunk's four-character name.
bool isid(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The data chunk's frames as 16-bit values of two channels (a mono frame
// gives its one sample to both), read through the bounded reader a block at
// a time as the conversion moves forward through them.
class sourceframes {
public:
    sourceframes(const plat::ByteReader& data, const jz3WaveFormat& f, size_t count)
        : data(data), f(f), count(count) {}

    // Frame i's two channels; valid until the next call.
    const int32_t* frame(size_t i) {
        if (i < first || i - first >= filled) load(i);
        return &values[(i - first) * 2];
    }

private:
    static constexpr size_t blockframes = 1024;

    // Frames from i on, as many as the block holds (out of line: frame()
    // is the per-sample path).
    [[gnu::noinline]] void load(size_t i) {
        first = i;
        filled = std::min(blockframes, count - i);
        const size_t n = filled * f.channels;
        plat::ByteReader in = data.sub(i * f.blockalign, filled * f.blockalign);
        // The block lies inside the data chunk, so the reads succeed.
        const size_t last = f.channels - 1u;
        if (f.bitspersample == 8) {
            in.bytes(bytes, n);
            for (size_t k = 0; k < filled; ++k) {
                values[k * 2] = (int32_t(bytes[k * f.channels]) - 128) * 256;
                values[k * 2 + 1] = (int32_t(bytes[k * f.channels + last]) - 128) * 256;
            }
        } else {
            in.u16s(words, n);
            for (size_t k = 0; k < filled; ++k) {
                values[k * 2] = int16_t(words[k * f.channels]);
                values[k * 2 + 1] = int16_t(words[k * f.channels + last]);
            }
        }
    }

    plat::ByteReader data;
    const jz3WaveFormat& f;
    size_t count;
    size_t first = 0, filled = 0;
    // The block as stored (8-bit or 16-bit samples), then as frames.
    uint8_t bytes[blockframes * 2] = {};
    uint16_t words[blockframes * 2] = {};
    int32_t values[blockframes * 2] = {};
};

}  // namespace

int jz3readwave(std::span<const uint8_t> file, jz3WaveFormat& format, std::vector<int16_t>& frames) {
    frames.clear();
    format = jz3WaveFormat{};
    const uint8_t* b = file.data();
    const size_t n = file.size();
    plat::ByteReader in(file);
    uint32_t riffsize = 0;
    if (n < 12 || !isid(b, "RIFF") || !isid(b + 8, "WAVE") || !in.skip(4) || !in.u32(riffsize)) return 0;
    // The form's extent; a RIFF size past the file ends at the file.
    const size_t formend = size_t(std::min<uint64_t>(uint64_t(8) + riffsize, n));
    // The first sub-chunk is the format.
    const size_t at = 12;
    if (at + 8 > formend) return 0;
    uint32_t fmtsize = 0;
    const size_t fmtdata = at + 8;
    if (!in.seek(at + 4) || !in.u32(fmtsize) || !in.has(18)) return 0;
    in.u16(format.formattag);
    in.u16(format.channels);
    in.u32(format.samplespersec);
    in.u32(format.avgbytespersec);
    in.u16(format.blockalign);
    in.u16(format.bitspersample);
    in.u16(format.extrasize);
    if (format.formattag != 1) return 0;
    // Out of the format chunk (padded to an even size), then on to "data".
    uint64_t next = uint64_t(fmtdata) + fmtsize + (fmtsize & 1);
    plat::ByteReader data = in.sub(0, 0);
    bool found = false;
    uint64_t datasize = 0;
    while (next + 8 <= formend) {
        const size_t c = size_t(next);
        uint32_t size = 0;
        in.sub(c + 4, 4).u32(size);
        if (isid(b + c, "data")) {
            // A size past the rest of the file is a short read.
            data = in.sub(c + 8, size);
            if (!data.ok()) return 0;
            found = true;
            datasize = size;
            break;
        }
        next = uint64_t(c) + 8 + size + (size & 1);
    }
    if (!found) return 0;
    const jz3WaveFormat& f = format;
    if (f.channels < 1 || f.channels > 2) return 0;
    if (f.bitspersample != 8 && f.bitspersample != 16) return 0;
    if (f.blockalign != f.channels * (f.bitspersample / 8)) return 0;
    if (f.samplespersec < minrate || f.samplespersec > maxrate) return 0;
    if (datasize == 0 || datasize % f.blockalign != 0) return 0;
    const uint64_t count = datasize / f.blockalign;
    // Output frame j sits at source position j * rate / 44100; frames
    // until that position passes the last source frame.
    const uint64_t rate = f.samplespersec;
    const uint64_t out = (count * plat::audiorate + rate - 1) / rate;
    if (out > maxframes) return 0;
    frames.resize(size_t(out) * 2);
    sourceframes source(data, f, size_t(count));
    if (rate == uint64_t(plat::audiorate)) {
        // The mix rate: every frame as it is, widened; 16-bit stereo is
        // already the mix format and is read whole.
        if (f.channels == 2 && f.bitspersample == 16) {
            // int16_t and uint16_t share their representation.
            data.sub(0, size_t(count) * 4).u16s(reinterpret_cast<uint16_t*>(frames.data()), size_t(count) * 2);
            return 1;
        }
        for (size_t j = 0; j < size_t(count); ++j) {
            const int32_t* p = source.frame(j);
            frames[j * 2] = int16_t(p[0]);
            frames[j * 2 + 1] = int16_t(p[1]);
        }
        return 1;
    }
    // Stepping through the source: frame i, frac / 44100 of the way on.
    size_t i = 0;
    int64_t frac = 0;
    for (uint64_t j = 0; j < out; ++j) {
        const size_t i1 = std::min<size_t>(i + 1, size_t(count) - 1);
        const int32_t* p = source.frame(i);
        const int32_t s0s[2] = {p[0], p[1]};
        int32_t s1s[2] = {0, 0};
        if (frac) {
            p = source.frame(i1);
            s1s[0] = p[0];
            s1s[1] = p[1];
        }
        for (int c = 0; c < 2; ++c) {
            const int32_t s0 = s0s[c];
            int32_t v = s0;
            if (frac) {
                const int32_t s1 = s1s[c];
                // Linear interpolation, truncated toward zero.
                v = s0 + int32_t(int64_t(s1 - s0) * frac / plat::audiorate);
            }
            frames[size_t(j) * 2 + size_t(c)] = int16_t(v);
        }
        frac += int64_t(rate);
        while (frac >= plat::audiorate) {
            frac -= plat::audiorate;
            ++i;
        }
    }
    return 1;
}
