// The module assembler: source text to a module file (header and code).
#include "tqasm/tqasm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace tqasm {
namespace {

// Turns module source into header and code bytes in one pass over the lines, with a patch step at
// the end. Each line is cut into tokens, an optional label is taken off the front, and the rest
// goes to a directive or an instruction, which appends to one shared code buffer. Operands that
// name labels leave four zero bytes and a fixup, filled in once the last line has been read and
// the label offsets are known. Errors are collected rather than thrown, so one run can report
// several, and a single error withholds the whole output.
enum class tk { ident, number, string, punct };

// For a string token, text stays empty and the content is in pieces, so comparing text with a
// punctuation character cannot match a string by accident.
struct token {
    tk kind;
    std::string text;  // ident or number text; punct character
    // A string token as pieces: text to convert, and raw bytes from \x escapes.
    std::vector<std::pair<bool, std::string>> pieces;  // (raw, bytes)
};

bool isidstart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isdigit(char c) { return c >= '0' && c <= '9'; }
bool isidchar(char c) { return isidstart(c) || isdigit(c); }
// Returns -1 for a non-digit, which callers test before combining two digits as h * 16 + l.
int hexval(char c) {
    if (isdigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Holds the state of one assembly: run() is meant to be called once per object, since nothing
// resets the code, labels or errors. The emit functions append to code_ and return false after
// recording an error; they may leave partial bytes behind, so their callers remember the old size
// and cut back to it.
class assembler {
public:
    explicit assembler(encoding enc) : enc_(enc) {}
    result run(std::string_view source);

private:
    // A label reference waiting for its value: pos is the offset in code_ of a four-byte
    // placeholder, and line is kept so that an undefined label is reported where it was used.
    struct fixup {
        size_t pos;
        std::string label;
        int line;
    };
    using operand = std::vector<token>;

    bool lex(std::string_view line, std::vector<token>& out);
    void statement(std::vector<token>& toks);
    void directive(const std::string& name, const std::vector<token>& toks, size_t i);
    void instruction(const std::string& name, const std::vector<operand>& ops);
    void invoke(const std::string& name, const std::vector<operand>& ops);
    bool split(const std::vector<token>& toks, size_t i, std::vector<operand>& ops);
    bool startcode();

    bool emitbyte(const operand& op, const std::vector<std::string>* names);
    bool emitfloat(const operand& op);
    bool emitstring(const operand& op);
    bool emitvar(const operand& op);
    bool emitarg(const operand& op);
    void put8(uint8_t b) { code_.push_back(b); }
    void put32(uint32_t v) {
        // Low byte first, whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
        for (int i = 0; i < 4; ++i) code_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void putfloat(float f) {
        uint32_t bits;
        // Copies the bit pattern, not the numeric value: 1.0 is 3F800000 and is written 00 00 80
        // 3F.
        std::memcpy(&bits, &f, 4);
        put32(bits);
    }

    // The false result lets a bool function record an error and leave in one statement: return
    // fail(...).
    bool fail(const std::string& msg) { return failat(line_, msg); }
    bool failat(int line, const std::string& msg) {
        errors_.push_back({line, msg});
        return false;
    }

    encoding enc_;
    // One-based; run() raises it before each line is lexed.
    int line_ = 0;
    std::vector<std::pair<int, std::string>> errors_;
    // Code without the header, so label offsets and fixup positions count from the first code
    // byte, not from the start of the file.
    std::vector<uint8_t> code_;
    bool haveversion_ = false;
    double version_ = 0;
    uint32_t reserved_ = 0;
    bool noheader_ = false;
    // Set by the first statement that emits code; from then on .version and .noheader are refused.
    bool codestarted_ = false;
    std::map<std::string, size_t, std::less<>> labels_;
    std::vector<fixup> fixups_;
    // A name's position is its number; repeated .types or .funcs lines append and continue the
    // numbering.
    std::vector<std::string> types_, funcs_;
};

// Rebuilds an operand for error messages. Spaces go between words but not around punctuation, so
// the tokens of copy(1:3) print as copy(1:3), and a string's content is shortened to dots.
std::string describe(const std::vector<token>& op) {
    std::string s;
    for (const token& t : op) {
        if (!s.empty() && t.kind != tk::punct && s.back() != '(' && s.back() != ':') s += ' ';
        s += t.kind == tk::string ? std::string("\"...\"") : t.text;
    }
    return s;
}

// Returns false after recording an error, and run() then skips the whole line, including a label
// at its start.
bool assembler::lex(std::string_view line, std::vector<token>& out) {
    size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == ';') {
            // Reached only outside quotes, because the string branch below consumes its own
            // characters; a ';' within a string is plain text.
            break;
        } else if (c == '"') {
            token t{tk::string, "", {}};
            std::string text;
            ++i;
            bool closed = false;
            // Closes the current run of text as a piece. It must run before a raw byte is added,
            // or the text and the byte would change order.
            auto flush = [&] {
                if (!text.empty()) t.pieces.push_back({false, text});
                text.clear();
            };
            while (i < n) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    text += d;
                    // Source already in CP932: a trail byte may be 5C, which
                    // must not read as the start of an escape.
                    unsigned char u = static_cast<unsigned char>(d);
                    // Takes the second byte of a double-byte character without looking at it. For
                    // 95 5C the lead 95 is in range, so 5C is appended here and never reaches the
                    // backslash test.
                    if (enc_ == encoding::cp932 && ((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC)) && i < n)
                        text += line[i++];
                    continue;
                }
                // A backslash as the last character leaves closed false, so it is reported as an
                // unterminated string.
                if (i >= n) break;
                char e = line[i++];
                switch (e) {
                    case '\\': text += '\\'; break;
                    case '"': text += '"'; break;
                    case 'n': text += '\n'; break;
                    case 'r': text += '\r'; break;
                    case 't': text += '\t'; break;
                    case '0': text += '\0'; break;
                    case 'x': {
                        int h = i < n ? hexval(line[i]) : -1;
                        int l = i + 1 < n ? hexval(line[i + 1]) : -1;
                        // Exactly two digits are used: \x414 gives the byte 41 followed by the
                        // text character 4.
                        if (h < 0 || l < 0) return fail("\\x needs two hex digits");
                        i += 2;
                        flush();
                        t.pieces.push_back({true, std::string(1, static_cast<char>(h * 16 + l))});
                        break;
                    }
                    default: return fail(std::string("unknown escape \\") + e);
                }
            }
            if (!closed) return fail("unterminated string");
            flush();
            out.push_back(std::move(t));
        } else if (isdigit(c) || ((c == '-' || c == '+' || c == '.') && i + 1 < n &&
                                  (isdigit(line[i + 1]) || (c != '.' && line[i + 1] == '.') ||
                                   (c != '.' && isidstart(line[i + 1]))))) {
            // Takes the longest run that could be a number and leaves validation to the parser of
            // the operand. Signed words land here too, so -inf is a number token while inf is an
            // identifier.
            size_t s = i++;
            bool hex = false;
            while (i < n) {
                char d = line[i];
                if (isidchar(d) || d == '.') {
                    // In a hex number 'e' is a digit, so a following sign must not be read as part
                    // of an exponent. 1e-5 stays one token, while 0x1e-5 splits before the minus.
                    if (i == s + 1 && (d == 'x' || d == 'X') && line[s] == '0') hex = true;
                    ++i;
                } else if ((d == '+' || d == '-') && !hex && (line[i - 1] == 'e' || line[i - 1] == 'E')) {
                    ++i;
                } else {
                    break;
                }
            }
            out.push_back({tk::number, std::string(line.substr(s, i - s)), {}});
        } else if (isidstart(c) || (c == '.' && i + 1 < n && isidstart(line[i + 1]))) {
            // Only the first character may be a dot, which is how directive names such as .version
            // become identifiers.
            size_t s = i++;
            while (i < n && isidchar(line[i])) ++i;
            out.push_back({tk::ident, std::string(line.substr(s, i - s)), {}});
        } else if (c == ',' || c == ':' || c == '(' || c == ')') {
            out.push_back({tk::punct, std::string(1, c), {}});
            ++i;
        } else {
            return fail(std::string("unexpected character '") + c + "'");
        }
    }
    return true;
}

