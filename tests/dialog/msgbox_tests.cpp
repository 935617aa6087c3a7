// Message boxes drawn in the game window, headless: each type's panel over
// the dimmed frame, its answers by key, mouse, Escape and close requests, a
// box over a dialog, and the record kept of every box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/window.h"
#include "dialogtest.h"

namespace {

using namespace plat;
using namespace dialogtest;

constexpr uint16_t rgb565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
constexpr uint16_t face = rgb565(212, 208, 200);
constexpr uint16_t captionbar = rgb565(10, 36, 106);

class MessageBoxTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        fx = std::make_unique<backdropfixture>(owner, white);
        setmessageboxbackdrop(owner, &fx->b);
        setheadlessboxesinwindow(true);
    }
    void TearDown() override {
        setmessageboxbackdrop(owner, nullptr);
        fx.reset();
        OwnerTest::TearDown();
    }

    static constexpr uint16_t white = 0xFFFF;
    static constexpr uint16_t dimmed = uint16_t((white >> 1) & 0x7BEF);
    std::unique_ptr<backdropfixture> fx;
};

const char* const text = "データが壊れています。\nデータを初期化します。";
const char* const caption = "ころころDASH";

TEST_F(MessageBoxTest, EachTypeIsDrawnWithItsButtonsOverTheDimmedFrame) {
    struct row {
        unsigned type;
        std::vector<int> buttons;  // left to right
        std::vector<int> absent;
    } rows[] = {
        {mb_ok, {idok}, {idcancel, idyes, idno}},
        {mb_okcancel, {idok, idcancel}, {idyes, idno}},
        {mb_yesno, {idyes, idno}, {idok, idcancel}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        clearpresents();
        messagebox(text, caption, r.type);  // the empty queue answers it
        auto v = lastpresents(1);
        ASSERT_EQ(v.size(), 1u);
        const presentrecord& pr = v.back();
        EXPECT_EQ(pr.window, owner);
        rect panel = messageboxrect(text, caption, r.type, owner);
        ASSERT_LT(panel.left, panel.right);
        EXPECT_NEAR((panel.left + panel.right) / 2, 320, 1);
        EXPECT_NEAR((panel.top + panel.bottom) / 2, 240, 1);
        // Outside the panel the game's frame, dimmed; the caption bar and
        // the panel's face inside it.
        EXPECT_EQ(at(pr, 5, 5), dimmed);
        EXPECT_EQ(at(pr, panel.left - 1, panel.top), dimmed);
        EXPECT_EQ(at(pr, panel.right, panel.bottom - 1), dimmed);
        EXPECT_EQ(at(pr, panel.left + 6, panel.top + 5), captionbar);
        EXPECT_EQ(at(pr, panel.left + 4, panel.bottom - 5), face);
        // Its buttons side by side, centred, the first one the default
        // (a black frame); none of another type.
        int previous = panel.left;
        for (size_t i = 0; i < r.buttons.size(); ++i) {
            rect b = messageboxrect(text, caption, r.type, owner, r.buttons[i]);
            ASSERT_LT(b.left, b.right) << r.buttons[i];
            EXPECT_GT(b.left, previous);
            previous = b.right;
            EXPECT_EQ(at(pr, b.left + 3, b.top + 3), face);
            EXPECT_EQ(at(pr, b.left, b.top) == 0, i == 0) << "the default button's frame";
            int ink = 0;
            for (int y = b.top + 3; y < b.bottom - 3; ++y)
                for (int x = b.left + 4; x < b.right - 4; ++x)
                    if (at(pr, x, y) < 0x4000) ++ink;
            EXPECT_GT(ink, 10) << "the button's label";
        }
        rect first = messageboxrect(text, caption, r.type, owner, r.buttons.front());
        rect lastb = messageboxrect(text, caption, r.type, owner, r.buttons.back());
        EXPECT_NEAR(first.left - panel.left, panel.right - lastb.right, 2);
        for (int id : r.absent) {
            rect b = messageboxrect(text, caption, r.type, owner, id);
            EXPECT_EQ(b.right - b.left, 0) << id;
        }
        // The two lines of text above the buttons, in dark ink.
        int inkrows = 0;
        for (int y = panel.top + 25; y < first.top - 4; ++y) {
            bool ink = false;
            for (int x = panel.left + 8; x < panel.right - 8; ++x)
                if (at(pr, x, y) < 0x4000) ink = true;
            inkrows += ink;
        }
        EXPECT_GT(inkrows, 14) << "two lines of 12-pixel text";
    }
    // The record of every box stays as it was, and none is a dialog.
    ASSERT_EQ(messageboxes().size(), 3u);
    EXPECT_EQ(messageboxes()[2].text, text);
    EXPECT_EQ(messageboxes()[2].type, unsigned(mb_yesno));
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(MessageBoxTest, KeysMouseAndEscapeAnswerAsEachTypeDoes) {
    struct row {
        const char* what;
        unsigned type;
        std::vector<dialogaction> actions;
        int answer;
    } rows[] = {
        {"ok: Enter", mb_ok, {{dialogactionkind::key, VK_RETURN}}, idok},
        {"ok: Escape", mb_ok, {{dialogactionkind::escape}}, idok},
        {"ok: the close box", mb_ok, {{dialogactionkind::click, SC_CLOSE}}, idok},
        {"ok: a click", mb_ok, {{dialogactionkind::click, idok}}, idok},
        {"ok/cancel: Enter", mb_okcancel, {{dialogactionkind::key, VK_RETURN}}, idok},
        {"ok/cancel: Escape", mb_okcancel, {{dialogactionkind::escape}}, idcancel},
        {"ok/cancel: the close box", mb_okcancel, {{dialogactionkind::click, SC_CLOSE}}, idcancel},
        {"ok/cancel: Tab, Space", mb_okcancel, {{dialogactionkind::key, VK_TAB}, {dialogactionkind::key, VK_SPACE}}, idcancel},
        {"ok/cancel: a click on cancel", mb_okcancel, {{dialogactionkind::click, idcancel}}, idcancel},
        {"yes/no: Enter", mb_yesno, {{dialogactionkind::key, VK_RETURN}}, idyes},
        {"yes/no: Right, Enter", mb_yesno, {{dialogactionkind::key, VK_RIGHT}, {dialogactionkind::key, VK_RETURN}}, idno},
        {"yes/no: Right, Left, Enter", mb_yesno,
         {{dialogactionkind::key, VK_RIGHT}, {dialogactionkind::key, VK_LEFT}, {dialogactionkind::key, VK_RETURN}}, idyes},
        {"yes/no: Escape and the close box do nothing", mb_yesno,
         {{dialogactionkind::escape}, {dialogactionkind::click, SC_CLOSE}, {dialogactionkind::key, VK_RETURN}}, idyes},
        {"yes/no: a click on no", mb_yesno, {{dialogactionkind::click, idno}}, idno},
        {"yes/no: nobody answers", mb_yesno, {}, idno},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const dialogaction& a : r.actions) queuedialogaction(a);
        EXPECT_EQ(messagebox(text, caption, r.type), r.answer);
        EXPECT_EQ(queueddialogactions(), 0u);
        // The character and release of the key that answered stay with the
        // box: the game's edits never get Enter's carriage return.
        msg m;
        EXPECT_FALSE(peekmessage(&m, owner, 0, 0, PM_REMOVE)) << m.message;
    }
}

dialogaction mouse(const rect& r, bool down, int dx = 0) {
    dialogaction a{dialogactionkind::mouse, down ? 1 : 0};
    a.x = (r.left + r.right) / 2 + dx;
    a.y = (r.top + r.bottom) / 2;
    return a;
}

// The player's mouse: pressed and released over a button, a pass of the
// loop apart; released away from the button it presses nothing; the close
// box of a box that Escape answers.
TEST_F(MessageBoxTest, TheMouseAnswersWhereItIsReleased) {
    rect yes = messageboxrect(text, caption, mb_yesno, owner, idyes);
    rect no = messageboxrect(text, caption, mb_yesno, owner, idno);
    for (const dialogaction& a : {mouse(no, true), mouse(no, false, 200), mouse(yes, true), mouse(yes, false)})
        queuedialogaction(a);
    EXPECT_EQ(messagebox(text, caption, mb_yesno), idyes);
    for (const dialogaction& a : {mouse(no, true), mouse(no, false)}) queuedialogaction(a);
    EXPECT_EQ(messagebox(text, caption, mb_yesno), idno);
    rect close = messageboxrect(text, caption, mb_okcancel, owner, SC_CLOSE);
    ASSERT_LT(close.left, close.right);
    rect panel = messageboxrect(text, caption, mb_okcancel, owner);
    EXPECT_GT(close.left, (panel.left + panel.right) / 2);
    for (const dialogaction& a : {mouse(close, true), mouse(close, false)}) queuedialogaction(a);
    EXPECT_EQ(messagebox(text, caption, mb_okcancel), idcancel);
    // A yes/no box's close box is there, greyed, and takes no click.
    rect yesnoclose = messageboxrect(text, caption, mb_yesno, owner, SC_CLOSE);
    for (const dialogaction& a : {mouse(yesnoclose, true), mouse(yesnoclose, false), mouse(yes, true), mouse(yes, false)})
        queuedialogaction(a);
    EXPECT_EQ(messagebox(text, caption, mb_yesno), idyes);
}

TEST_F(MessageBoxTest, LongTextIsWrappedToTheBoxAndLineEndsAreKept) {
    auto height = [&](const std::string& t) {
        rect r = messageboxrect(t, caption, mb_ok, owner);
        return r.bottom - r.top;
    };
    auto kana = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "あ";
        return s;
    };
    int line = height("あ\nあ") - height("あ");
    EXPECT_GE(line, 10);
    // At most five eighths of the window across; the rest on further lines.
    rect wide = messageboxrect(kana(120), caption, mb_ok, owner);
    EXPECT_LE(wide.right - wide.left, 640 * 5 / 8 + 8);
    EXPECT_GE(wide.right - wide.left, 640 * 5 / 8 - 40);
    EXPECT_GE(height(kana(120)) - height("あ"), 2 * line) << "more than two lines' worth";
    // A line never starts with a full stop: it hangs at the end of a full
    // line instead.
    int full = 1;
    while (full < 200 && height(kana(full + 1)) == height("あ")) ++full;
    ASSERT_LT(full, 200);
    EXPECT_EQ(height(kana(full) + "。"), height("あ"));
    EXPECT_EQ(height(kana(full) + "あ"), height("あ") + line);
}

