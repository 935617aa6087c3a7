// The ranking upload without its dialog: settings, the request as the
// service receives it (against the stub server), the reading of replies
// and rankdat.dat.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "httpstub.h"
#include "minigame/ranking.h"
#include "tempdir.h"

namespace {

// The game folder's name as a host path (UTF-8) and as the system writes
// it (CP932, compiled from the same text).
const char* const gamedirhost = reinterpret_cast<const char*>(u8"apps/雲雀草");

// Gives each test its own game folder; the wrapped put() and get() take a bare file name in it.
class RankingTest : public testsupport::scratchdir {
protected:
    void SetUp() override {
        scratchdir::SetUp();
        std::filesystem::create_directories(gamedirhost);
    }
    static void put(const std::string& name, const std::string& bytes) {
        scratchdir::put(std::string(gamedirhost) + "/" + name, bytes);
    }
    static std::string get(const std::string& name) { return scratchdir::get(std::string(gamedirhost) + "/" + name); }
    // Lists every entry of the folder, whatever its name, so a leftover temporary file would show.
    // The order is unspecified, so a comparison with a fixed list is dependable only for a single
    // entry.
    static std::vector<std::string> gamefiles() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(gamedirhost))
            names.push_back(e.path().filename().string());
        return names;
    }
};

// Starts with one empty part and adds one per separator, so empty fields are kept: "&a" gives ""
// and "a", and an empty string gives one empty part.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// ---------------------------------------------------------------- settings

TEST_F(RankingTest, SettingsFromTheGameFolder) {
    RankingSettings s;
    put("ranking.ini", "[ranking]\r\nurl=http://rank.example/cgi-local/cdscore/cdscore.cgi\r\n");
    ASSERT_EQ(loadrankingsettings(s), 1);
    EXPECT_EQ(s.url, "http://rank.example/cgi-local/cdscore/cdscore.cgi");
    EXPECT_EQ(s.connecttimeout, 5);
    EXPECT_EQ(s.timeout, 15);

    // The url of another section is ignored, key names match in either case, blanks round the
    // equals sign and quotes round the value are dropped, and the address keeps its own spelling:
    // HTTPS stays in capitals.
    put("ranking.ini", "[other]\nurl=http://no/\n[ranking]\nURL = \"HTTPS://rank.example/x.cgi\"\nconnecttimeout=2\ntimeout=30\n");
    ASSERT_EQ(loadrankingsettings(s), 1);
    EXPECT_EQ(s.url, "HTTPS://rank.example/x.cgi");
    EXPECT_EQ(s.connecttimeout, 2);
    EXPECT_EQ(s.timeout, 30);

    // A long address is no problem.
    const std::string longurl = "http://rank.example/" + std::string(2000, 'a');
    put("ranking.ini", "[ranking]\nurl=" + longurl + "\n");
    ASSERT_EQ(loadrankingsettings(s), 1);
    EXPECT_EQ(s.url, longurl);
}

TEST_F(RankingTest, InvalidSettingsMeanNoConnectionWithOneLineOnStderr) {
    const char* const inis[] = {
        nullptr,  // no file
        "",
        "[ranking]\n",
        "[ranking]\nurl=\n",
        "url=http://outside.a.section/\n",
        "[ranking]\nurl=ftp://rank.example/\n",
        "[ranking]\nurl=file:///etc/passwd\n",
        "[ranking]\nurl=rank.example/x.cgi\n",
        "[ranking]\nurl=http://\n",
        "[ranking]\nurl=http://rank.example/a b.cgi\n",
        "[ranking]\nurl=http://rank.example/a\tb.cgi\n",
        "[ranking]\nurl=http://rank.example/a\x01" "b.cgi\n",
        "[ranking]\nurl=http://rank.example/a\x7f" "b.cgi\n",
        "[ranking]\nurl=http://rank.example/\ntimeout=0\n",
        "[ranking]\nurl=http://rank.example/\ntimeout=-3\n",
        "[ranking]\nurl=http://rank.example/\ntimeout=abc\n",
        "[ranking]\nurl=http://rank.example/\nconnecttimeout=0\n",
        "[ranking]\nurl=http://rank.example/\nconnecttimeout=3601\n",
        "[ranking]\nurl=http://rank.example/\ntimeout=4294967296\n",
    };
    for (const char* ini : inis) {
        SCOPED_TRACE(ini ? ini : "(no file)");
        std::error_code ec;
        std::filesystem::remove(std::string(gamedirhost) + "/ranking.ini", ec);
        if (ini) put("ranking.ini", ini);
        RankingSettings s;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(loadrankingsettings(s), 0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("ranking.ini"), std::string::npos) << err;
        // A single bad value rejects the whole file: with timeout=0 the valid url beside it is not
        // handed out either.
        EXPECT_TRUE(s.url.empty());
    }
}

