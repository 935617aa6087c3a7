// The online ranking upload without its dialog: the service's address from
// ranking.ini, the remembered name and mail in rankdat.dat, the request
// and the reading of the service's reply.
//
// The dialog uses it in this order when the player presses send:
//   1. RankingEntry e = makerankingentry(name, mail, comment)  (an empty
//      name is the dialog's own message, before this);
//   2. saverankdat(e.name, e.mail)  (before the send; a failure is no
//      reason not to send);
//   3. RankingSend s; s.start(settings, score, e); then s.poll() from the
//      dialog's loop until it returns 0, or s.abort() on Escape / cancel;
//   4. s.result(): retry -> the retry question (Yes: start again with the
//      same entry); ranked -> the congratulation with result().rank;
//      notranked -> the not-ranked message.
// The settings are read when the upload is asked for; when
// loadrankingsettings() fails there is no dialog at all.
#pragma once
#include <string>
#include <string_view>

#include "platform/net.h"

// ranking.ini in the game folder, section [ranking]: url (required),
// connecttimeout and timeout in seconds.
struct RankingSettings {
    std::string url;
    int connecttimeout = 5;
    int timeout = 15;
};

// Timeouts outside 1 to 3600 seconds are not taken.
inline constexpr int rankingmaxtimeout = 3600;

// Reads the settings from dataPath("ranking.ini") (or from path).  1 when
// they are usable; 0 when the file, the url or a timeout is missing or not
// valid, after one line on stderr saying why.
int loadrankingsettings(RankingSettings& out);
int loadrankingsettings(RankingSettings& out, std::string_view path);

// An address the upload may send to: "http://" or "https://" followed by
// something, and no spaces or control characters anywhere.
bool isrankingurl(std::string_view url);

// The values sent, as the send button makes them from the dialog's fields:
// the name cut to 31 bytes, mail and comment to 254 (never inside a
// double-byte character); an empty mail becomes "@" (and is remembered so),
// an empty comment becomes "ノーコメント" (only sent).
struct RankingEntry {
    std::string name;
    std::string mail;
    std::string comment;
};
RankingEntry makerankingentry(std::string_view name, std::string_view mail, std::string_view comment);

// The first bytes of text, at most max, ending on a whole CP932 character.
std::string cutcp932(std::string_view text, size_t max);

// Every byte but A-Z a-z 0-9 - . _ ~ as "%XX" (upper-case hexadecimal).
std::string percentencode(std::string_view bytes);

// "<url>?&score=<score>&name=<name>&mail=<mail>&comment=<comment>", the
// three texts percent-encoded.
std::string rankingurl(std::string_view base, int score, const RankingEntry& entry);

// The user agent of the request, "ころころDASH" (CP932).
std::string rankingagent();

// rankdat.dat: the name, a line feed, the mail.  Reading strips only a
// trailing CR or LF from the name's line; a file that cannot be read gives
// empty fields (and 0).  Writing replaces the file atomically; 1 on success.
struct RankingMemo {
    std::string name;
    std::string mail;
};
RankingMemo parserankdat(std::string_view bytes);
std::string formatrankdat(std::string_view name, std::string_view mail);
int loadrankdat(RankingMemo& out);
int loadrankdat(RankingMemo& out, std::string_view path);
int saverankdat(std::string_view name, std::string_view mail);
int saverankdat(std::string_view name, std::string_view mail, std::string_view path);

// What the service's reply means for the player.
enum class RankingOutcome {
    retry,      // no usable reply: the retry question
    ranked,     // rank is 1 or more
    notranked,  // the score did not enter the ranking
};
struct RankingResult {
    RankingOutcome outcome = RankingOutcome::retry;
    int rank = 0;
};

// A finished request read strictly: anything but a complete 2xx reply is
// retry; then the body without surrounding blanks and one trailing line
// end: "error" is retry, 1 to 9 digits are that rank (0 is not ranked), a
// number that is no rank (a sign, ten or more digits) is retry, anything
// else is not ranked.
RankingResult readrankingreply(const plat::httpreply& reply);
RankingResult readrankingbody(std::string_view body);

// One send: started, polled from the dialog's loop, aborted or finished.
class RankingSend {
public:
    // Starts the request (ending a running one first).  1 when it runs; 0
    // when it could not start, and result() is then retry.
    int start(const RankingSettings& settings, int score, const RankingEntry& entry);
    // Waits at most waitms for the network (0: never blocks).  1 while the
    // request runs, 0 once it is over.
    int poll(int waitms = 0);
    // Ends the request at once; the result is retry.
    void abort();
    bool running() const { return http_.running(); }
    // The result once running() is false.
    RankingResult result() const;
    // The address of the last request (for logs and tests).
    const std::string& url() const { return url_; }

private:
    plat::http http_;
    std::string url_;
    bool reported_ = false;  // the failure's line on stderr is written once
};