// An unsigned integer: decimal or 0x hex.
std::optional<uint64_t> parseuint(const std::string& s) {
    const char* b = s.data();
    const char* e = b + s.size();
    int base = 10;
    // A bare 0x fails this size test and is then parsed as decimal, where the parse stops at the x
    // and the whole is rejected.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        b += 2;
        base = 16;
    }
    uint64_t v;
    auto [p, ec] = std::from_chars(b, e, v, base);
    // The p != e test refuses trailing characters, so 12ab is an error rather than 12. Signs are
    // refused as well, since from_chars accepts none for an unsigned type except as a mismatch.
    if (ec != std::errc() || p != e || b == e) return std::nullopt;
    return v;
}

// Matches without regard to case. Both the label check and the float operand use it, so a word
// that reads as a float cannot also be a label.
bool isfloatword(std::string_view s) {
    std::string l;
    for (char c : s) l += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return l == "inf" || l == "infinity" || l == "nan";
}

// Splits the tokens from i on into comma-separated operands. No tokens gives no operands and
// succeeds, but an empty place, as in "a,,b" or after a trailing comma, is an error. Commas inside
// parentheses stay in the operand.
bool assembler::split(const std::vector<token>& toks, size_t i, std::vector<operand>& ops) {
    if (i >= toks.size()) return true;
    operand cur;
    int depth = 0;
    for (; i < toks.size(); ++i) {
        const token& t = toks[i];
        if (t.kind == tk::punct && t.text == "," && depth == 0) {
            if (cur.empty()) return fail("missing operand");
            ops.push_back(std::move(cur));
            cur.clear();
            continue;
        }
        if (t.kind == tk::punct && t.text == "(") ++depth;
        if (t.kind == tk::punct && t.text == ")" && --depth < 0) return fail("unbalanced ')'");
        cur.push_back(t);
    }
    if (cur.empty()) return fail("missing operand");
    if (depth != 0) return fail("unbalanced '('");
    ops.push_back(std::move(cur));
    return true;
}

