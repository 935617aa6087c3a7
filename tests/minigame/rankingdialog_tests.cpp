// The ranking upload's dialog, headless: inetrank on a game object whose
// process has a game window, the dialog driven by the action queue, the
// ranking service played by the stub server.
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/argstack.h"
#include "gamefixture.h"
#include "httpstub.h"
#include "jz3/app.h"
#include "minigame/ranking.h"
#include "minigame/rankingdialog.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace {

using plat::dialogactionkind;

constexpr const char* caption = "ころころDASH";
// Texts are compared byte for byte. This one ends in an ASCII question mark, while the
// congratulation ends in a full-width one.
constexpr const char* retrytext = "送信失敗しました。\nもう一度送信してみますか?";
constexpr const char* notrankedtext = "残念ながらランクインしてなかったみたい。\nまた挑戦してね！";
constexpr const char* cgipath = "/cgi-local/cdscore/cdscore.cgi";

// Answers 0 to every message and passes nothing on to the default procedure, so the owner window
// does nothing by itself.
plat::lresult ownerproc(plat::hwnd, uint32_t, plat::wparam, plat::lparam) { return 0; }

// Seconds on the monotonic clock (<chrono> does not build with the CP932
// execution character set).
double seconds() {
    // The platform's own clock can be set by a test and is moved on by the headless modal loop, so
    // it cannot tell how long a request really took.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Actions wait in the queue until a dialog runs, so a test queues the player's whole input first
// and then calls inetrank, which blocks until the dialog has closed.
void act(dialogactionkind k, int id = 0, std::string text = {}) { plat::queuedialogaction({k, id, std::move(text)}); }

class RankingDialogTest : public GameTest {
protected:
    stub::server server;
    jz3DXGApp app;
    CDash* game = nullptr;

    void SetUp() override {
        GameTest::SetUp();
        plat::wndclass wc;
        wc.lpfnWndProc = ownerproc;
        wc.lpszClassName = "rankingtestowner";
        plat::registerclass(wc);
        app.hwnd = plat::createwindowex(0, "rankingtestowner", "game", plat::WS_CAPTION | plat::WS_VISIBLE, 0, 0, 640,
                                        480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(app.hwnd, nullptr);
        process->app = &app;
        currentprocess = process;
        // A rankdat.dat left by an earlier run would fill in the name and mail fields, which the
        // tests expect to start without a remembered sender.
        remove("rankdat.dat");
        // One second keeps the timeout case short. Tests that need other limits write the file
        // again before they call inetrank.
        setini("[ranking]\nurl=" + server.url(cgipath) + "\ntimeout=1\nconnecttimeout=1\n");
        plat::cleardialogs();
        plat::clearshellrequests();
        plat::clearmessageboxes();
        game = new CDash;
    }

    void TearDown() override {
        delete game;
        currentprocess = nullptr;
        // The app is a member of this fixture, so the process must let go of it before
        // GameTest::TearDown runs.
        process->app = nullptr;
        plat::msg m;
        // Empties the message queue, with no window or range filter, so that no message left by
        // this test reaches the next one.
        while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        plat::destroywindow(app.hwnd);
        app.hwnd = nullptr;
        remove("rankdat.dat");
        remove("ranking.ini");
        plat::cleardialogs();
        GameTest::TearDown();
    }

    static std::filesystem::path hostfile(const std::string& name) {
        return std::filesystem::current_path() / plat::hostpath(dataPath(name));
    }
    static void remove(const std::string& name) {
        // With an error code the call does not throw, so removing a file that is not there is
        // fine.
        std::error_code ec;
        std::filesystem::remove(hostfile(name), ec);
    }
    void setini(const std::string& text) { gamefiles::puttext(std::filesystem::current_path(), "ranking.ini", text); }
    static std::string read(const std::string& name) {
        std::vector<uint8_t> bytes;
        // A file that cannot be read gives the same empty string as an empty file.
        if (!plat::readall(dataPath(name), bytes)) return {};
        return std::string(bytes.begin(), bytes.end());
    }

    // The player types a name (and a mail) and presses send.
    static void sendas(const std::string& name, const std::string& mail = "") {
        act(dialogactionkind::settext, idc_name, name);
        // An empty mail leaves the field as the dialog opened it, so a remembered address stays.
        if (!mail.empty()) act(dialogactionkind::settext, idc_mail, mail);
        act(dialogactionkind::click, idc_send);
    }

    // The 7 stands for the script's first argument, which is stored in uploadunused and plays no
    // part in the request.
    int inetrank(int score) { return runrankingupload(game, 7, score); }

    static plat::dialogrecord last() {
        auto v = plat::dialogs();
        return v.empty() ? plat::dialogrecord{} : v.back();
    }
    static std::vector<plat::messageboxrecord> boxes() { return plat::messageboxes(); }
};

TEST_F(RankingDialogTest, TheDialogShowsTheTemplateAndTheScore) {
    // Without a queued action that ends it, the dialog would have nothing to close it. Escape
    // closes it without sending.
    act(dialogactionkind::escape);
    EXPECT_EQ(inetrank(4321), 1);
    EXPECT_EQ(uploadscore, 4321);
    EXPECT_EQ(uploadunused, 7);
    plat::dialogrecord r = last();
    EXPECT_EQ(r.name, "IDD_DIALOG_RANKING");
    EXPECT_EQ(r.caption, "インターネットランキング");
    ASSERT_FALSE(r.states.empty());
    std::vector<std::string> statics;
    // The labels share the id -1, so they can only be checked as a list in template order.
    for (const plat::dialogcontrolrecord& c : r.states.front().controls)
        if (c.id == -1) statics.push_back(c.text);
    EXPECT_EQ(statics, (std::vector<std::string>{"なまえ", "メール", "一言", "スコア", "てん"}));
    EXPECT_EQ(r.opened(idc_send)->text, "送信");
    EXPECT_EQ(r.opened(idc_cancel)->text, "ｷｬﾝｾﾙ");
    EXPECT_EQ(r.opened(idc_score)->text, "4321");
    EXPECT_FALSE(r.opened(idc_score)->enabled);
    EXPECT_EQ(r.opened(idc_name)->text, "");
    EXPECT_EQ(r.states.front().focus, idc_name);
    EXPECT_EQ(server.count(), 0u);
    EXPECT_EQ(game->busy, 0);
}

TEST_F(RankingDialogTest, ARankIsCongratulatedAndYesOpensTheRankingPage) {
    server.push(stub::reply::ok("12"));
    sendas("たろう", "a@b");
    plat::queuemessageboxanswer(plat::idyes);
    EXPECT_EQ(inetrank(900), 1);
    ASSERT_EQ(server.count(), 1u);
    stub::request q = server.requests()[0];
    EXPECT_EQ(q.path, cgipath);
    // Texts go out as percent-encoded CP932: た is the bytes 82 BD and becomes %82%BD. A second
    // byte that is a plain letter stays as it is, so 83 6D becomes %83m. The comment field was
    // left empty, and a fixed text is sent in its place.
    EXPECT_EQ(q.query, "&score=900&name=%82%BD%82%EB%82%A4&mail=a%40b&comment=%83m%81%5B%83R%83%81%83%93%83g");
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, "おめでとう！12位にランクインしたよ！。\nランキングを確認しに行く？");
    EXPECT_EQ(b[0].caption, caption);
    EXPECT_EQ(b[0].type, unsigned(plat::mb_yesno));
    // The page opened is the bare address from the setting, without the query of the upload.
    EXPECT_EQ(plat::shellrequests(), std::vector<std::string>{server.url(cgipath)});
    EXPECT_EQ(last().messageboxes.size(), 1u);
    EXPECT_EQ(game->busy, 0);
}

TEST_F(RankingDialogTest, NoOnTheCongratulationOpensNothing) {
    // The line end after the number must not spoil the rank. No answer is queued, so the
    // congratulation gets the headless default, No.
    server.push(stub::reply::ok("3\r\n"));
    sendas("x");
    EXPECT_EQ(inetrank(1), 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "おめでとう！3位にランクインしたよ！。\nランキングを確認しに行く？");
    EXPECT_TRUE(plat::shellrequests().empty());
}

TEST_F(RankingDialogTest, ZeroAndOtherTextsAreNotRanked) {
    // A reply that is no number counts as not ranked and is not asked about again; only the word
    // "error" among such texts leads to the retry question.
    for (const char* body : {"0", "ok"}) {
        // The list of boxes runs on through the whole test, so it is cleared for each reply to
        // make the count of one hold.
        plat::clearmessageboxes();
        server.push(stub::reply::ok(body));
        sendas("x");
        inetrank(1);
        auto b = boxes();
        ASSERT_EQ(b.size(), 1u) << body;
        EXPECT_EQ(b[0].text, notrankedtext) << body;
        EXPECT_EQ(b[0].type, unsigned(plat::mb_ok));
    }
    EXPECT_TRUE(plat::shellrequests().empty());
}

// Every failed send asks again; No (the headless default) closes the dialog
// without a result message.  The setting's timeout is 1 s.
TEST_F(RankingDialogTest, FailedSendsAskAgainAndNoCloses) {
    // Each row must fail for its own reason. 1234567890 still fits in a 32-bit int, so it is
    // refused for its ten digits and not for an overflow.
    struct row {
        const char* what;
        stub::reply reply;
    } rows[] = {
        {"error", stub::reply::ok("error")},
        {"error with a line end", stub::reply::ok("error\r\n")},
        {"status 500", [] {
             // The body would be a good rank, so the status alone makes this send fail.
             stub::reply r = stub::reply::ok("12");
             r.status = 500;
             return r;
         }()},
        {"negative", stub::reply::ok("-5")},
        {"ten digits", stub::reply::ok("1234567890")},
        // Last: the stub answers one connection at a time and is still
        // waiting on this one when the test ends.
        {"timeout", [] {
             stub::reply r = stub::reply::ok("12");
             // Three seconds is well past the timeout of one second in the setting, so the client
             // gives up before the reply comes.
             r.delayms = 3000;
             return r;
         }()},
    };
    for (const row& r : rows) {
        plat::clearmessageboxes();
        // The server counts requests over the whole test, so each row compares with the count
        // before it. Exactly one more shows that No sent nothing again.
        size_t before = server.count();
        server.push(r.reply);
        sendas("x");
        EXPECT_EQ(inetrank(5), 1);
        EXPECT_EQ(server.count(), before + 1) << r.what;
        auto b = boxes();
        ASSERT_EQ(b.size(), 1u) << r.what;
        EXPECT_EQ(b[0].text, retrytext) << r.what;
        EXPECT_EQ(b[0].caption, caption);
        EXPECT_EQ(b[0].type, unsigned(plat::mb_yesno));
        EXPECT_EQ(last().result, 0);
    }
}

TEST_F(RankingDialogTest, ARefusedConnectionAsksAgain) {
    // Nothing accepts a connection at this address, so the send fails without any reply, yet the
    // player gets the same question as for a bad one.
    stub::refusing nobody;
    setini("[ranking]\nurl=" + nobody.url(cgipath) + "\n");
    sendas("x");
    inetrank(5);
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, retrytext);
}