// A close request while a box is open answers it as the box's cancel and is
// queued again for the program; a box raised while the program is closing
// is answered so at once.
TEST_F(MessageBoxTest, ACloseRequestAnswersTheBoxAndStaysQueued) {
    struct row {
        unsigned type;
        int answer;
    } rows[] = {{mb_ok, idok}, {mb_okcancel, idcancel}, {mb_yesno, idno}};
    for (const row& r : rows) {
        postmessage(owner, WM_CLOSE, 0, 0);
        queuedialogaction({dialogactionkind::wait});  // nothing else answers it
        queuedialogaction({dialogactionkind::key, VK_RETURN});
        EXPECT_EQ(messagebox(text, caption, r.type), r.answer);
        msg m;
        ASSERT_TRUE(peekmessage(&m, owner, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_CLOSE);
        cleardialogs();
    }

    static constexpr dialogitem items[] = {{1, controlkind::button, "x", 4, 4, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP}};
    static constexpr dialogtemplate tpl{"IDD_HOST", "host", 9, "ＭＳ Ｐゴシック", 120, 40, WS_CAPTION | WS_SYSMENU, items};
    static int answer = 0;
    auto proc = [](hwnd dlg, uint32_t m, wparam wp, lparam) -> intptr_t {
        if (m == WM_COMMAND && loword(wp) == idcancel) {
            answer = messagebox("本当に？", caption, mb_yesno);
            enddialog(dlg, 2);
        }
        return m == WM_INITDIALOG || m == WM_COMMAND;
    };
    postmessage(owner, WM_CLOSE, 0, 0);
    queuedialogaction({dialogactionkind::wait});
    queuedialogaction({dialogactionkind::key, VK_RETURN});  // would be Yes, were the box asked
    EXPECT_EQ(dialogboxparam(nullptr, tpl, owner, proc, 0), 2);
    EXPECT_EQ(answer, idno);
    EXPECT_EQ(queueddialogactions(), 2u) << "neither the dialog nor the box took an action";
    msg m;
    ASSERT_TRUE(peekmessage(&m, owner, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CLOSE);
    cleardialogs();
}

// A box raised from a dialog's procedure is drawn over the dialog, which is
// not dimmed a second time, and takes the keys until it is answered; the
// dialog is drawn again afterwards.
TEST_F(MessageBoxTest, ABoxOverADialogIsDrawnOverItAndAnsweredFirst) {
    static constexpr dialogitem items[] = {
        {1, controlkind::button, "送る", 4, 4, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {2, controlkind::button, "やめる", 4, 60, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    };
    static constexpr dialogtemplate tpl{"IDD_HOST", "ホスト", 9, "ＭＳ Ｐゴシック", 300, 90, WS_CAPTION | WS_SYSMENU, items};
    static int answer = 0;
    static std::vector<presentrecord> during;
    answer = 0;
    auto proc = [](hwnd dlg, uint32_t m, wparam wp, lparam) -> intptr_t {
        if (m == WM_COMMAND && loword(wp) == 1) {
            answer = messagebox("送りますか？", caption, mb_yesno);
            during = lastpresents(1);
            return 1;
        }
        if (m == WM_COMMAND) enddialog(dlg, loword(wp));
        return m == WM_INITDIALOG || m == WM_COMMAND;
    };
    queuedialogaction({dialogactionkind::key, VK_RETURN});   // the dialog: send
    queuedialogaction({dialogactionkind::key, VK_RIGHT});    // the box: to No
    queuedialogaction({dialogactionkind::key, VK_RETURN});   // the box: No
    queuedialogaction({dialogactionkind::escape});           // the dialog
    size_t before = presentcount();
    EXPECT_EQ(dialogboxparam(nullptr, tpl, owner, proc, 0), idcancel);
    EXPECT_EQ(answer, idno);
    ASSERT_EQ(during.size(), 1u);
    const presentrecord& pr = during.back();
    rect dlg = dialogpanelrect(tpl, owner);
    rect box = messageboxrect("送りますか？", caption, mb_yesno, owner);
    ASSERT_TRUE(box.left > dlg.left && box.right < dlg.right) << "the test wants the box inside the dialog";
    EXPECT_EQ(at(pr, 5, 5), dimmed) << "the frame dimmed once";
    EXPECT_EQ(at(pr, dlg.left + 6, dlg.top + 5), captionbar) << "the dialog's caption as it is";
    EXPECT_EQ(at(pr, dlg.left + 4, dlg.top + 30), face) << "the dialog's face as it is";
    EXPECT_EQ(at(pr, box.left + 6, box.top + 5), captionbar) << "the box's caption";
    EXPECT_EQ(at(pr, box.left + 4, box.bottom - 5), face);
    // After the box: the dialog alone again.
    const presentrecord after = lastpresents(1).back();
    EXPECT_GT(presentcount(), before + 2);
    EXPECT_EQ(at(after, box.left + 6, box.top + 5) == captionbar, false);
    ASSERT_EQ(dialogs().size(), 1u);
    ASSERT_EQ(dialogs()[0].messageboxes.size(), 1u);
    EXPECT_EQ(dialogs()[0].messageboxes[0].text, "送りますか？");
}

// Without a game window, or with the in-window boxes off, a headless box is
// answered from the queue as always.
TEST_F(MessageBoxTest, WithoutTheGameWindowTheQueueAnswers) {
    setmessageboxbackdrop(owner, nullptr);
    queuemessageboxanswer(idyes);
    queuedialogaction({dialogactionkind::key, VK_RIGHT});
    EXPECT_EQ(messagebox(text, caption, mb_yesno), idyes);
    EXPECT_EQ(queueddialogactions(), 1u) << "no box ran";
    cleardialogs();
    setmessageboxbackdrop(owner, &fx->b);
    clearmessageboxes();  // the in-window boxes off again
    clearpresents();
    EXPECT_EQ(messagebox(text, caption, mb_yesno), idno);
    EXPECT_EQ(presentcount(), 0u);
    EXPECT_EQ(messageboxes().size(), 1u);
}

}  // namespace