// Must be called before anything is appended to code_. The flag is set before the version check,
// so a missing .version is reported here once and not again for each later instruction.
bool assembler::startcode() {
    if (!codestarted_) {
        codestarted_ = true;
        if (!noheader_ && !haveversion_) return fail(".version must come before the first instruction");
    }
    return true;
}

// Accepts a number 0-255, or a name if the caller passes a list. The list is searched as it stands
// now, so names must be declared above their use; with duplicates the lowest position wins.
bool assembler::emitbyte(const operand& op, const std::vector<std::string>* names) {
    if (op.size() == 1 && op[0].kind == tk::number) {
        auto v = parseuint(op[0].text);
        if (!v || *v > 255) return fail("byte operand '" + op[0].text + "' is not 0-255");
        put8(static_cast<uint8_t>(*v));
        return true;
    }
    if (op.size() == 1 && op[0].kind == tk::ident && names) {
        for (size_t k = 0; k < names->size(); ++k)
            if ((*names)[k] == op[0].text) {
                put8(static_cast<uint8_t>(k));
                return true;
            }
        return fail("unknown name '" + op[0].text + "'");
    }
    return fail("bad byte operand '" + describe(op) + "'");
}

bool assembler::emitfloat(const operand& op) {
    if (op.size() == 1 && op[0].kind == tk::number) {
        std::string s = op[0].text;
        // from_chars does not accept a leading plus, so it is dropped; a minus is left for it to
        // parse.
        if (s[0] == '+') s.erase(0, 1);
        float f;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
        if (ec == std::errc::result_out_of_range) return fail("float '" + op[0].text + "' is out of range");
        // Checking that the whole text was used also refuses hex here: 0x10 parses as 0 and stops
        // at the x.
        if (ec != std::errc() || p != s.data() + s.size()) return fail("bad float '" + op[0].text + "'");
        putfloat(f);
        return true;
    }
    if (op.size() == 1 && op[0].kind == tk::ident) {
        if (isfloatword(op[0].text)) {
            putfloat(op[0].text[0] == 'n' || op[0].text[0] == 'N' ? NAN : INFINITY);
            return true;
        }
        // Any other word is taken as a label, whether or not it is defined yet. The position must
        // be recorded before the placeholder is written, since it is the offset of its first byte.
        fixups_.push_back({code_.size(), op[0].text, line_});
        put32(0);
        return true;
    }
    return fail("bad float operand '" + describe(op) + "'");
}