TEST_F(RankingDialogTest, YesOnTheRetryQuestionSendsTheSameValuesAgain) {
    server.push(stub::reply::ok("error"));
    server.push(stub::reply::ok("12"));
    sendas("x", "m");
    // Answers are used in the order the boxes come up, one for each box.
    plat::queuemessageboxanswer(plat::idyes);  // the retry question
    plat::queuemessageboxanswer(plat::idno);   // the congratulation
    inetrank(77);
    ASSERT_EQ(server.count(), 2u);
    auto q = server.requests();
    // The target holds the path and the whole query, so equal targets mean that score, name, mail
    // and comment were all sent unchanged.
    EXPECT_EQ(q[0].target, q[1].target);
    auto b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].text, retrytext);
    EXPECT_EQ(b[1].text, "おめでとう！12位にランクインしたよ！。\nランキングを確認しに行く？");
}

TEST_F(RankingDialogTest, AnEmptyNameIsAskedForAndTheDialogStays) {
    server.push(stub::reply::ok("0"));
    act(dialogactionkind::settext, idc_mail, "m");
    // The name is still empty at this click, so it only brings up the box. The sendas after it
    // works on the same dialog, which is why one reply is enough and one dialog is recorded.
    act(dialogactionkind::click, idc_send);
    sendas("x");
    inetrank(5);
    auto b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].text, "名前を入力してください。");
    EXPECT_EQ(b[0].caption, caption);
    EXPECT_EQ(b[0].type, unsigned(plat::mb_ok));
    EXPECT_EQ(b[1].text, notrankedtext);
    EXPECT_EQ(server.count(), 1u);
    EXPECT_EQ(plat::dialogs().size(), 1u);
}

