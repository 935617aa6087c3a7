// The ranking upload's settings, memo file, request and reply.
#include "minigame/ranking.h"

#include <cstdio>

#include "minigame/datapath.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/strings.h"

namespace {

// Reading rankdat.dat never needs more than its two short lines.
constexpr size_t rankdatreadmax = 4096;
// A line of rankdat.dat is taken up to this many bytes, as a 256-byte line
// buffer holds it.
constexpr size_t rankdatlinemax = 255;

bool isblankchar(char c) { return c == ' ' || c == '\t'; }
bool isdigitchar(char c) { return c >= '0' && c <= '9'; }

// An empty string counts as no number, so an empty reply, or a sign with nothing after it, is not
// read as rank 0.
bool alldigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isdigitchar(c)) return false;
    return true;
}

// Paths are held as CP932 bytes, so the path is converted to UTF-8 before it goes into the message
// on stderr.
void settingsfailed(std::string_view path, const char* why) {
    std::fprintf(stderr, "tqpCDK: no ranking upload: %s %s\n", plat::cp932toutf8(path).c_str(), why);
}

// One line of rankdat.dat: up to its line feed, without the line feed and
// a CR before it (text files written on Windows end lines CR LF), up to a
// zero byte, at most rankdatlinemax bytes.
std::string rankdatline(std::string_view line) {
    // The CR goes first, while it is still the last byte; the cut at a zero byte may then shorten
    // the line further.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t nul = line.find('\0');
    if (nul != std::string_view::npos) line = line.substr(0, nul);
    return cutcp932(line, rankdatlinemax);
}

}  // namespace

// Bytes are compared unsigned, so the bytes of a double-byte character, 0x80 and up, pass instead
// of looking negative and falling under the 0x20 test.
bool isrankingurl(std::string_view url) {
    if (!plat::ishttpurl(url)) return false;
    for (char c : url) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;
    }
    return true;
}

int loadrankingsettings(RankingSettings& out) { return loadrankingsettings(out, dataPath("ranking.ini")); }

int loadrankingsettings(RankingSettings& out, std::string_view path) {
    // The reset comes first, because the default timeouts in out are the fallback values of the
    // two reads below. The url and timeouts are stored only after every check has passed, so a
    // failed load leaves the defaults.
    out = RankingSettings{};
    if (!plat::fileexists(path)) {
        settingsfailed(path, "is missing (it names the ranking service: [ranking] url=http://...)");
        return 0;
    }
    std::string url = plat::getprivateprofilestring("ranking", "url", "", path);
    if (url.empty()) {
        settingsfailed(path, "has no url in [ranking]");
        return 0;
    }
    if (!isrankingurl(url)) {
        settingsfailed(path, "has a url that is not http:// or https:// without spaces or control characters");
        return 0;
    }
    const int connect = plat::getprivateprofileint("ranking", "connecttimeout", out.connecttimeout, path);
    const int total = plat::getprivateprofileint("ranking", "timeout", out.timeout, path);
    // Both timeouts are in seconds and at least 1. RankingSend::start multiplies them by 1000, so
    // the upper bound also keeps the milliseconds within range.
    if (connect < 1 || connect > rankingmaxtimeout || total < 1 || total > rankingmaxtimeout) {
        settingsfailed(path, "has a timeout outside 1 to 3600 seconds");
        return 0;
    }
    out.url = std::move(url);
    out.connecttimeout = connect;
    out.timeout = total;
    return 1;
}

// Cuts between characters, never inside one: the length of each whole character is tested before
// it is added. With max 31, sixteen two-byte characters give 30 bytes, since the sixteenth would
// end at 32.
std::string cutcp932(std::string_view text, size_t max) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t len = plat::cp932charlen(text, end);
        if (end + len > max) break;
        end += len;
    }
    return std::string(text.substr(0, end));
}

// An empty mail or comment gets a placeholder, but an empty name stays empty so that the dialog
// can refuse it. The dialog saves this entry's mail in the memo, so a blank mail field shows "@"
// the next time.
RankingEntry makerankingentry(std::string_view name, std::string_view mail, std::string_view comment) {
    RankingEntry e;
    e.name = cutcp932(name, 31);
    e.mail = cutcp932(mail, 254);
    e.comment = cutcp932(comment, 254);
    if (e.mail.empty()) e.mail = "@";
    if (e.comment.empty()) e.comment = "ノーコメント";
    return e;
}

// Works on raw bytes, so a CP932 character becomes one escape per byte that is not a plain letter,
// digit or mark: 0x82 0xA0 gives "%82%A0", and a space gives "%20". The unsigned copy keeps b >> 4
// within the 16 hex digits.
std::string percentencode(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || isdigitchar(c) || b == '-' || b == '.' || b == '_' ||
            b == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        }
    }
    return out;
}

// Only the three texts need encoding; the score is digits with at most a minus sign. Score 1200,
// name "A B" and mail "@" give "?&score=1200&name=A%20B&mail=%40&comment=" and the comment.
std::string rankingurl(std::string_view base, int score, const RankingEntry& entry) {
    std::string url(base);
    url += "?&score=" + std::to_string(score);
    url += "&name=" + percentencode(entry.name);
    url += "&mail=" + percentencode(entry.mail);
    url += "&comment=" + percentencode(entry.comment);
    return url;
}

std::string rankingagent() { return "ころころDASH"; }

