// Text conversion between the system's code page 932 (Shift-JIS) strings and
// the UTF-8 that the host services (file system, SDL, FreeType, stderr) use.
// Conversion never fails: undecodable input becomes a replacement character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/api.h"

namespace plat {

// Lead byte of a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
constexpr bool iscp932lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Possible trail byte of a double-byte character (0x40-0x7E, 0x80-0xFC).
constexpr bool iscp932trail(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Bytes taken by the character at pos: 2 for a lead byte followed by a trail
// byte, otherwise 1 (also for a lead byte at the end of the string); 0 at or
// past the end.
PLAT_API size_t cp932charlen(std::string_view s, size_t pos);

// CP932 -> UTF-8.  A byte or pair that does not decode becomes U+FFFD.
PLAT_API std::string cp932toutf8(std::string_view s);
// CP932 -> code points, one per character, U+FFFD for what does not decode.
PLAT_API std::u32string cp932decode(std::string_view s);
// One character at pos: its code point (U+FFFD when it does not decode);
// *len receives the bytes it takes (0 at the end).
PLAT_API char32_t cp932at(std::string_view s, size_t pos, size_t* len);

// UTF-8 -> CP932.  A character without a CP932 form becomes '?', and so
// does every byte of a malformed sequence.  Returns 1 when everything converted exactly, else 0 (the
// output is complete either way).
PLAT_API int utf8tocp932(std::string_view s, std::string& out);
PLAT_API std::string utf8tocp932(std::string_view s);
// One code point -> CP932 bytes; empty when it has no CP932 form.
PLAT_API std::string cp932encode(char32_t c);

// ASCII letters lower-cased, double-byte characters (and their trail bytes,
// which may lie in 'A'-'Z') left alone.
PLAT_API std::string cp932lower(std::string_view s);
// Byte comparison with ASCII letters folded, aware of double-byte characters.
PLAT_API bool cp932iequal(std::string_view a, std::string_view b);

}  // namespace plat
