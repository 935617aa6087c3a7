// CP932 <-> UTF-8.  The tables come from glibc's "CP932" converter once, at
// first use; afterwards conversion is table lookups, so it is thread-safe and
// every input byte sequence has a defined result.
#include "platform/strings.h"

#include <iconv.h>

#include <array>
#include <mutex>
#include <unordered_map>

#include "strings_internal.h"

namespace plat {
namespace {

// Given for a byte or pair with no table entry. It has to differ from 0, which cp932at returns for
// a NUL byte and for a position past the end.
constexpr char32_t replacement = 0xFFFD;

// In single, 0 means undefined, and lead bytes stay 0 too. NUL also maps to 0, so a reader must
// test for the NUL byte before it takes 0 as undefined.
struct tables {
    std::array<char32_t, 256> single{};
    // Double-byte characters, indexed by (lead << 8 | trail); 0 = undefined.
    std::unordered_map<uint16_t, char32_t> pairs;
    // Code point -> CP932 bytes (1 or 2), as glibc's encoder prefers them.
    std::unordered_map<char32_t, uint16_t> encode;
};

// Decodes one CP932 byte sequence of 1 or 2 bytes through iconv; 0 when it
// does not decode to exactly one character.
char32_t iconvdecode(iconv_t cd, const unsigned char* in, size_t n) {
    char inbuf[2] = {char(in[0]), n > 1 ? char(in[1]) : '\0'};
    char32_t out[4] = {};
    char* ip = inbuf;
    char* op = reinterpret_cast<char*>(out);
    size_t il = n, ol = sizeof out;
    // The call without buffers puts the converter back in its initial state, so a sequence that
    // failed earlier cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) return 0;
    // UTF-32LE output has no byte order mark, so exactly four bytes written means exactly one
    // character.
    if (sizeof out - ol != sizeof(char32_t)) return 0;
    return out[0];
}

// Fills the tables under call_once on the first call from any thread. Nothing writes to them
// afterwards, so callers read the returned reference without a lock.
const tables& gettables() {
    static tables t;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 128; i++) t.single[i] = char32_t(i);
        iconv_t dec = iconv_open("UTF-32LE", "CP932");
        iconv_t enc = iconv_open("CP932", "UTF-32LE");
        // On this path pairs stays empty, so every double-byte character decodes to the
        // replacement. The katakana map by a fixed offset: B1 is 10 hex past A1 and becomes
        // U+FF71.
        if (dec == iconv_t(-1) || enc == iconv_t(-1)) {
            // Without the converter only ASCII and half-width katakana are known.
            for (int i = 0xA1; i <= 0xDF; i++) t.single[i] = char32_t(0xFF61 + i - 0xA1);
            for (int i = 0x80; i < 256; i++)
                if (!t.single[i]) t.single[i] = 0;
            for (int i = 1; i < 256; i++)
                if (t.single[i]) t.encode.emplace(t.single[i], uint16_t(i));
            return;
        }
        for (int i = 0x80; i < 256; i++) {
            // A lead byte is no character by itself. Its entry stays 0, so a lead without a valid
            // trail decodes to the replacement.
            if (iscp932lead(uint8_t(i))) continue;
            unsigned char b = uint8_t(i);
            t.single[i] = iconvdecode(dec, &b, 1);
        }
        for (int lead = 0x81; lead <= 0xFC; lead++) {
            if (!iscp932lead(uint8_t(lead))) continue;
            for (int trail = 0x40; trail <= 0xFC; trail++) {
                if (!iscp932trail(uint8_t(trail))) continue;
                unsigned char b[2] = {uint8_t(lead), uint8_t(trail)};
                char32_t c = iconvdecode(dec, b, 2);
                if (c) t.pairs.emplace(uint16_t(lead << 8 | trail), c);
            }
        }
        // The encoder's own choice for every code point that decodes (several
        // codes can decode to one code point; the encoder picks one of them).
        auto addencode = [&](char32_t c) {
            // The encoder's answer depends on the code point alone, so a second code that decodes
            // to the same one need not be asked about.
            if (t.encode.count(c)) return;
            char32_t in[1] = {c};
            char out[4];
            char* ip = reinterpret_cast<char*>(in);
            char* op = out;
            size_t il = sizeof in, ol = sizeof out;
            iconv(enc, nullptr, nullptr, nullptr, nullptr);
            if (iconv(enc, &ip, &il, &op, &ol) == size_t(-1) || il != 0) return;
            size_t n = sizeof out - ol;
            if (n == 1) t.encode.emplace(c, uint8_t(out[0]));
            else if (n == 2) t.encode.emplace(c, uint16_t(uint8_t(out[0]) << 8 | uint8_t(out[1])));
        };
        for (int i = 1; i < 256; i++)
            if (t.single[i]) addencode(t.single[i]);
        for (auto& [code, c] : t.pairs) addencode(c);
        iconv_close(dec);
        iconv_close(enc);
    });
    return t;
}

// Picks the length by the size of c: U+3042 falls in the three-byte range and is written as E3 81
// 82. The caller must pass a valid code point, since surrogates and values above 10FFFF are not
// checked for here.
void appendutf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Returns 0 only at or past the end. A lead byte without a valid trail counts as one byte, so
// loops that step by the result always advance. pos must be at the start of a character, because a
// trail byte can have the value of an ASCII letter or of a lead.
size_t cp932charlen(std::string_view s, size_t pos) {
    if (pos >= s.size()) return 0;
    if (iscp932lead(uint8_t(s[pos])) && pos + 1 < s.size() && iscp932trail(uint8_t(s[pos + 1]))) return 2;
    return 1;
}

