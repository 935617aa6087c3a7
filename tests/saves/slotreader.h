// The tests' own reader of slot-file bytes: little-endian fields taken one
// after another, failing the test (not crashing) when a field runs past the
// end.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class slotcursor {
public:
    explicit slotcursor(const std::vector<uint8_t>& b) : b_(b) {}
    size_t at() const { return at_; }
    bool atend() const { return at_ == b_.size(); }
    uint64_t take(int n) {
        if (at_ + n > b_.size()) {
            ADD_FAILURE() << "read past the end at " << at_;
            at_ = b_.size();
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t(b_[at_ + i]) << (8 * i);
        at_ += n;
        return v;
    }
    uint8_t u8() { return static_cast<uint8_t>(take(1)); }
    uint16_t u16() { return static_cast<uint16_t>(take(2)); }
    uint32_t u32() { return static_cast<uint32_t>(take(4)); }
    int32_t i32() { return static_cast<int32_t>(take(4)); }
    float f32() {
        uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    std::vector<uint8_t> bytes(size_t n) {
        if (at_ + n > b_.size()) {
            ADD_FAILURE() << "read past the end at " << at_;
            at_ = b_.size();
            return {};
        }
        std::vector<uint8_t> out(b_.begin() + at_, b_.begin() + at_ + n);
        at_ += n;
        return out;
    }

private:
    const std::vector<uint8_t>& b_;
    size_t at_ = 0;
};

// A variable position: 16-bit frame index, 32-bit variable index.
#define EXPECT_POSITION(c, frame, var)     \
    do {                                   \
        EXPECT_EQ((c).u16(), (frame));     \
        EXPECT_EQ((c).i32(), (var));       \
    } while (0)

inline int32_t floatbits(float f) {
    int32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
