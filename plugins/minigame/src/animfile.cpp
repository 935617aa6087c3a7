// The reader of actor animation files.
#include <climits>
#include <cstdint>

#include "minigame/actor.h"

namespace {

// Lines as a 260-byte line buffer reads them: at most 259 characters, up to
// and including a line feed.
class linereader {
public:
    explicit linereader(std::string_view text) : text(text) {}
    bool next(std::string_view& line) {
        if (pos >= text.size()) return false;
        size_t n = 0;
        while (pos + n < text.size() && n < 259) {
            if (text[pos + n++] == '\n') break;
        }
        line = text.substr(pos, n);
        pos += n;
        return true;
    }

private:
    std::string_view text;
    size_t pos = 0;
};

bool isblank_(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading blanks, an optional sign, then digits up to the first other
// character; no digits give 0; values beyond the int range saturate.
int32_t readvalue(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && isblank_(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    int64_t v = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        v = v * 10 + (line[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return int32_t(v);
}

}  // namespace

void parseanimfile(std::string_view text, std::vector<ActorAnimRecord>& out) {
    linereader lines(text);
    std::string_view line;
    while (lines.next(line)) {
        if (line[0] == '0') {
            ActorAnimRecord r;
            r.kind = actorpicture;
            bool whole = true;
            for (int i = 0; i < 8 && whole; ++i) {
                if (lines.next(line)) r.values[i] = readvalue(line);
                else whole = false;
            }
            if (!whole) return;
            lines.next(line);  // the line after the values, whatever it holds
            out.push_back(std::move(r));
        } else if (line[0] == '1') {
            if (!lines.next(line)) return;
            ActorAnimRecord r;
            r.kind = actorcontinue;
            if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
            // A path is a C string: it ends at the first zero byte.
            if (size_t z = line.find('\0'); z != std::string_view::npos) line = line.substr(0, z);
            r.name.assign(line);
            out.push_back(std::move(r));
        }
    }
}