char32_t cp932at(std::string_view s, size_t pos, size_t* len) {
    size_t n = cp932charlen(s, pos);
    if (len) *len = n;
    if (n == 0) return 0;
    const tables& t = gettables();
    uint8_t b = uint8_t(s[pos]);
    if (n == 1) {
        if (b == 0) return 0;
        char32_t c = t.single[b];
        return c ? c : replacement;
    }
    // The key is built as in gettables: bytes 82 A0 are looked up as 82A0.
    auto it = t.pairs.find(uint16_t(b << 8 | uint8_t(s[pos + 1])));
    return it == t.pairs.end() ? replacement : it->second;
}

std::u32string cp932decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t pos = 0, n = 0; pos < s.size(); pos += n) out += cp932at(s, pos, &n);
    return out;
}

std::string cp932toutf8(std::string_view s) {
    std::string out;
    // Sized for two-byte characters that become three bytes. Half-width katakana grow from one
    // byte to three, so the string may still have to reallocate.
    out.reserve(s.size() * 3 / 2);
    for (size_t pos = 0, n = 0; pos < s.size(); pos += n) appendutf8(out, cp932at(s, pos, &n));
    return out;
}

std::string codepointtoutf8(char32_t c) {
    std::string out;
    appendutf8(out, c);
    return out;
}

// pos must be less than s.size() and len must not be null, as both are used before any check. On
// failure *len stays 1, so the caller resumes at the very next byte.
char32_t utf8at(std::string_view s, size_t pos, size_t* len) {
    auto byte = [&](size_t i) { return uint8_t(s[i]); };
    uint8_t b = byte(pos);
    *len = 1;
    if (b < 0x80) return b;
    size_t need;
    char32_t c, min;
    // min is the smallest code point that needs this length. It exposes overlong forms: C0 80
    // gives 0, which is below 80 hex, and is rejected.
    if ((b & 0xE0) == 0xC0) need = 1, c = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) need = 2, c = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) need = 3, c = b & 0x07, min = 0x10000;
    else return char32_t(-1);
    if (pos + need >= s.size()) return char32_t(-1);
    for (size_t i = 1; i <= need; i++) {
        uint8_t t = byte(pos + i);
        if ((t & 0xC0) != 0x80) return char32_t(-1);
        c = c << 6 | (t & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return char32_t(-1);
    *len = need + 1;
    return c;
}

namespace {

// Code points that no CP932 code decodes to may still have an encoding of
// their own (U+301C WAVE DASH is written as 81 60, for one); those are asked
// of the converter once each.  0 = no encoding.
uint16_t encodeoneway(char32_t c) {
    static std::mutex m;
    static std::unordered_map<char32_t, uint16_t> cache;
    static iconv_t enc = iconv_open("CP932", "UTF-32LE");
    // Guards both the cache and the converter, whose state every call changes.
    std::lock_guard<std::mutex> g(m);
    auto it = cache.find(c);
    if (it != cache.end()) return it->second;
    uint16_t code = 0;
    if (enc != iconv_t(-1) && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
        char32_t in[1] = {c};
        char out[4];
        char* ip = reinterpret_cast<char*>(in);
        char* op = out;
        size_t il = sizeof in, ol = sizeof out;
        iconv(enc, nullptr, nullptr, nullptr, nullptr);
        if (iconv(enc, &ip, &il, &op, &ol) != size_t(-1) && il == 0) {
            size_t n = sizeof out - ol;
            if (n == 1 && out[0] != 0) code = uint8_t(out[0]);
            else if (n == 2) code = uint16_t(uint8_t(out[0]) << 8 | uint8_t(out[1]));
        }
    }
    // Failures are stored as 0 as well, so a character without an encoding reaches the converter
    // only once.
    cache.emplace(c, code);
    return code;
}

}  // namespace

// An empty result means that c has no encoding. NUL takes the ASCII path and gives a string of one
// zero byte, so the two cannot be confused.
std::string cp932encode(char32_t c) {
    if (c < 0x80) return std::string(1, char(c));
    const tables& t = gettables();
    auto it = t.encode.find(c);
    uint16_t code = it != t.encode.end() ? it->second : encodeoneway(c);
    if (code == 0) return {};
    if (code < 0x100) return std::string(1, char(code));
    return std::string{char(code >> 8), char(code & 0xFF)};
}

// Returns 1 when every character was converted and 0 when at least one became '?'. Malformed input
// advances a byte at a time, so a truncated E3 81 at the end gives two '?'. s must not view out,
// which is cleared before s is read.
int utf8tocp932(std::string_view s, std::string& out) {
    out.clear();
    out.reserve(s.size());
    int exact = 1;
    for (size_t pos = 0; pos < s.size();) {
        size_t n;
        char32_t c = utf8at(s, pos, &n);
        pos += n;
        std::string b = c == char32_t(-1) ? std::string() : cp932encode(c);
        if (b.empty()) {
            out += '?';
            exact = 0;
        } else {
            out += b;
        }
    }
    return exact;
}

std::string utf8tocp932(std::string_view s) {
    std::string out;
    utf8tocp932(s, out);
    return out;
}

std::string cp932lower(std::string_view s) {
    std::string out(s);
    for (size_t pos = 0, n = 0; pos < out.size(); pos += n) {
        n = cp932charlen(out, pos);
        // Only single-byte characters are changed. The trail byte in 83 41 has the value of 'A',
        // and lowering it would turn the pair into another character.
        if (n == 1 && out[pos] >= 'A' && out[pos] <= 'Z') out[pos] = char(out[pos] + 32);
    }
    return out;
}

bool cp932iequal(std::string_view a, std::string_view b) {
    // Lowering never changes the length, so strings of different sizes cannot match.
    if (a.size() != b.size()) return false;
    return cp932lower(a) == cp932lower(b);
}

}  // namespace plat