TEST_F(RankingDialogTest, TheNextDialogShowsTheNameAndMailOfTheLastSend) {
    server.push(stub::reply::ok("0"));
    sendas("はなこ");
    inetrank(5);
    // The file holds the name, a line end and the mail. No mail was typed, and "@" is what is kept
    // for it; the comment is not kept.
    EXPECT_EQ(read("rankdat.dat"), "はなこ\r\n@") << "written in text mode";
    act(dialogactionkind::escape);
    inetrank(6);
    plat::dialogrecord r = last();
    EXPECT_EQ(r.opened(idc_name)->text, "はなこ");
    EXPECT_EQ(r.opened(idc_mail)->text, "@");
    EXPECT_EQ(r.opened(idc_comment)->text, "");
}

TEST_F(RankingDialogTest, EscapeWhileSendingAbortsIntoTheRetryQuestion) {
    stub::reply slow = stub::reply::ok("12");
    slow.delayms = 5000;
    server.push(slow);
    // The reply takes 5 seconds and the timeout is 30, so only the abort can bring the call back
    // within the 4 seconds tested below.
    setini("[ranking]\nurl=" + server.url(cgipath) + "\ntimeout=30\n");
    sendas("x");
    // Queued right behind the click on send, this escape arrives while the request is under way.
    // It stops the request and not the dialog, and the default No to the retry question then
    // closes it.
    act(dialogactionkind::escape);
    double start = seconds();
    inetrank(5);
    EXPECT_LT(seconds() - start, 4.0) << "the request was aborted, not waited for";
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, retrytext);
    // While it sent: the send button and the fields took no input, the
    // cancel button stayed, the status line and the wait cursor showed.
    bool sawsending = false;
    for (const plat::dialogstate& s : last().states) {
        if (s.status != "送信中…") continue;
        sawsending = true;
        EXPECT_TRUE(s.waitcursor);
        for (int id : {idc_send, idc_name, idc_mail, idc_comment})
            EXPECT_FALSE(plat::dialogrecord::control(&s, id)->enabled) << id;
        EXPECT_TRUE(plat::dialogrecord::control(&s, idc_cancel)->enabled);
    }
    // Guards the loop above, whose checks would pass unnoticed if no recorded state had the
    // sending status.
    EXPECT_TRUE(sawsending);
    plat::dialogstate end = last().states.back();
    EXPECT_EQ(end.status, "");
    EXPECT_FALSE(end.waitcursor);
}