// Without a line feed, lf is npos and substr takes all the bytes as the name, leaving the mail
// empty. "Ann\r\n@" gives name "Ann" and mail "@"; lines after the second are ignored.
RankingMemo parserankdat(std::string_view bytes) {
    RankingMemo memo;
    const size_t lf = bytes.find('\n');
    memo.name = rankdatline(bytes.substr(0, lf));
    if (lf != std::string_view::npos) {
        std::string_view rest = bytes.substr(lf + 1);
        memo.mail = rankdatline(rest.substr(0, rest.find('\n')));
    }
    return memo;
}

std::string formatrankdat(std::string_view name, std::string_view mail) {
    // The line end a text-mode write gives the file.
    std::string out(name);
    // The bytes are written as they stand, so the CR LF is spelled out here. The mail line has no
    // line end, which parserankdat accepts.
    out += "\r\n";
    out += mail;
    return out;
}

int loadrankdat(RankingMemo& out) { return loadrankdat(out, dataPath("rankdat.dat")); }

int loadrankdat(RankingMemo& out, std::string_view path) {
    // A file that is missing or cannot be read leaves an empty memo and returns 0, and the dialog
    // then leaves its fields blank.
    out = RankingMemo{};
    plat::fileptr f = plat::opennamedptr(path);
    if (!f) return 0;
    std::string bytes(rankdatreadmax, '\0');
    const size_t n = f->read(bytes.data(), bytes.size());
    if (f->failed()) return 0;
    bytes.resize(n);
    out = parserankdat(bytes);
    return 1;
}

int saverankdat(std::string_view name, std::string_view mail) {
    return saverankdat(name, mail, dataPath("rankdat.dat"));
}

int saverankdat(std::string_view name, std::string_view mail, std::string_view path) {
    // Each failure returns before commit, so a partly written memo is never committed.
    plat::atomicwriter w;
    if (!w.open(path)) return 0;
    const std::string bytes = formatrankdat(name, mail);
    if (!w.write(bytes.data(), bytes.size())) return 0;
    return w.commit();
}

RankingResult readrankingbody(std::string_view body) {
    // Trims blanks, then a single line end, then the blanks that stood before it: " 12 \r\n"
    // becomes "12". A second line end would stay and make the text something other than a number.
    std::string_view t = body;
    while (!t.empty() && isblankchar(t.back())) t.remove_suffix(1);
    if (t.size() >= 2 && t.substr(t.size() - 2) == "\r\n")
        t.remove_suffix(2);
    else if (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.remove_suffix(1);
    while (!t.empty() && isblankchar(t.back())) t.remove_suffix(1);
    while (!t.empty() && isblankchar(t.front())) t.remove_prefix(1);

    // The untouched r is the answer for each broken reply, the same value readrankingreply gives
    // for a failed request. Other text, an empty body included, ends as notranked at the bottom.
    RankingResult r;
    if (t == "error") return r;
    if (alldigits(t)) {
        // Up to nine digits always fit an int; more is no rank a service
        // gives, so the reply is not trusted.
        if (t.size() > 9) return r;
        // Leading zeros do no harm: "007" is rank 7. A reply of "0" means notranked.
        int rank = 0;
        for (char c : t) rank = rank * 10 + (c - '0');
        r.outcome = rank > 0 ? RankingOutcome::ranked : RankingOutcome::notranked;
        r.rank = rank;
        return r;
    }
    // A signed number is a broken reply, not a rank.
    if (t.size() > 1 && (t.front() == '-' || t.front() == '+') && alldigits(t.substr(1))) return r;
    r.outcome = RankingOutcome::notranked;
    return r;
}

RankingResult readrankingreply(const plat::httpreply& reply) {
    // The status is checked before the body is read; otherwise the text of an error page would
    // count as notranked and the player would not be asked to retry.
    if (reply.outcome != plat::httpoutcome::complete || reply.status < 200 || reply.status > 299) return {};
    return readrankingbody(reply.body);
}

int RankingSend::start(const RankingSettings& settings, int score, const RankingEntry& entry) {
    url_ = rankingurl(settings.url, score, entry);
    plat::httprequest req;
    req.url = url_;
    req.useragent = rankingagent();
    // The cast to long comes before the multiplication, so the product is computed as a long.
    req.connecttimeoutms = long(settings.connecttimeout) * 1000;
    req.timeoutms = long(settings.timeout) * 1000;
    req.maxbody = 1024;
    // Cleared for each start, so that a retry that fails is reported again.
    reported_ = false;
    return http_.start(req);
}

// Returns 1 while the request runs and 0 once it is over; on 0 the dialog goes on to finish. It
// may be called again after the end, and reported_ keeps the failure to one message. An aborted
// request is not reported, as the player ended it.
int RankingSend::poll(int waitms) {
    if (http_.poll(waitms)) return 1;
    const plat::httpreply& reply = http_.reply();
    if (!reported_ && reply.outcome != plat::httpoutcome::aborted && reply.outcome != plat::httpoutcome::none) {
        reported_ = true;
        if (reply.outcome != plat::httpoutcome::complete)
            std::fprintf(stderr, "tqpCDK: ranking upload failed: %s\n", reply.error.c_str());
        else if (reply.status < 200 || reply.status > 299)
            std::fprintf(stderr, "tqpCDK: ranking upload failed: HTTP status %ld\n", reply.status);
    }
    return 0;
}

void RankingSend::abort() { http_.abort(); }

RankingResult RankingSend::result() const {
    // While the request still runs there is no reply to judge, so the default result is returned.
    if (http_.running()) return {};
    return readrankingreply(http_.reply());
}