bool assembler::emitstring(const operand& op) {
    if (op.size() != 1 || op[0].kind != tk::string) return fail("bad string operand '" + describe(op) + "'");
    std::string bytes;
    for (const auto& [raw, text] : op[0].pieces) {
        // Raw bytes skip conversion because they are already the wanted output and need not be
        // valid UTF-8.
        if (raw || enc_ == encoding::cp932) {
            bytes += text;
            continue;
        }
        std::string conv;
        if (!tocp932(text, conv)) return fail("string is not UTF-8 text that CP932 can represent");
        bytes += conv;
    }
    if (bytes.size() > 0x7fffffff) return fail("string too long");
    // The length counts the converted bytes, not the source characters, and is not inverted
    // itself. "A" is written 01 00 00 00 BE, as the inverse of 41 is BE.
    put32(static_cast<uint32_t>(bytes.size()));
    for (char c : bytes) put8(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
    return true;
}

bool assembler::emitvar(const operand& op) {
    if (op.size() != 3 || op[1].kind != tk::punct || op[1].text != ":" || op[2].kind != tk::number ||
        (op[0].kind != tk::ident && op[0].kind != tk::number))
        return fail("bad variable operand '" + describe(op) + "' (expected frame:index)");
    uint8_t sel;
    if (op[0].kind == tk::ident) {
        if (op[0].text == "g") sel = 255;
        else if (op[0].text == "main") sel = 254;
        else if (op[0].text == "mod") sel = 253;
        else return fail("unknown frame '" + op[0].text + "' (g, main, mod or 0-255)");
    } else {
        auto v = parseuint(op[0].text);
        if (!v || *v > 255) return fail("frame '" + op[0].text + "' is not 0-255");
        sel = static_cast<uint8_t>(*v);
    }
    // startcode() does not cover this case: with .noheader it lets code begin without a version,
    // yet the width of the index depends on one.
    if (!haveversion_) return fail("variable operand before .version");
    auto idx = parseuint(op[2].text);
    bool wide = varwidth(version_) == 3;
    if (!idx) return fail("bad variable index '" + op[2].text + "'");
    if (*idx > (wide ? 65535u : 255u))
        return fail("variable index " + op[2].text + (wide ? " does not fit 16 bits" : " does not fit one byte below version 2.4"));
    // Frame selector, then the index low byte first. At version 2.4, main:300 is FE 2C 01; below
    // 2.4 the index has one byte and 300 is refused above.
    put8(sel);
    put8(static_cast<uint8_t>(*idx));
    if (wide) put8(static_cast<uint8_t>(*idx >> 8));
    return true;
}

// Writes one argument as a push instruction, choosing the opcode from the operand's shape: a
// string gives 19, any other single token 17, copy(...) 18, and the rest is tried as a variable
// with 16. A bare label is therefore pushed as its code offset.
bool assembler::emitarg(const operand& op) {
    if (op.size() == 1 && op[0].kind == tk::string) {
        put8(19);
        return emitstring(op);
    }
    if (op.size() == 1) {
        put8(17);
        return emitfloat(op);
    }
    if (op.size() == 6 && op[0].kind == tk::ident && op[0].text == "copy" && op[1].text == "(" &&
        op[5].text == ")") {
        // The six tokens are copy, (, frame, :, index and ), so the slice from 2 up to 5 is the
        // variable alone.
        put8(18);
        return emitvar(operand(op.begin() + 2, op.begin() + 5));
    }
    put8(16);
    return emitvar(op);
}

void assembler::instruction(const std::string& name, const std::vector<operand>& ops) {
    const opinfo* info = findopcode(name);
    if (!info) {
        fail("unknown mnemonic '" + name + "'");
        return;
    }
    size_t want = std::strlen(info->operands);
    if (ops.size() != want) {
        fail(name + " takes " + std::to_string(want) + " operand" + (want == 1 ? "" : "s") + ", not " +
             std::to_string(ops.size()));
        return;
    }
    // Comes after the mnemonic and operand count checks, so a misspelt instruction does not count
    // as the start of code.
    if (!startcode()) return;
    size_t mark = code_.size();
    put8(info->code);
    for (size_t k = 0; k < want; ++k) {
        bool ok = false;
        switch (info->operands[k]) {
            case 'b': {
                const std::vector<std::string>* names = nullptr;
                // Names are offered by opcode: type names for decl and declref, function names for
                // callf. The byte operand of callm gets no list and must be a number.
                if (info->code == 0 || info->code == 1) names = &types_;
                if (info->code == 128) names = &funcs_;
                ok = emitbyte(ops[k], names);
                break;
            }
            case 'f': ok = emitfloat(ops[k]); break;
            case 's': ok = emitstring(ops[k]); break;
            case 'v': ok = emitvar(ops[k]); break;
        }
        if (!ok) {
            // Drops the opcode and any operands already written. Fixups at or past the mark must
            // go too, because run() patches every fixup left, even when there are errors, and
            // would write beyond the shortened buffer.
            code_.resize(mark);
            while (!fixups_.empty() && fixups_.back().pos >= mark) fixups_.pop_back();
            return;
        }
    }
}

// Expands a calling helper: the arguments in order, their count as a float constant, then the call
// itself. For invoke f, 1.5 the code is 17 and 1.5, 17 and 1.0, then 160 and the offset of f. The
// target is written first in the source but emitted last.
void assembler::invoke(const std::string& name, const std::vector<operand>& ops) {
    // invokef f, args / invokem v, m, args / invoke t, args / invokemain t, args
    size_t fixed = name == "invokem" ? 2 : 1;
    if (ops.size() < fixed) {
        fail(name + " needs its " + (fixed == 2 ? "variable and method" : "target") + " first");
        return;
    }
    if (!startcode()) return;
    size_t mark = code_.size();
    // Fixups are only appended while code is emitted, so cutting the list back to this size
    // removes exactly those of the failed helper.
    size_t nfix = fixups_.size();
    bool ok = true;
    for (size_t k = fixed; k < ops.size() && ok; ++k) ok = emitarg(ops[k]);
    if (ok) {
        put8(17);
        putfloat(static_cast<float>(ops.size() - fixed));
    }
    if (ok && name == "invokef") {
        put8(128);
        ok = emitbyte(ops[0], &funcs_);
    } else if (ok && name == "invokem") {
        put8(144);
        ok = emitvar(ops[0]) && emitbyte(ops[1], nullptr);
    } else if (ok) {
        put8(name == "invoke" ? 160 : 162);
        ok = emitfloat(ops[0]);
    }
    if (!ok) {
        code_.resize(mark);
        fixups_.resize(nfix);
    }
}

void assembler::directive(const std::string& name, const std::vector<token>& toks, size_t i) {
    std::vector<operand> ops;
    if (name == ".types" || name == ".funcs") {
        auto& list = name == ".types" ? types_ : funcs_;
        for (; i < toks.size(); ++i) {
            // Commas are skipped wherever they stand, so names may be separated by commas or by
            // spaces alone.
            if (toks[i].kind == tk::punct && toks[i].text == ",") continue;
            if (toks[i].kind != tk::ident) {
                fail(name + " takes names");
                return;
            }
            list.push_back(toks[i].text);
        }
        if (list.size() > 255) fail(name + " lists more than 255 names");
        return;
    }
    if (name == ".bytes") {
        std::string hex;
        for (; i < toks.size(); ++i) {
            if (toks[i].kind != tk::number && toks[i].kind != tk::ident) {
                fail(".bytes takes hex digits");
                return;
            }
            // Digits are joined across tokens before pairing, so only the total must be even: "9
            // e9d" is the same as "9e9d".
            hex += toks[i].text;
        }
        if (hex.size() % 2) {
            fail(".bytes needs an even number of hex digits");
            return;
        }
        std::vector<uint8_t> out;
        for (size_t k = 0; k < hex.size(); k += 2) {
            int h = hexval(hex[k]), l = hexval(hex[k + 1]);
            if (h < 0 || l < 0) {
                fail("bad hex digits in .bytes");
                return;
            }
            out.push_back(static_cast<uint8_t>(h * 16 + l));
        }
        // Reached after all digits have been decoded into a separate buffer, so a bad digit leaves
        // the code untouched.
        if (!startcode()) return;
        code_.insert(code_.end(), out.begin(), out.end());
        return;
    }
    if (!split(toks, i, ops)) return;
    if (name == ".byte") {
        if (ops.empty()) {
            fail(".byte needs at least one value");
            return;
        }
        if (!startcode()) return;
        size_t mark = code_.size();
        for (const operand& op : ops)
            if (!emitbyte(op, nullptr)) {
                // One bad value removes the bytes of the whole directive, including the good ones
                // before it.
                code_.resize(mark);
                return;
            }
        return;
    }
    if (name == ".noheader") {
        if (!ops.empty()) fail(".noheader takes no operand");
        else if (codestarted_) fail(".noheader must come before the first instruction");
        else noheader_ = true;
        return;
    }
    if (name == ".version" || name == ".reserved") {
        if (ops.size() != 1 || ops[0].size() != 1 || ops[0][0].kind != tk::number) {
            fail(name + " takes one number");
            return;
        }
        const std::string& s = ops[0][0].text;
        if (name == ".reserved") {
            auto v = parseuint(s);
            if (!v || *v > 0xffffffffu) fail("bad .reserved value '" + s + "'");
            else reserved_ = static_cast<uint32_t>(*v);
            return;
        }
        if (haveversion_) {
            fail(".version given twice");
            return;
        }
        if (codestarted_) {
            fail(".version must come before the first instruction");
            return;
        }
        double d;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        // The finite test is needed because -inf arrives as a number token and from_chars parses
        // it successfully.
        if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(d)) {
            fail("bad version '" + s + "'");
            return;
        }
        version_ = d;
        haveversion_ = true;
        return;
    }
    fail("unknown directive '" + name + "'");
}