// ---------------------------------------------------------------- request

TEST(RankingRequest, EntryAndAddress) {
    const std::string base = "http://rank.example/cgi-local/cdscore/cdscore.cgi";
    const std::string fortybytes = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    ASSERT_EQ(fortybytes.size(), 40u);
    // A two-byte character after these 30 bytes would end at byte 32, past the limit of 31.
    // Cutting at 31 would leave its lead byte alone, so the whole character is dropped and 30
    // bytes remain.
    const std::string thirty(30, 'n');
    struct Case {
        const char* what;
        std::string name, mail, comment;
        int score;
        std::string sentname, sentmail, sentcomment;  // as remembered / sent, before encoding
        std::string query;                            // everything after base
    };
    // Encoding works byte by byte: letters, digits and - . _ ~ stay, other bytes become % and two
    // capital hex digits. A trail byte that happens to be a letter therefore stays plain: \x83\x6d
    // is sent as %83m, while \x83\x5c becomes %83%5C. Each query starts with ?&, so its first
    // parameter is empty.
    const Case cases[] = {
        {"plain", "kuro", "k@example.jp", "hi", 1234, "kuro", "k@example.jp", "hi",
         "?&score=1234&name=kuro&mail=k%40example.jp&comment=hi"},
        {"space and ampersand", "a b&c=d", "m", "x y", 7, "a b&c=d", "m", "x y",
         "?&score=7&name=a%20b%26c%3Dd&mail=m&comment=x%20y"},
        {"unreserved kept", "A-z.0_9~", "m", "c", 0, "A-z.0_9~", "m", "c",
         "?&score=0&name=A-z.0_9~&mail=m&comment=c"},
        {"CP932 byte by byte", "\x82\xb1\x82\xeb", "m", "\x83\x5c", 5, "\x82\xb1\x82\xeb", "m", "\x83\x5c",
         "?&score=5&name=%82%B1%82%EB&mail=m&comment=%83%5C"},
        {"a 40-byte name sends 31", fortybytes, "m", "c", 1, fortybytes.substr(0, 31), "m", "c",
         "?&score=1&name=" + fortybytes.substr(0, 31) + "&mail=m&comment=c"},
        {"never half a character", thirty + "\x82\xb1", "m", "c", 1, thirty, "m", "c",
         "?&score=1&name=" + thirty + "&mail=m&comment=c"},
        {"empty mail and comment", "kuro", "", "", 99, "kuro", "@",
         "\x83\x6d\x81\x5b\x83\x52\x83\x81\x83\x93\x83\x67",
         "?&score=99&name=kuro&mail=%40&comment=%83m%81%5B%83R%83%81%83%93%83g"},
        {"negative score", "kuro", "m", "c", -5, "kuro", "m", "c", "?&score=-5&name=kuro&mail=m&comment=c"},
        {"control bytes escaped", "a\r\n", "m", "%", 1, "a\r\n", "m", "%",
         "?&score=1&name=a%0D%0A&mail=m&comment=%25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cutting and default texts are settled here, before encoding, so the limits count raw
        // bytes: a 31-byte name may grow to 93 in the address.
        const RankingEntry e = makerankingentry(c.name, c.mail, c.comment);
        EXPECT_EQ(e.name, c.sentname);
        EXPECT_EQ(e.mail, c.sentmail);
        EXPECT_EQ(e.comment, c.sentcomment);
        EXPECT_EQ(rankingurl(base, c.score, e), base + c.query);
    }
    // The default comment is the game's own text.
    EXPECT_EQ(makerankingentry("n", "m", "").comment, "ノーコメント");
    // Mail and comment keep up to 254 bytes.
    const RankingEntry longer = makerankingentry("n", std::string(300, 'm'), std::string(253, 'c') + "\x82\xb1");
    EXPECT_EQ(longer.mail, std::string(254, 'm'));
    // 253 + 2 bytes is one over the limit, so the two-byte character goes whole and 253 bytes
    // remain, not 254.
    EXPECT_EQ(longer.comment, std::string(253, 'c'));
}

TEST_F(RankingTest, TheServiceReceivesOneParameterPerField) {
    stub::server server;
    server.push(stub::reply::ok("3"));
    RankingSettings s;
    s.url = server.url("/cgi-local/cdscore/cdscore.cgi");
    RankingSend send;
    ASSERT_EQ(send.start(s, 4321, makerankingentry("a b&c", "", "")), 1);
    // poll() returns nonzero while the transfer runs; the result is final only once it returns 0.
    while (send.poll(50)) {
    }
    EXPECT_EQ(send.result().outcome, RankingOutcome::ranked);
    ASSERT_EQ(server.count(), 1u);
    const stub::request q = server.requests()[0];
    EXPECT_EQ(q.path, "/cgi-local/cdscore/cdscore.cgi");
    // The literal is split because D and A are hex digits and would be read as part of the \xeb
    // escape.
    EXPECT_EQ(q.agent, "\x82\xb1\x82\xeb\x82\xb1\x82\xeb" "DASH");
    // The query opens with &, which gives the empty first part. An & inside the name arrives as
    // %26, so it does not split the field, and the empty mail and comment have become their
    // default texts.
    EXPECT_EQ(split(q.query, '&'), (std::vector<std::string>{"", "score=4321", "name=a%20b%26c", "mail=%40",
                                                             "comment=%83m%81%5B%83R%83%81%83%93%83g"}));
    EXPECT_TRUE(q.hasheader("Cache-Control: no-cache"));
}

// ---------------------------------------------------------------- replies

TEST(RankingReply, Bodies) {
    struct Case {
        const char* body;
        RankingOutcome outcome;
        int rank;
    };
    // Blanks and line ends round the text are dropped first. One to nine digits are a rank,
    // leading zeros allowed (007 is 7), with 0 for not ranked. Ten digits or more, a sign before a
    // number and the word error ask for a retry; other text, and an empty body, count as not
    // ranked.
    const Case cases[] = {
        {"12", RankingOutcome::ranked, 12},
        {"12\n", RankingOutcome::ranked, 12},
        {"12\r\n", RankingOutcome::ranked, 12},
        {" 12 \r\n", RankingOutcome::ranked, 12},
        {"\t007\t", RankingOutcome::ranked, 7},
        {"123456789", RankingOutcome::ranked, 123456789},
        {"0", RankingOutcome::notranked, 0},
        {"000\n", RankingOutcome::notranked, 0},
        {"ok", RankingOutcome::notranked, 0},
        {"", RankingOutcome::notranked, 0},
        {"12th", RankingOutcome::notranked, 0},
        {"1 2", RankingOutcome::notranked, 0},
        {"<html>oops</html>", RankingOutcome::notranked, 0},
        {"error", RankingOutcome::retry, 0},
        {"error\r\n", RankingOutcome::retry, 0},
        {"error\n", RankingOutcome::retry, 0},
        {" error ", RankingOutcome::retry, 0},
        {"-5", RankingOutcome::retry, 0},
        {"+5", RankingOutcome::retry, 0},
        {"1234567890", RankingOutcome::retry, 0},
        {"99999999999999999999", RankingOutcome::retry, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const RankingResult r = readrankingbody(c.body);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.rank, c.rank);
    }
    // Only the word itself is the error reply.
    EXPECT_EQ(readrankingbody("errors").outcome, RankingOutcome::notranked);
    EXPECT_EQ(readrankingbody("ERROR").outcome, RankingOutcome::notranked);
}

TEST(RankingReply, AgainstTheServer) {
    struct Case {
        const char* what;
        stub::reply reply;
        RankingOutcome outcome;
        int rank;
    };
    // The transfer is judged before the body: a 3 under status 500 and a 1234 broken off after one
    // byte are retries, though 3 or 1 would read as ranks. 204 is accepted, and its empty body
    // reads as not ranked. The body over 1 KiB is 1 + 1024 = 1025 bytes; with its blanks dropped
    // it would be rank 1, so the retry shows the size limit at work.
    const Case cases[] = {
        {"12", stub::reply::ok("12"), RankingOutcome::ranked, 12},
        {"12 in chunks", stub::reply::ok("12\r\n").inchunks(), RankingOutcome::ranked, 12},
        {"0", stub::reply::ok("0"), RankingOutcome::notranked, 0},
        {"ok", stub::reply::ok("ok"), RankingOutcome::notranked, 0},
        {"error", stub::reply::ok("error"), RankingOutcome::retry, 0},
        {"error CR LF", stub::reply::ok("error\r\n"), RankingOutcome::retry, 0},
        {"500 with a number", stub::reply::ok("3").code(500), RankingOutcome::retry, 0},
        {"404 page", stub::reply::ok("not here").code(404), RankingOutcome::retry, 0},
        {"204", stub::reply::ok("").code(204), RankingOutcome::notranked, 0},
        {"truncated", stub::reply::ok("1234").cutafter(1), RankingOutcome::retry, 0},
        {"over 1 KiB", stub::reply::ok("1" + std::string(1024, ' ')), RankingOutcome::retry, 0},
        {"-5", stub::reply::ok("-5"), RankingOutcome::retry, 0},
        {"ten digits", stub::reply::ok("1234567890"), RankingOutcome::retry, 0},
        {"redirect to the rank", stub::reply::redirect("/elsewhere"), RankingOutcome::ranked, 8},
        {"redirect to another scheme", stub::reply::redirect("file:///etc/passwd"), RankingOutcome::retry, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub::server server;
        server.push(c.reply);
        // Queued in every case, but asked for only when a redirect is followed; a redirect to
        // file: is refused, so the 8 is not seen there.
        server.push(stub::reply::ok("8"));  // where the redirect leads
        RankingSettings s;
        s.url = server.url("/cgi-local/cdscore/cdscore.cgi");
        RankingSend send;
        ASSERT_EQ(send.start(s, 1, makerankingentry("n", "m", "c")), 1);
        EXPECT_TRUE(send.running());
        EXPECT_EQ(send.result().outcome, RankingOutcome::retry);  // nothing final yet
        ::testing::internal::CaptureStderr();
        while (send.poll(50)) {
        }
        ::testing::internal::GetCapturedStderr();
        const RankingResult r = send.result();
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.rank, c.rank);
    }
}

TEST(RankingReply, NoServerTimeoutAndAbort) {
    RankingSettings s;
    const RankingEntry e = makerankingentry("n", "m", "c");
    {
        stub::refusing nobody;
        s.url = nobody.url("/x.cgi");
        RankingSend send;
        // start() succeeds even with nobody listening; the refusal shows only through poll(), the
        // result and one line on stderr.
        ASSERT_EQ(send.start(s, 1, e), 1);
        ::testing::internal::CaptureStderr();
        while (send.poll(50)) {
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(send.result().outcome, RankingOutcome::retry);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    stub::server server;
    server.push(stub::reply::ok("1").after(30000));  // cut short when the server stops
    s.url = server.url("/x.cgi");
    // Much shorter than the delay of the reply, so the send ends by its timeout, and the polling
    // loop ends with it.
    s.timeout = 1;
    {
        RankingSend send;
        ASSERT_EQ(send.start(s, 1, e), 1);
        ::testing::internal::CaptureStderr();
        while (send.poll(50)) {
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(send.result().outcome, RankingOutcome::retry);
    }
    {
        // Raised again so that abort(), and not the timeout, is what ends this send.
        s.timeout = 15;
        RankingSend send;
        ASSERT_EQ(send.start(s, 1, e), 1);
        send.poll(0);
        send.abort();
        EXPECT_FALSE(send.running());
        // After abort() a polling loop ends at once, and the outcome is a retry, as it was before
        // the send finished.
        EXPECT_EQ(send.poll(0), 0);
        EXPECT_EQ(send.result().outcome, RankingOutcome::retry);
    }
}

// ---------------------------------------------------------------- rankdat.dat

TEST(RankingMemoFile, Lines) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string name, mail;
    };
    const Case cases[] = {
        {"as written", "kuro\r\nk@example.jp", "kuro", "k@example.jp"},
        {"LF only", "kuro\nk@example.jp", "kuro", "k@example.jp"},
        {"name without a line end keeps its last character", "kuro", "kuro", ""},
        {"name ending in CR", "kuro\r", "kuro", ""},
        {"empty file", "", "", ""},
        {"empty name", "\nm", "", "m"},
        {"mail line ends", "n\nm\r\nmore\n", "n", "m"},
        {"CP932 name whose trail byte is a backslash", "\x83\x5c\x83\x5c\r\nm", "\x83\x5c\x83\x5c", "m"},
        {"zero byte ends a field", std::string("ab\0cd\nm", 7), "ab", "m"},
        {"overlong line", std::string(300, 'x') + "\nm", std::string(255, 'x'), "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RankingMemo memo = parserankdat(c.bytes);
        EXPECT_EQ(memo.name, c.name);
        EXPECT_EQ(memo.mail, c.mail);
    }
}

TEST_F(RankingTest, MemoFileReadAndReplacedWhole) {
    // Old values are put in to show that a failed load empties both fields rather than leaving
    // them.
    RankingMemo memo{"stale", "stale"};
    EXPECT_EQ(loadrankdat(memo), 0);  // missing: empty fields
    EXPECT_EQ(memo.name, "");
    EXPECT_EQ(memo.mail, "");

    // What the send button remembers: the mail "@" for an empty one, never
    // the comment.
    const RankingEntry e = makerankingentry("\x82\xb1\x82\xeb", "", "a comment");
    // Stores the fields of the entry, already cut and filled in, so the empty mail comes back as @
    // at the next load.
    ASSERT_EQ(saverankdat(e.name, e.mail), 1);
    EXPECT_EQ(get("rankdat.dat"), "\x82\xb1\x82\xeb\r\n@");
    ASSERT_EQ(loadrankdat(memo), 1);
    EXPECT_EQ(memo.name, "\x82\xb1\x82\xeb");
    EXPECT_EQ(memo.mail, "@");

    ASSERT_EQ(saverankdat("second", "s@example.jp"), 1);
    EXPECT_EQ(get("rankdat.dat"), "second\r\ns@example.jp");
    EXPECT_EQ(gamefiles(), std::vector<std::string>{"rankdat.dat"});  // no temporary file left

    // A folder that cannot take the file: nothing written, the old file
    // elsewhere untouched.
    EXPECT_EQ(saverankdat("n", "m", "missing\\folder\\rankdat.dat"), 0);
    EXPECT_FALSE(std::filesystem::exists("missing"));
    EXPECT_EQ(get("rankdat.dat"), "second\r\ns@example.jp");
}

}  // namespace