// The ticks stood still while the dialog was open: the loop goes on from
// the time the dialog closed instead of running every missed tick at once.
TEST_F(RankingDialogTest, TheGameTicksOnFromWhenTheDialogClosed) {
    plat::setclock(1000);
    app.lasttime = 1000;
    // Typing takes a while: the headless modal loop moves the clock on.
    for (int i = 0; i < 20; ++i) act(dialogactionkind::settext, idc_comment, std::string(size_t(i), 'x'));
    act(dialogactionkind::escape);
    inetrank(5);
    // The clock started at 1000, so more than a second has passed in the dialog. That makes the
    // next check mean something: lasttime has to be moved up to the present.
    EXPECT_GT(plat::timegettime(), 1000u + 1000u);
    EXPECT_EQ(app.lasttime, double(plat::timegettime()));
}

TEST_F(RankingDialogTest, WithoutAUsableSettingNoDialogOpens) {
    // The cases are no file at all, a scheme other than http, and an address with a space in it.
    for (const char* ini : {"", "[ranking]\nurl=ftp://rank.example/x\n", "[ranking]\nurl=http://a b/\n"}) {
        if (*ini) setini(ini);
        else remove("ranking.ini");
        // Only there to close a dialog, should one open against expectation, so that the test
        // fails instead of hanging.
        act(dialogactionkind::escape);
        // The result is 1 here as well as after a finished upload, so it does not tell whether
        // anything was sent.
        EXPECT_EQ(inetrank(5), 1) << ini;
        EXPECT_TRUE(plat::dialogs().empty()) << ini;
        EXPECT_EQ(game->busy, 0);
        plat::cleardialogs();
    }
    EXPECT_EQ(server.count(), 0u);
}