// Handles an optional label and then at most one directive or instruction, so a label may stand
// alone or share its line.
void assembler::statement(std::vector<token>& toks) {
    size_t i = 0;
    if (toks.size() >= 2 && toks[0].kind == tk::ident && toks[0].text[0] != '.' && toks[1].kind == tk::punct &&
        toks[1].text == ":") {
        const std::string& name = toks[0].text;
        if (isfloatword(name)) fail("'" + name + "' cannot be a label: it reads as a float");
        else if (labels_.count(name)) fail("label '" + name + "' defined twice");
        else labels_[name] = code_.size();
        i = 2;
    }
    if (i >= toks.size()) return;
    if (toks[i].kind != tk::ident) {
        fail("expected a mnemonic or directive");
        return;
    }
    std::string name = toks[i].text;
    if (name[0] == '.') {
        directive(name, toks, i + 1);
        return;
    }
    std::vector<operand> ops;
    if (!split(toks, i + 1, ops)) return;
    if (name == "invokef" || name == "invokem" || name == "invoke" || name == "invokemain") invoke(name, ops);
    else instruction(name, ops);
}

result assembler::run(std::string_view source) {
    size_t pos = 0;
    // Using <= gives an empty source one pass; after the last line pos is size + 1, which ends the
    // loop.
    while (pos <= source.size()) {
        size_t nl = source.find('\n', pos);
        if (nl == std::string_view::npos) nl = source.size();
        ++line_;
        std::vector<token> toks;
        if (lex(source.substr(pos, nl - pos), toks)) statement(toks);
        pos = nl + 1;
    }
    // If code was started, startcode() has already reported the missing version, so this covers
    // sources that emit nothing.
    if (!noheader_ && !haveversion_ && !codestarted_) failat(1, "no .version given");
    for (const fixup& f : fixups_) {
        auto it = labels_.find(f.label);
        if (it == labels_.end()) {
            failat(f.line, "undefined label '" + f.label + "'");
            continue;
        }
        // Jump targets are stored as floats, like other float operands: offset 300 is 43960000 and
        // is written 00 00 96 43 over the placeholder.
        float v = static_cast<float>(it->second);
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int k = 0; k < 4; ++k) code_[f.pos + k] = static_cast<uint8_t>(bits >> (8 * k));
    }
    // ok starts out false and bytes empty, so returning early with error filled in is a complete
    // failure result.
    result r;
    if (!errors_.empty()) {
        // Undefined labels are found at the end; report everything in line order.
        std::stable_sort(errors_.begin(), errors_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // At most 50 messages are listed; with 53 errors the last line says 3 more.
        for (size_t k = 0; k < errors_.size() && k < 50; ++k) {
            if (k) r.error += '\n';
            r.error += "line " + std::to_string(errors_[k].first) + ": " + errors_[k].second;
        }
        if (errors_.size() > 50) r.error += "\n(" + std::to_string(errors_.size() - 50) + " more errors)";
        return r;
    }
    if (!noheader_) {
        // The 12-byte header: the version as a double, then the reserved word, both low byte
        // first. Version 2.4 is written 33 33 33 33 33 33 03 40.
        uint64_t bits;
        std::memcpy(&bits, &version_, 8);
        for (int k = 0; k < 8; ++k) r.bytes.push_back(static_cast<uint8_t>(bits >> (8 * k)));
        for (int k = 0; k < 4; ++k) r.bytes.push_back(static_cast<uint8_t>(reserved_ >> (8 * k)));
    }
    r.bytes.insert(r.bytes.end(), code_.begin(), code_.end());
    r.ok = true;
    return r;
}

}  // namespace

// A new assembler for each call keeps labels, names and errors from carrying over between modules.
result assemble(std::string_view source, encoding strings) { return assembler(strings).run(source); }

result assemble(std::u8string_view source) {
    return assemble(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()),
                    encoding::utf8);
}

}  // namespace tqasm
