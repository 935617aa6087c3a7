// Little-endian records in files and buffers, read and written field by
// field.  This is the one bounded reader of the system: every loader reads
// its fixed-width fields through it.  The reader never reads past the end it
// was given: a field that does not fit fails and leaves the reader failed, so
// a loader can read a whole record and check once.  Formats that address
// their fields by offset (headers, directories) move with seek or open a
// window of their own with sub.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace plat {

class ByteReader {
public:
    ByteReader(const uint8_t* begin, const uint8_t* end) : start(begin), p(begin), end(end) {
        if (!p || !end || end < p) this->end = p = start = nullptr;
    }
    ByteReader(const uint8_t* begin, size_t size) : ByteReader(begin, begin ? begin + size : nullptr) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    const uint8_t* pos() const { return p; }
    const uint8_t* limit() const { return end; }
    size_t left() const { return static_cast<size_t>(end - p); }
    // Bytes read or skipped since the start.
    size_t offset() const { return static_cast<size_t>(p - start); }
    // Whether n more bytes are there (a check only: nothing is read).
    bool has(size_t n) const { return good && left() >= n; }
    bool ok() const { return good; }

    // Moves to offset from the start; an offset beyond the end fails.
    bool seek(size_t offset) {
        if (!good || offset > static_cast<size_t>(end - start)) return fail();
        p = start + offset;
        return true;
    }
    // A reader over the n bytes at offset from the start: a failed reader
    // when they are not all there.  This reader does not move.
    ByteReader sub(size_t offset, size_t n) const {
        const size_t size = static_cast<size_t>(end - start);
        if (!good || offset > size || size - offset < n) return ByteReader();
        return ByteReader(start + offset, n);
    }

    bool bytes(void* out, size_t n) {
        if (!good || left() < n) return fail();
        if (n) std::memcpy(out, p, n);
        p += n;
        return true;
    }
    bool skip(size_t n) {
        if (!good || left() < n) return fail();
        p += n;
        return true;
    }
    bool u8(uint8_t& v) { return bytes(&v, 1); }
    bool u16(uint16_t& v) {
        uint8_t b[2];
        if (!bytes(b, 2)) return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(uint32_t& v) {
        uint8_t b[4];
        if (!bytes(b, 4)) return false;
        v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return true;
    }
    // n 16-bit fields in a row (sample data): all of them or none.
    bool u16s(uint16_t* out, size_t n) {
        if (!good || left() / 2 < n) return fail();
        if constexpr (std::endian::native == std::endian::little) {
            if (n) std::memcpy(out, p, 2 * n);
        } else {
            for (size_t k = 0; k < n; ++k) out[k] = static_cast<uint16_t>(p[2 * k] | (p[2 * k + 1] << 8));
        }
        p += 2 * n;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool f32(float& v) {
        uint32_t u;
        if (!u32(u)) return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool f64(double& v) {
        uint32_t lo, hi;
        if (!u32(lo) || !u32(hi)) return false;
        uint64_t u = (uint64_t(hi) << 32) | lo;
        std::memcpy(&v, &u, 8);
        return true;
    }
    // n bytes as a string (no terminator in the data).
    bool text(std::string& out, size_t n) {
        if (!good || left() < n) return fail();
        out.assign(reinterpret_cast<const char*>(p), n);
        p += n;
        return true;
    }

private:
    ByteReader() : start(nullptr), p(nullptr), end(nullptr), good(false) {}
    bool fail() {
        good = false;
        return false;
    }
    const uint8_t* start;
    const uint8_t* p;
    const uint8_t* end;
    bool good = true;
};

// Appends little-endian fields to a byte string (records are built whole and
// then written with one checked write).
inline void putu8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
inline void putu16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
inline void putu32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
inline void puti32(std::string& out, int32_t v) { putu32(out, static_cast<uint32_t>(v)); }
inline void putf32(std::string& out, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    putu32(out, u);
}
inline void putf64(std::string& out, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    putu32(out, static_cast<uint32_t>(u));
    putu32(out, static_cast<uint32_t>(u >> 32));
}

}  // namespace plat
