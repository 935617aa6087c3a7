// Conversions that scripts rely on: script numbers are floats, and counts,
// indexes, coordinates and code addresses are taken as integers truncated
// toward zero.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Truncates toward zero and saturates: NaN gives 0, values beyond the int32
// range give its nearest end.  Every float-to-integer conversion of script
// values goes through here, so no input can reach an undefined conversion.
inline int32_t ftoi(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The same for an unsigned 32-bit result (byte offsets): NaN and negative
// values give 0, values beyond the range give 0xFFFFFFFF.
inline uint32_t ftou(double v) {
    if (std::isnan(v) || v <= 0.0) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}
