// The dialog group headless: templates laid out in the owner window, the
// procedure's messages, the keyboard and edit keys, the action queue, idle
// calls, what is presented, and the record of each dialog.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/ime.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "dialogtest.h"

namespace {

using namespace plat;
using namespace dialogtest;

// The three edits are numbered from 100 so they can't be mistaken for the two buttons, whose ids
// double as dialog results in most tests.
enum { idsend = 1, idquit = 2, idname = 100, idnote = 101, idscore = 102 };

// The array order is the tab order: Send, Quit, name, note. The score edit has no WS_TABSTOP and
// starts disabled, so Tab passes over it. Positions and sizes are in dialog units, not pixels, and
// several tests depend on them, such as Quit starting 17 units below Send. The label's -1 is an id
// no test looks up.
constexpr dialogitem items[] = {
    {idsend, controlkind::button, "送る", 120, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {idquit, controlkind::button, "やめる", 120, 24, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, controlkind::statictext, "名前", 7, 32, 26, 8, SS_LEFT},
    {idname, controlkind::edit, "", 38, 32, 76, 12, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {idnote, controlkind::edit, "", 38, 50, 76, 12, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {idscore, controlkind::edit, "", 37, 7, 65, 12, ES_RIGHT | WS_BORDER | WS_DISABLED},
};
// WS_SYSMENU gives the dialog its close box; the last test clears that bit in a copy to see the
// box go. The 9-point font size sets the pixel size of a dialog unit, so changing it moves every
// control.
constexpr dialogtemplate tpl{"IDD_TEST", "テスト", 9, "ＭＳ Ｐゴシック", 180, 70,
                             DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, items};

// What the procedure saw, and what it does: each test sets the handlers.
struct script {
    // Grows over all runs of one test, as do commands and idlecalls. A test that runs the dialog
    // twice and checks the commands must clear them in between.
    std::vector<uint32_t> messages;
    std::vector<int> commands;
    lparam initparam = 0;
    std::function<void(hwnd)> oninit;
    // When set, it replaces the default entirely: a handler that doesn't call enddialog leaves the
    // dialog open.
    std::function<void(hwnd, int)> oncommand;  // default: end with the id
    // Gets the wparam of WM_ENTERIDLE, which one test treats as a time budget and expects to be
    // above zero.
    std::function<void(hwnd, wparam)> onidle;
    int idlecalls = 0;
};
// The dialog takes a plain function pointer, which can't capture the fixture, so the procedure
// finds its script here. It is set only between SetUp and TearDown, and testproc reads it
// unchecked.
script* current = nullptr;

// Logs each message before it calls a handler, so the log is complete even when the handler ends
// the dialog or destroys the owner. A handler left unset is skipped, except that a command then
// ends the dialog.
intptr_t testproc(hwnd dlg, uint32_t message, wparam wp, lparam lp) {
    script& s = *current;
    s.messages.push_back(message);
    switch (message) {
    case WM_INITDIALOG:
        s.initparam = lp;
        if (s.oninit) s.oninit(dlg);
        // Nonzero accepts the default focus, the first tab stop. A handler that has already called
        // setdlgfocus keeps its choice: the edit tests rely on the name having the focus although
        // 1 is returned here.
        return 1;
    case WM_COMMAND: {
        // Only the low word of wparam is the control's id; the high word is not looked at.
        int id = int(loword(wp));
        s.commands.push_back(id);
        if (s.oncommand) s.oncommand(dlg, id);
        else enddialog(dlg, id);
        return 1;
    }
    case WM_ENTERIDLE:
        ++s.idlecalls;
        if (s.onidle) s.onidle(dlg, wp);
        return 1;
    default: return 0;
    }
}

// gtest builds a new fixture for each test, so every test starts with an empty script and no
// handlers.
class DialogTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        current = &s;
    }
    void TearDown() override {
        // The base drains the message queue and destroys the owner first. The pointer is cleared
        // only after that, so a call of the procedure in the meantime would still find its script.
        OwnerTest::TearDown();
        current = nullptr;
    }

    // Blocks until the dialog ends, so handlers and queued actions must be in place before the
    // call. The result is the value given to enddialog, idcancel for a dialog that was cancelled
    // from outside the procedure, or -1 on failure.
    intptr_t run(const dialogbackdrop* b = nullptr, lparam param = 0) {
        return dialogboxparam(nullptr, tpl, owner, testproc, param, b);
    }

    // Returns a copy, and an empty record when no dialog was recorded, so back() is never called
    // on an empty vector. Called inline, as in last().closed(id)->text, the copy lives only to the
    // end of that statement; keep it in a variable to use it longer.
    dialogrecord last() {
        auto v = dialogs();
        return v.empty() ? dialogrecord{} : v.back();
    }

    script s;
};

TEST_F(DialogTest, InitThenCommandEndsWithTheGivenResultAndTheRecordKeepsTheTexts) {
    // The score edit is disabled, yet the program can still set its text; disabling only shuts out
    // the user.
    s.oninit = [](hwnd dlg) { setdlgitemtext(dlg, idscore, "1234"); };
    // 77 is no control's id, so getting it back proves that the result comes from enddialog and
    // not from the command.
    s.oncommand = [](hwnd dlg, int id) {
        if (id == idsend) enddialog(dlg, 77);
    };
    // Queued actions run after WM_INITDIALOG. That is why the opened state still has an empty name
    // while the closed state has the typed one.
    act(dialogactionkind::settext, idname, "たろう");
    act(dialogactionkind::click, idsend);
    EXPECT_EQ(run(nullptr, 42), 77);
    EXPECT_EQ(s.initparam, 42);
    ASSERT_FALSE(s.messages.empty());
    EXPECT_EQ(s.messages.front(), WM_INITDIALOG);
    // Exactly one entry: setting a control's text sends the procedure no command.
    EXPECT_EQ(s.commands, std::vector<int>{idsend});
    dialogrecord r = last();
    EXPECT_EQ(r.name, "IDD_TEST");
    EXPECT_EQ(r.caption, "テスト");
    EXPECT_EQ(r.result, 77);
    EXPECT_FALSE(r.ranout);
    ASSERT_NE(r.opened(idscore), nullptr);
    EXPECT_EQ(r.opened(idscore)->text, "1234");
    EXPECT_FALSE(r.opened(idscore)->enabled);
    EXPECT_EQ(r.opened(idname)->text, "");
    EXPECT_EQ(r.closed(idname)->text, "たろう");
    // The first tab stop has the focus when the procedure answers nonzero.
    EXPECT_EQ(r.states.front().focus, idsend);
}

TEST_F(DialogTest, EscapeAndAnEmptyQueueBothCancel) {
    act(dialogactionkind::escape);
    EXPECT_EQ(run(), idcancel);
    EXPECT_FALSE(last().ranout);
    // The first run has used up the only action, so the next one starts with an empty queue. That
    // also arrives as idcancel, and only ranout tells it from a real Escape.
    s.commands.clear();
    EXPECT_EQ(run(), idcancel);
    EXPECT_TRUE(last().ranout);
    EXPECT_EQ(s.commands, std::vector<int>{idcancel});
    EXPECT_EQ(dialogs().size(), 2u);
}

TEST_F(DialogTest, AProcedureThatIgnoresCancelStillCannotHangATest) {
    // An empty lambda still counts as a handler, so the default enddialog is not used. The dialog
    // has to give up by itself, with idcancel as its result.
    s.oncommand = [](hwnd, int) {};
    EXPECT_EQ(run(), idcancel);
    EXPECT_TRUE(last().ranout);
}

// The focus ids of the dialog's states, repeats dropped.
std::vector<int> focuses(const dialogrecord& r) {
    // Only neighbouring repeats are dropped, so a return to an earlier control still shows: 1, 1,
    // 2, 2, 1 becomes 1, 2, 1.
    std::vector<int> seen;
    for (const dialogstate& st : r.states)
        if (seen.empty() || seen.back() != st.focus) seen.push_back(st.focus);
    return seen;
}

TEST_F(DialogTest, TabMovesOverTheEnabledTabStopsAndShiftTabBack) {
    for (int i = 0; i < 4; ++i) act(dialogactionkind::key, VK_TAB);
    run();
    // Send -> Quit -> name -> note -> (the score is disabled) Send.
    EXPECT_EQ(focuses(last()), (std::vector<int>{idsend, idquit, idname, idnote, idsend}));

    // Here Shift is held as a key of the keyboard itself, not as a modifier of the action, so it
    // stays down for both Tabs and has to be let go by hand after the run.
    injectkey(DIK_LSHIFT, true);
    act(dialogactionkind::key, VK_TAB);
    act(dialogactionkind::key, VK_TAB);
    run();
    injectkey(DIK_LSHIFT, false);
    // The new dialog starts on Send again. Going back from there wraps to the end of the list and
    // lands on the note, since the score is no tab stop.
    EXPECT_EQ(focuses(last()), (std::vector<int>{idsend, idnote, idname}));
}

TEST_F(DialogTest, EnterPressesTheFocusedButtonOrTheDefaultOne) {
    struct row {
        std::vector<int> keys;
        int pressed;
    } rows[] = {
        {{VK_RETURN}, idsend},                  // focus on Send
        {{VK_TAB, VK_RETURN}, idquit},          // focus on Quit
        {{VK_TAB, VK_TAB, VK_RETURN}, idsend},  // focus in the name: the default button
        {{VK_TAB, VK_SPACE}, idquit},           // Space on a button
    };
    for (const row& r : rows) {
        s.commands.clear();
        for (int k : r.keys) act(dialogactionkind::key, k);
        // No handler is set, so the default ends the dialog with the id of the pressed button;
        // result and first command must agree.
        EXPECT_EQ(run(), r.pressed);
        EXPECT_EQ(s.commands.front(), r.pressed);
    }
}

TEST_F(DialogTest, EnterDoesNothingWhileTheDefaultButtonIsDisabled) {
    // The focus is moved into the name so that Enter looks for the default button instead of
    // pressing a focused one.
    s.oninit = [](hwnd dlg) {
        enabledlgitem(dlg, idsend, 0);
        setdlgfocus(dlg, idname);
    };
    act(dialogactionkind::key, VK_RETURN);
    // The same disabled button is tried with the mouse action too. If either attempt got through,
    // the default handler would end the dialog with idsend.
    act(dialogactionkind::click, idsend);
    EXPECT_EQ(run(), idcancel);
    EXPECT_EQ(s.commands, std::vector<int>{idcancel}) << "only the Escape of the empty queue";
}

TEST_F(DialogTest, EditKeysWorkOnWholeDoubleByteCharacters) {
    s.oninit = [](hwnd dlg) { setdlgfocus(dlg, idname); };
    s.oncommand = [](hwnd dlg, int id) { enddialog(dlg, id); };
    // Typed through the input method: committed text arrives as CP932 bytes.
    act(dialogactionkind::type, 0, utf8(u8"abcあい"));
    // "abcあい" is seven bytes. Backspace must take both bytes of "い"; taking one would leave a lone
    // lead byte behind.
    act(dialogactionkind::key, VK_BACK);   // "abcあ"
    act(dialogactionkind::key, VK_LEFT);   // caret before "あ"
    act(dialogactionkind::key, VK_LEFT);   // before "c"
    act(dialogactionkind::key, VK_DELETE); // "abあ"
    act(dialogactionkind::key, VK_HOME);
    // The new character goes in front and the caret ends up after it, giving "ソabあ". Code that
    // looked at single bytes would see a backslash in its second byte.
    act(dialogactionkind::type, 0, utf8(u8"ソ"));  // a trail byte 0x5C
    act(dialogactionkind::key, VK_END);
    act(dialogactionkind::type, 0, "!");
    act(dialogactionkind::key, VK_RIGHT);  // at the end: stays
    // The text is now "ソabあ!". The first Backspace removes "!", the second both bytes of "あ".
    act(dialogactionkind::key, VK_BACK);
    act(dialogactionkind::key, VK_BACK);   // "ソab"
    act(dialogactionkind::escape);
    run();
    EXPECT_EQ(last().closed(idname)->text, "ソab");
}

TEST_F(DialogTest, DisabledControlsTakeNoFocusNoClicksAndNoText) {
    s.oninit = [](hwnd dlg) {
        enabledlgitem(dlg, idname, 0);
        EXPECT_FALSE(isdlgitemenabled(dlg, idname));
        // A refused focus change returns 0 and leaves the focus where it was.
        EXPECT_EQ(setdlgfocus(dlg, idname), 0);
        // enabledlgitem reports the state before the call, nonzero for a control that was
        // disabled, so 0 is right for the note.
        EXPECT_EQ(enabledlgitem(dlg, idnote, 1), 0) << "it was enabled";
    };
    act(dialogactionkind::click, idname);
    // Typed text goes to the focused control. The click was refused, so that is still the Send
    // button, and the name must stay empty.
    act(dialogactionkind::type, 0, "x");
    act(dialogactionkind::escape);
    run();
    dialogrecord r = last();
    EXPECT_EQ(r.closed(idname)->text, "");
    EXPECT_FALSE(r.closed(idname)->enabled);
    for (const dialogstate& st : r.states) EXPECT_NE(st.focus, idname);
}

// The click on Send starts five idle calls, as a transfer in progress would. The wait action keeps
// the click on Quit back until the idle calls are switched off; without it Quit could end the
// dialog before the fifth call.
TEST_F(DialogTest, IdleCallsRunWhileAskedForAndTheWaitActionHoldsTheQueue) {
    int sendsidle = 0;
    s.oncommand = [&](hwnd dlg, int id) {
        if (id == idsend) {
            setdialogidle(dlg, 1);
            setdialogstatus(dlg, "送信中…");
            setdialogwaitcursor(dlg, 1);
            enabledlgitem(dlg, idsend, 0);
        } else {
            enddialog(dlg, id);
        }
    };
    s.onidle = [&](hwnd dlg, wparam budget) {
        EXPECT_GT(budget, 0u);
        // The fifth call undoes all that the Send command set up. Switching idle off also releases
        // the wait action, so the count must stop at exactly 5.
        if (++sendsidle == 5) {
            setdialogidle(dlg, 0);
            setdialogstatus(dlg, "");
            setdialogwaitcursor(dlg, 0);
            enabledlgitem(dlg, idsend, 1);
        }
    };
    act(dialogactionkind::click, idsend);
    act(dialogactionkind::wait);
    act(dialogactionkind::click, idquit);
    EXPECT_EQ(run(), idquit);
    EXPECT_EQ(s.idlecalls, 5);
    dialogrecord r = last();
    // Without this flag the loop would pass even if no state with the status text had been
    // recorded.
    bool sawsending = false;
    for (const dialogstate& st : r.states) {
        if (st.status == "送信中…") {
            sawsending = true;
            // Status, wait cursor and disabled button are set in one command, so no recorded state
            // may show the text without the other two.
            EXPECT_TRUE(st.waitcursor);
            EXPECT_FALSE(dialogrecord::control(&st, idsend)->enabled);
        }
    }
    EXPECT_TRUE(sawsending);
    EXPECT_EQ(r.states.back().status, "");
    EXPECT_FALSE(r.states.back().waitcursor);
}

TEST_F(DialogTest, MessageBoxesShownFromTheProcedureAreRecordedWithTheDialog) {
    // Shown before the dialog opens, so it must not appear in the dialog's record.
    messagebox("before", "x");
    s.oncommand = [](hwnd dlg, int id) {
        if (messagebox("本当に？", "確認", mb_yesno) == idyes) enddialog(dlg, id);
    };
    // Answers are used in order: the first click gets "no" and leaves the dialog open, the second
    // gets "yes" and ends it. Hence two clicks and two recorded boxes.
    queuemessageboxanswer(idno);
    queuemessageboxanswer(idyes);
    act(dialogactionkind::click, idsend);
    act(dialogactionkind::click, idsend);
    EXPECT_EQ(run(), idsend);
    dialogrecord r = last();
    ASSERT_EQ(r.messageboxes.size(), 2u);
    EXPECT_EQ(r.messageboxes[0].text, "本当に？");
    EXPECT_EQ(r.messageboxes[0].caption, "確認");
    EXPECT_EQ(r.messageboxes[0].type, unsigned(mb_yesno));
}

TEST_F(DialogTest, ACloseRequestCancelsTheDialogAndIsQueuedAgainForTheOwner) {
    // Posted to the owner and not to the dialog, as when the player closes the game's window.
    s.oninit = [this](hwnd) { postmessage(owner, WM_CLOSE, 0, 0); };
    EXPECT_EQ(run(), idcancel);
    EXPECT_FALSE(last().ranout);
    msg m;
    // The dialog has taken the message once to cancel itself. It must be in the queue again, or
    // the game would never learn that it should close.
    ASSERT_TRUE(peekmessage(&m, owner, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CLOSE);
}

TEST_F(DialogTest, TheInputMethodComposesAtTheCaretOfTheFocusedEditAndIsGivenBackAfterwards) {
    // Stands for the context the game had on its window before the dialog opened.
    himc game = immcreatecontext();
    immassociatecontext(owner, game);
    rect name = dialogitemrect(tpl, owner, idname);
    // Stays at -1 when no composition position can be read, which fails the range checks below.
    point during{-1, -1};
    bool associated = false;
    s.oninit = [](hwnd dlg) { setdlgfocus(dlg, idname); };
    // Runs while the dialog is open, the only time its own context is on the owner window. Enter
    // in the name presses the default button and so gets here.
    s.oncommand = [&](hwnd dlg, int id) {
        himc c = immgetcontext(owner);
        associated = c && c != game;
        compositionform f;
        if (c && immgetcompositionwindow(c, &f)) during = f.ptCurrentPos;
        enddialog(dlg, id);
    };
    act(dialogactionkind::key, VK_RETURN);
    run();
    EXPECT_TRUE(associated);
    EXPECT_GT(during.x, name.left);
    EXPECT_LT(during.x, name.left + 8) << "the caret of an empty edit is at its left";
    EXPECT_GE(during.y, name.top);
    EXPECT_LT(during.y, name.bottom);
    // Closing the dialog must put back the very context that was there before.
    EXPECT_EQ(immgetcontext(owner), game);
    immdestroycontext(game);
}

// The mouse as the player uses it: the button goes down and up over a
// control, a pass of the modal loop apart (the idle calls move it).
TEST_F(DialogTest, TheMousePressesAButtonWhereItIsReleasedAndPutsTheCaretIntoAnEdit) {
    rect quit = dialogitemrect(tpl, owner, idquit);
    rect name = dialogitemrect(tpl, owner, idname);
    int pass = 0;
    s.oninit = [](hwnd dlg) {
        setdlgitemtext(dlg, idname, "abcdef");
        setdialogidle(dlg, 1);
    };
    // Each idle call plays one step, so the dialog sees every change of the button in a separate
    // pass. Idle is never switched off here: while it is on, the empty action queue does not
    // cancel the dialog.
    s.onidle = [&](hwnd dlg, wparam) {
        switch (pass++) {
        // The text starts about 3 pixels inside the edit, so 4 pixels in is still the left half of
        // "a" and the caret goes before it.
        case 0: injectcursorpos(name.left + 4, (name.top + name.bottom) / 2); injectmousebutton(VK_LBUTTON, true); break;
        case 1: injectmousebutton(VK_LBUTTON, false); break;
        case 2:
            EXPECT_EQ(getfocusitem(dlg), getdlgitem(dlg, idname));
            // Character input is posted to the owner window; the dialog must route it to its
            // focused edit.
            postmessage(owner, WM_CHAR, 'X', 1);
            break;
        case 3: injectcursorpos(quit.left + 5, quit.top + 5); injectmousebutton(VK_LBUTTON, true); break;
        // Released outside the button: no press.
        case 4: injectcursorpos(quit.right + 20, quit.top + 5); injectmousebutton(VK_LBUTTON, false); break;
        case 5: injectcursorpos(quit.left + 5, quit.top + 5); injectmousebutton(VK_LBUTTON, true); break;
        case 6: injectmousebutton(VK_LBUTTON, false); break;
        default: break;
        }
    };
    // Typed where the caret went: at the start of the name.
    s.oncommand = [&](hwnd dlg, int id) {
        EXPECT_EQ(getdlgitemtext(dlg, idname), "Xabcdef");
        enddialog(dlg, id);
    };
    EXPECT_EQ(run(), idquit);
    // A single entry shows that the press released outside the button gave no command.
    EXPECT_EQ(s.commands, std::vector<int>{idquit});
    // Steps 0 to 6 must all have been played; the last release is what presses Quit.
    EXPECT_GE(pass, 7);
}

TEST_F(DialogTest, AButtonHeldWhenTheDialogOpensIsNoPress) {
    rect send = dialogitemrect(tpl, owner, idsend);
    injectcursorpos(send.left + 5, send.top + 5);
    // Goes down before the dialog exists, over the place where Send will appear.
    injectmousebutton(VK_LBUTTON, true);
    s.oninit = [](hwnd dlg) { setdialogidle(dlg, 1); };
    s.onidle = [&](hwnd dlg, wparam) {
        // The release falls on Send, but the press was not made in this dialog, so the pair must
        // not count. Switching idle off then lets the empty queue cancel.
        injectmousebutton(VK_LBUTTON, false);
        setdialogidle(dlg, 0);
    };
    EXPECT_EQ(run(), idcancel);
    EXPECT_EQ(s.commands, std::vector<int>{idcancel}) << "only the Escape of the empty queue";
}

TEST_F(DialogTest, ADialogWhoseOwnerIsDestroyedEnds) {
    // The command doesn't call enddialog. The loss of the owner alone has to end the modal loop.
    s.oncommand = [this](hwnd, int) { destroywindow(owner); };
    act(dialogactionkind::click, idsend);
    // This second click must never be delivered, so the command list stays at one entry.
    act(dialogactionkind::click, idsend);
    EXPECT_EQ(run(), idcancel);
    EXPECT_EQ(s.commands, std::vector<int>{idsend});
}

TEST_F(DialogTest, NoOwnerOrNoProcedureIsAFailure) {
    EXPECT_EQ(dialogboxparam(nullptr, tpl, nullptr, testproc, 0), -1);
    EXPECT_EQ(dialogboxparam(nullptr, tpl, owner, nullptr, 0), -1);
    // A dialog that could not open leaves no record either.
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(DialogTest, ThePanelIsCentredAndItsControlsFollowTheDialogUnits) {
    rect p = dialogpanelrect(tpl, owner);
    ASSERT_LT(p.left, p.right);
    // The owner is 640 x 480, so its middle is 320, 240. One pixel of slack allows for integer
    // halving.
    EXPECT_NEAR((p.left + p.right) / 2, 320, 1);
    EXPECT_NEAR((p.top + p.bottom) / 2, 240, 1);
    rect send = dialogitemrect(tpl, owner, idsend);
    rect quit = dialogitemrect(tpl, owner, idquit);
    // The same width and x; Quit 17 dialog units further down.
    EXPECT_EQ(send.left, quit.left);
    EXPECT_EQ(send.right - send.left, quit.right - quit.left);
    // Send is 14 units high and Quit starts 17 units below Send's top, which leaves a gap of 3
    // units.
    EXPECT_GT(quit.top, send.bottom);
    // 9-point text: a 12-pixel font, so 8 dialog units down are its height.
    int height = send.bottom - send.top;  // 14 units
    // 14 units at 12 pixels for 8 units is 21 pixels; the bounds leave room for rounding and the
    // font's real height.
    EXPECT_GE(height, 18);
    EXPECT_LE(height, 30);
    EXPECT_TRUE(send.left > p.left && send.right < p.right && send.top > p.top && send.bottom < p.bottom);
}

TEST_F(DialogTest, ThePanelIsPresentedOverTheDimmedFrameAndTheFrameItselfIsLeftAlone) {
    const uint16_t white = 0xFFFF;
    backdropfixture fx(owner, white);
    act(dialogactionkind::settext, idname, "abc");
    act(dialogactionkind::escape);
    run(&fx.b);
    auto v = lastpresents(1);
    ASSERT_EQ(v.size(), 1u);
    const presentrecord& r = v.back();
    EXPECT_EQ(r.window, owner);
    // Outside the panel: the frame at half brightness.
    EXPECT_EQ(at(r, 5, 5), uint16_t((white >> 1) & 0x7BEF));
    EXPECT_EQ(at(r, 635, 475), uint16_t((white >> 1) & 0x7BEF));
    rect p = dialogpanelrect(tpl, owner);
    // The caption bar's colour below the top frame, and the panel's face
    // colour inside the client area between controls.
    uint16_t caption = uint16_t((10 >> 3) << 11 | (36 >> 2) << 5 | (106 >> 3));
    // Colours are cut down from 8 bits a channel to 5-6-5 by dropping low bits: 10, 36, 106
    // becomes 1, 9, 13.
    EXPECT_EQ(at(r, p.left + 40, p.top + 5), caption);
    rect send = dialogitemrect(tpl, owner, idsend);
    uint16_t face = uint16_t((212 >> 3) << 11 | (208 >> 2) << 5 | (200 >> 3));
    EXPECT_EQ(at(r, send.left - 3, send.bottom + 1), face);
    // An enabled edit is white inside; the disabled score edit is not.
    rect name = dialogitemrect(tpl, owner, idname);
    // Sampled near the right end, which the short text "abc" doesn't reach.
    EXPECT_EQ(at(r, name.right - 5, (name.top + name.bottom) / 2), 0xFFFF);
    rect score = dialogitemrect(tpl, owner, idscore);
    EXPECT_EQ(at(r, score.left + 4, (score.top + score.bottom) / 2), face);
    // Some of the name's text is drawn dark near the edit's left.
    bool ink = false;
    for (int y = name.top; y < name.bottom; ++y)
        for (int x = name.left + 3; x < name.left + 30; ++x)
            if ((at(r, x, y) >> 11) < 8) ink = true;  // dark red channel: text, not white
    EXPECT_TRUE(ink);
    // The game's frame was not drawn into.
    lockedrect lr;
    fx.frame->lock(&lr, nullptr, lock_readonly);
    // The pitch is in bytes and a pixel takes two, hence the division. The sample is the middle of
    // the frame, which the panel covers on screen, so drawing into the frame itself would show
    // here.
    EXPECT_EQ(static_cast<uint16_t*>(lr.bits)[240 * (lr.pitch / 2) + 320], white);
    fx.frame->unlock();
}

TEST_F(DialogTest, TheStatusLineIsDrawnBelowTheControls) {
    backdropfixture fx(owner, 0);
    s.oninit = [](hwnd dlg) { setdialogstatus(dlg, "送信中…"); };
    act(dialogactionkind::escape);
    run(&fx.b);
    auto v = lastpresents(1);
    ASSERT_EQ(v.size(), 1u);
    rect p = dialogpanelrect(tpl, owner);
    rect quit = dialogitemrect(tpl, owner, idquit);
    int ink = 0;
    // The panel covers the black backdrop in this band, so black pixels are text and not the frame
    // behind.
    for (int y = p.bottom - 22; y < p.bottom - 3; ++y)
        for (int x = p.left + 4; x < p.left + 60; ++x)
            if (at(v.back(), x, y) == 0) ++ink;
    EXPECT_GT(ink, 10);
    // The band starts below Quit, so that button's text can't be counted as ink.
    EXPECT_GT(p.bottom - 22, quit.bottom);
}

TEST_F(DialogTest, TextBeingComposedIsShownAtTheCaretOfTheFocusedEdit) {
    backdropfixture fx(owner, 0x1234);
    point caret{-1, -1};
    int pass = 0;
    s.oninit = [](hwnd dlg) {
        setdlgitemtext(dlg, idname, "ab");
        setdlgfocus(dlg, idname);
        setdialogidle(dlg, 1);
    };
    s.onidle = [&](hwnd dlg, wparam) {
        // The first call notes the caret and starts a composition; the second switches idle off,
        // and the empty queue then cancels. The text is still being composed when the last picture
        // is presented.
        if (pass++ == 0) {
            compositionform f;
            ASSERT_TRUE(immgetcompositionwindow(immgetcontext(owner), &f));
            caret = f.ptCurrentPos;
            injectcomposition(owner, utf8(u8"にほん"));
        } else {
            setdialogidle(dlg, 0);
        }
    };
    run(&fx.b);
    rect name = dialogitemrect(tpl, owner, idname);
    EXPECT_GT(caret.x, name.left + 4) << "after the two letters";
    auto v = lastpresents(1);
    ASSERT_EQ(v.size(), 1u);
    // The composition window: white with the text, underlined, its corner
    // at the caret.
    EXPECT_EQ(at(v.back(), caret.x + 1, caret.y), 0xFFFF);
    textsize size;
    gettextextent(nullptr, "にほん", size);
    // The underline is one row below the text's height, so the height is measured instead of
    // assumed.
    EXPECT_EQ(at(v.back(), caret.x + 1, caret.y + size.cy + 1), 0);
    // Ends the composition, so that none is left over for later tests.
    injectcomposition(owner, "");
}

TEST_F(DialogTest, ADisplayMadeAnewWhileTheDialogIsOpenIsUsed) {
    backdropfixture fx(owner, 0x1234);
    display* first = fx.device;
    size_t atswap = 0;
    // The backdrop holds the address of fx.device, not the display itself, so assigning a new
    // display there reaches the open dialog. The old one is destroyed only after the pointer has
    // moved on, and the fixture's destructor destroys the new one.
    s.oncommand = [&](hwnd dlg, int id) {
        if (id != idsend) {
            enddialog(dlg, id);
            return;
        }
        // A size change makes a new display for the window.
        fx.device = createdisplay(owner, 640, 480, fmt_r5g6b5);
        destroydisplay(first);
        // A changed text gives the dialog something new to show after the swap.
        setdlgitemtext(dlg, idname, "new");
        // Taken after the swap, so that any later present must have gone through the new display.
        atswap = presentcount();
    };
    act(dialogactionkind::click, idsend);
    act(dialogactionkind::escape);
    run(&fx.b);
    EXPECT_GT(presentcount(), atswap);
    EXPECT_EQ(lastpresents(1).back().window, owner);
}

// ---- edits: selection, clipboard, overwrite --------------------------------

// One edit session: the text set, the clipboard before (UTF-8), the keys
// and typing, and the text and clipboard after.
struct editrow {
    const char* what;
    std::string text;
    std::string clipboard;
    std::vector<dialogaction> steps;
    // In CP932 like text, since narrow literals are; only the two clipboard fields are UTF-8.
    std::string want;
    std::string wantclipboard;
};

// The modifiers belong to the one action and must be released after it, unlike a key held with
// injectkey.
dialogaction press(int vk, int mods = 0) { return {dialogactionkind::key, vk, {}, mods}; }
dialogaction typed(std::string utf8text) { return {dialogactionkind::type, 0, std::move(utf8text)}; }
constexpr int S = mod_shift;
const dialogaction copy = press('C', mod_control), cut = press('X', mod_control), paste = press('V', mod_control),
                   all = press('A', mod_control);

TEST_F(DialogTest, EditsSelectCopyCutPasteAndOverwriteOnWholeCharacters) {
    // The rows rely on two starting points: the caret is behind the text once it has been set, and
    // each new dialog is in insert mode. For "abあいう", Left puts the caret before "う", two
    // Shift+Left select "あい", and the cut leaves "abう".
    const editrow rows[] = {
        {"typing replaces a selection", "abcdef", "", {press(VK_HOME), press(VK_RIGHT, S), press(VK_RIGHT, S), typed("X")}, "Xcdef", ""},
        {"shift+home selects to the start; copy, paste at the end", "abcdef", "",
         {press(VK_HOME, S), copy, press(VK_END), paste}, "abcdefabcdef", "abcdef"},
        {"cut takes whole double-byte characters", "abあいう", "",
         {press(VK_LEFT), press(VK_LEFT, S), press(VK_LEFT, S), cut}, "abう", utf8(u8"あい")},
        {"shift+home from the middle", "あいう", "", {press(VK_LEFT), press(VK_HOME, S), cut}, "う", utf8(u8"あい")},
        {"ctrl+a then backspace", "abc", "", {all, press(VK_BACK)}, "", ""},
        {"shift+end then delete", "abc", "", {press(VK_HOME), press(VK_END, S), press(VK_DELETE)}, "", ""},
        {"left collapses to the selection's start", "abcd", "",
         {press(VK_LEFT, S), press(VK_LEFT, S), press(VK_LEFT), typed("X")}, "abXcd", ""},
        {"right collapses to its end", "abcd", "",
         {press(VK_LEFT, S), press(VK_LEFT, S), press(VK_RIGHT), typed("X")}, "abcdX", ""},
        {"shift+right at the end selects nothing more", "abc", "",
         {press(VK_RIGHT, S), press(VK_LEFT, S), press(VK_RIGHT, S), typed("X")}, "abcX", ""},
        {"insert: typing overwrites", "abcd", "", {press(VK_HOME), press(VK_INSERT), typed("XY")}, "XYcd", ""},
        {"overwriting a double-byte character", "あいう", "", {press(VK_HOME), press(VK_INSERT), typed("x")}, "xいう", ""},
        {"overwrite at the end appends", "ab", "", {press(VK_INSERT), typed("c")}, "abc", ""},
        {"overwrite replaces a selection as a whole", "abcd", "",
         {press(VK_HOME), press(VK_INSERT), press(VK_RIGHT, S), press(VK_RIGHT, S), typed("X")}, "Xcd", ""},
        {"insert again: back to inserting", "abcd", "", {press(VK_HOME), press(VK_INSERT), press(VK_INSERT), typed("X")},
         "Xabcd", ""},
        {"paste replaces the selection", "abcd", "ZZ", {press(VK_LEFT, S), paste}, "abcZZ", "ZZ"},
        {"paste takes the first line", "ab", "one\ntwo", {paste}, "abone", "one\ntwo"},
        {"characters without a CP932 form are dropped", "", utf8(u8"a😀bé"), {paste}, "ab", utf8(u8"a😀bé")},
        {"copy without a selection leaves the clipboard", "abc", "keep", {copy, cut}, "abc", "keep"},
    };
    s.oninit = [](hwnd dlg) { setdlgfocus(dlg, idname); };
    for (const editrow& r : rows) {
        SCOPED_TRACE(r.what);
        // Set for every row, even to an empty text, so a row can't pass on what an earlier one
        // copied.
        setclipboardutf8(r.clipboard);
        act(dialogactionkind::settext, idname, r.text);
        for (const dialogaction& a : r.steps) queuedialogaction(a);
        act(dialogactionkind::escape);
        run();
        EXPECT_EQ(last().closed(idname)->text, r.want);
        EXPECT_EQ(getclipboardutf8(), r.wantclipboard);
        // A key that is down gives a negative state. Shift left down by a row would turn the next
        // row's arrow keys into selections.
        EXPECT_GE(getkeystate(VK_SHIFT), 0) << "the held keys are let go";
    }
}

// Text the clipboard hands over and takes comes back as it was, through
// UTF-8: a trail byte 0x5C, NEC specials, half-width katakana.
TEST_F(DialogTest, CopiedTextComesBackThroughTheClipboardUnchanged) {
    const std::string text = "ソ表①ｱｲ漢字abc";
    s.oninit = [](hwnd dlg) { setdlgfocus(dlg, idname); };
    act(dialogactionkind::settext, idname, text);
    // Select all and cut empty the edit, so whatever it ends up with came back through the
    // clipboard. Two pastes, each leaving the caret behind its text, give the text twice.
    queuedialogaction(all);
    queuedialogaction(cut);
    queuedialogaction(paste);
    queuedialogaction(paste);
    act(dialogactionkind::escape);
    run();
    EXPECT_EQ(getclipboardutf8(), utf8(u8"ソ表①ｱｲ漢字abc"));
    EXPECT_EQ(getclipboardtext(), text);
    EXPECT_EQ(last().closed(idname)->text, text + text);
}

// The limit counts CP932 bytes, and a paste is cut where the next whole character no longer fits.
// With three bytes free, "xあい" gives "xあ", and "い" is dropped.
TEST_F(DialogTest, ThePasteStopsAtTheEditsLimitOnWholeCharacters) {
    struct row {
        size_t before;
        std::string pasted;  // UTF-8
        std::string added;   // CP932
    } rows[] = {
        {editlimit - 3, utf8(u8"xあい"), "xあ"},
        {editlimit - 2, utf8(u8"xあ"), "x"},  // the double-byte character would need one byte more
        {editlimit - 1, utf8(u8"あ"), ""},
        {editlimit, "y", ""},
    };
    s.oninit = [](hwnd dlg) { setdlgfocus(dlg, idname); };
    for (const row& r : rows) {
        SCOPED_TRACE(r.before);
        setclipboardutf8(r.pasted);
        act(dialogactionkind::settext, idname, std::string(r.before, 'a'));
        queuedialogaction(paste);
        // In the second and third rows one byte stays free because a double-byte character didn't
        // fit, so the "z" still goes in there.
        act(dialogactionkind::type, 0, "z");  // typing at the limit adds nothing either
        act(dialogactionkind::escape);
        run();
        std::string got = last().closed(idname)->text;
        std::string want = std::string(r.before, 'a') + r.added;
        // Expects the "z" exactly where the paste left room: the first and last rows are full by
        // now.
        if (want.size() < editlimit) want += 'z';
        EXPECT_EQ(got.size(), want.size());
        // Compared as a bool, so a failure doesn't print two texts as long as the limit.
        EXPECT_EQ(got == want, true);
    }
}

// The mouse in an edit: a drag selects, a double click selects a word (a
// run of one kind of character), a click far from the last or later is a
// click again.
TEST_F(DialogTest, DraggingSelectsAndADoubleClickSelectsAWord) {
    // Must match the font the dialog draws with, the same face at 12 pixels, or the measured
    // positions would miss the characters. deletefont frees it at the end of the test.
    std::unique_ptr<font, void (*)(font*)> f(
        createfont(-12, 0, 0, 0, fw_normal, 0, 0, 0, shiftjis_charset, 0, 0, default_quality, 0, "ＭＳ Ｐゴシック"),
        deletefont);
    ASSERT_NE(f, nullptr);
    const std::string text = "abc 漢字です";
    rect name = dialogitemrect(tpl, owner, idname);
    int y = (name.top + name.bottom) / 2;
    // The middle of the character at byte offset pos.
    auto xof = [&](size_t pos) {
        textsize a, b;
        gettextextent(f.get(), text.substr(0, pos), a);
        gettextextent(f.get(), text.substr(0, pos + cp932charlen(text, pos)), b);
        return name.left + 3 + (a.cx + b.cx) / 2;
    };
    struct row {
        const char* what;
        // Two pixels left of the middle of "b" puts the caret before it, one pixel right of the
        // middle of "漢" puts it after, so the drag covers "bc 漢". The offsets are bytes: 4 is "漢",
        // 8 is "で".
        std::vector<std::pair<int, bool>> moves;  // x, button down
        std::string selected;
    } rows[] = {
        {"a drag from b to 漢", {{xof(1) - 2, true}, {xof(4) + 1, true}, {xof(4) + 1, false}}, "bc 漢"},
        {"a drag backwards", {{xof(4) + 1, true}, {xof(1) - 2, true}, {xof(1) - 2, false}}, "bc 漢"},
        {"a double click on the kanji", {{xof(4), true}, {xof(4), false}, {xof(4), true}, {xof(4), false}}, "漢字"},
        {"a double click on the kana", {{xof(8), true}, {xof(8), false}, {xof(8), true}, {xof(8), false}}, "です"},
        {"a double click on a letter", {{xof(1), true}, {xof(1), false}, {xof(1), true}, {xof(1), false}}, "abc"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Emptied so that the check below sees only what this row's Ctrl+C copied.
        setclipboardutf8("");
        size_t step = 0;
        s.oninit = [&](hwnd dlg) {
            setdlgitemtext(dlg, idname, text);
            setdialogidle(dlg, 1);
        };
        // One move for each idle call, then the copy, then idle off, which lets the empty queue
        // cancel the dialog.
        s.onidle = [&](hwnd dlg, wparam) {
            if (step < r.moves.size()) {
                point p{r.moves[step].first, y};
                // The cursor moves before the button changes, so a press or release counts at the
                // new place.
                injectcursorpos(p.x, p.y);
                injectmousebutton(VK_LBUTTON, r.moves[step].second);
            } else if (step == r.moves.size()) {
                postmessage(owner, WM_CHAR, 0x03, 1);  // Ctrl+C
            } else {
                setdialogidle(dlg, 0);
            }
            ++step;
        };
        run();
        EXPECT_EQ(getclipboardtext(), r.selected);
    }
    // The handler refers to the loop's step counter, which is gone by now.
    s.onidle = nullptr;
}

// ---- the close box ---------------------------------------------------------

TEST_F(DialogTest, TheCloseBoxIsDrawnInTheCaptionAndAClickOnItCancels) {
    // The close box is not in the template's items; it is looked up by its system command instead
    // of a control id.
    rect close = dialogitemrect(tpl, owner, SC_CLOSE);
    rect p = dialogpanelrect(tpl, owner);
    ASSERT_LT(close.left, close.right);
    EXPECT_GT(close.left, (p.left + p.right) / 2) << "at the caption's right end";
    EXPECT_LT(close.right, p.right);
    EXPECT_LT(close.top, p.top + 30);

    backdropfixture fx(owner, 0);
    int pass = 0;
    s.oninit = [](hwnd dlg) { setdialogidle(dlg, 1); };
    s.onidle = [&](hwnd, wparam) {
        point c{(close.left + close.right) / 2, (close.top + close.bottom) / 2};
        if (pass == 0) {
            injectcursorpos(c.x, c.y);
            injectmousebutton(VK_LBUTTON, true);
        } else if (pass == 1) {
            injectmousebutton(VK_LBUTTON, false);
        }
        ++pass;
    };
    // Adding 100 shows that the close box goes through the procedure as an idcancel command; a
    // dialog that closed itself would return plain idcancel.
    s.oncommand = [](hwnd dlg, int id) { enddialog(dlg, 100 + id); };
    EXPECT_EQ(run(&fx.b), 100 + idcancel);
    EXPECT_EQ(s.commands, std::vector<int>{idcancel});
    // Tells the click from the cancel of an empty queue, which would give the same command.
    EXPECT_FALSE(last().ranout);
    // Face-coloured with a dark cross through its middle.
    const presentrecord r = lastpresents(1).back();
    uint16_t face = uint16_t((212 >> 3) << 11 | (208 >> 2) << 5 | (200 >> 3));
    // Sampled near the lower left corner, inside the box but clear of the cross.
    EXPECT_EQ(at(r, close.left + 2, close.bottom - 3), face);
    int ink = 0;
    // Two pixels are left out on every side so that the box's edge isn't counted as part of the
    // cross.
    for (int yy = close.top + 2; yy < close.bottom - 2; ++yy)
        for (int xx = close.left + 2; xx < close.right - 2; ++xx)
            if (at(r, xx, yy) == 0) ++ink;
    EXPECT_GT(ink, 8);

    // The click action aims at it as well; a template without the
    // system-menu style has none.
    s.onidle = nullptr;
    s.oninit = nullptr;
    s.commands.clear();
    act(dialogactionkind::click, SC_CLOSE);
    EXPECT_EQ(run(), 100 + idcancel);
    EXPECT_FALSE(last().ranout);
    // tpl is constexpr, so the style is changed in a copy.
    dialogtemplate plain = tpl;
    plain.style &= ~WS_SYSMENU;
    rect none = dialogitemrect(plain, owner, SC_CLOSE);
    // An empty rectangle is how a missing close box is reported.
    EXPECT_EQ(none.right - none.left, 0);
}

}  // namespace