// Boxes drawn in the game window, as on a desktop where its own message
// boxes cannot open: the retry question comes up over the dialog, Yes sends
// again, and the congratulation is answered there too.
TEST_F(RankingDialogTest, TheRetryQuestionIsAnsweredInTheGameWindowAndYesSendsAgain) {
    plat::display* device = plat::createdisplay(app.hwnd, 640, 480, plat::fmt_r5g6b5);
    ASSERT_NE(device, nullptr);
    plat::dialogbackdrop b;
    b.device = &device;
    b.frame = &jz3DXGBase::s_backbuffer;
    plat::setmessageboxbackdrop(app.hwnd, &b);
    // From here the boxes are worked by the same action queue as the dialog, so the answers below
    // are keys and clicks and not queued message box answers.
    plat::setheadlessboxesinwindow(true);
    plat::clearpresents();
    server.push(stub::reply::ok("error"));
    server.push(stub::reply::ok("12"));
    sendas("x", "m");
    act(dialogactionkind::wait);
    act(dialogactionkind::key, plat::VK_RETURN);  // the retry question: Yes, its first button
    act(dialogactionkind::wait);
    // A button in a box is clicked by the id it answers with.
    act(dialogactionkind::click, plat::idno);  // the congratulation: No
    inetrank(77);
    EXPECT_EQ(plat::queueddialogactions(), 0u);
    ASSERT_EQ(server.count(), 2u);
    EXPECT_EQ(server.requests()[0].target, server.requests()[1].target);
    auto bx = boxes();
    ASSERT_EQ(bx.size(), 2u);
    EXPECT_EQ(bx[0].text, retrytext);
    const char* congratulation = "おめでとう！12位にランクインしたよ！。\nランキングを確認しに行く？";
    EXPECT_EQ(bx[1].text, congratulation);
    EXPECT_TRUE(plat::shellrequests().empty());
    // The last picture shown: the congratulation's caption bar over the
    // dialog, in the game window.
    auto shown = plat::lastpresents(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].window, app.hwnd);
    // The place of the box follows from its text, caption, type and owner, so these must be the
    // ones the dialog used.
    plat::rect box = plat::messageboxrect(congratulation, caption, plat::mb_yesno, app.hwnd);
    // Packs the colour 10, 36, 106 into 5, 6 and 5 bits: 1 << 11 is 2048, 9 << 5 is 288, and 13 is
    // added, giving 2349.
    uint16_t captionbar = uint16_t((10 >> 3) << 11 | (36 >> 2) << 5 | (106 >> 3));
    EXPECT_EQ(shown[0].pixels[size_t(box.top + 5) * 640 + size_t(box.left + 6)], captionbar);
    // The backdrop and the display pointer are locals of this test, so the window must forget them
    // before they go.
    plat::setmessageboxbackdrop(app.hwnd, nullptr);
    plat::destroydisplay(device);
}

}  // namespace
