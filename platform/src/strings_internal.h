// Helpers shared by the platform's own sources (not exported).
#pragma once
#include <string>
#include <string_view>

namespace plat {

// One UTF-8 character at pos: its code point, or char32_t(-1) for a
// malformed sequence (then *len is 1).
char32_t utf8at(std::string_view s, size_t pos, size_t* len);
std::string codepointtoutf8(char32_t c);

// ASCII letters lower-cased (UTF-8 or CP932 bytes at or above 0x80 are
// left alone; in UTF-8 every byte of a multi-byte character is >= 0x80).
inline std::string asciilower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

}  // namespace plat
