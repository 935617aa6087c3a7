// The ranking dialog: a name, a mail address and a comment sent with the
// score to the ranking service, the rank it answers told to the player.
#include "minigame/rankingdialog.h"

#include <cstdio>
#include <string>

#include "engine/argstack.h"
#include "engine/process.h"
#include "jz3/app.h"
#include "minigame/game.h"
#include "minigame/ranking.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/shell.h"

int32_t uploadscore = 0;
int32_t uploadunused = 0;

namespace {

using namespace plat;

constexpr uint32_t editstyle = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

constexpr dialogitem rankingitems[] = {
    {idc_send, controlkind::button, "送信", 145, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {idc_cancel, controlkind::button, "ｷｬﾝｾﾙ", 145, 24, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, controlkind::statictext, "なまえ", 7, 32, 26, 8, SS_LEFT},
    {idc_name, controlkind::edit, "", 38, 32, 76, 12, editstyle},
    {-1, controlkind::statictext, "メール", 7, 51, 28, 8, SS_LEFT},
    {idc_mail, controlkind::edit, "", 38, 50, 76, 12, editstyle},
    {-1, controlkind::statictext, "一言", 7, 70, 27, 8, SS_LEFT},
    {idc_comment, controlkind::edit, "", 39, 68, 156, 12, editstyle},
    {-1, controlkind::statictext, "スコア", 7, 7, 28, 8, SS_LEFT},
    {idc_score, controlkind::edit, "", 37, 7, 65, 12, ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED},
    {-1, controlkind::statictext, "てん", 105, 10, 17, 8, SS_LEFT},
};

constexpr const char* caption = "ころころDASH";

// The upload under way: its settings, the values of the send and the
// request while it runs.
struct session {
    RankingSettings settings;
    RankingEntry entry;
    RankingSend send;
    bool sending = false;
};
session* active = nullptr;

// While a request runs, the fields and the send button take no input, the
// wait cursor and the status line show, and the dialog's loop polls the
// request; Escape and the cancel button stay, to abort it.
void showsending(hwnd dlg, bool on) {
    for (int id : {idc_send, idc_name, idc_mail, idc_comment}) enabledlgitem(dlg, id, on ? 0 : 1);
    setdialogstatus(dlg, on ? "送信中…" : "");
    setdialogwaitcursor(dlg, on ? 1 : 0);
    setdialogidle(dlg, on ? 1 : 0);
    active->sending = on;
}

void finish(hwnd dlg);

void startsend(hwnd dlg) {
    showsending(dlg, true);
    // A request that cannot even start is a failed send: the retry question.
    if (!active->send.start(active->settings, uploadscore, active->entry)) finish(dlg);
}

// The request is over: the retry question, the congratulation or the
// not-ranked message.
void finish(hwnd dlg) {
    showsending(dlg, false);
    RankingResult r = active->send.result();
    switch (r.outcome) {
    case RankingOutcome::retry:
        if (messagebox("送信失敗しました。\nもう一度送信してみますか?", caption, mb_yesno) == idyes) startsend(dlg);
        else enddialog(dlg, 0);
        return;
    case RankingOutcome::ranked: {
        char text[128];
        std::snprintf(text, sizeof text, "おめでとう！%d位にランクインしたよ！。\nランキングを確認しに行く？", r.rank);
        // The page is the service's own address, opened only when it is a
        // plain http or https address.
        if (messagebox(text, caption, mb_yesno) == idyes && isrankingurl(active->settings.url))
            shellopen(active->settings.url);
        break;
    }
    case RankingOutcome::notranked:
        messagebox("残念ながらランクインしてなかったみたい。\nまた挑戦してね！", caption, mb_ok);
        break;
    }
    enddialog(dlg, 0);
}

void init(hwnd dlg) {
    setdlgitemtext(dlg, idc_score, std::to_string(uploadscore));
    RankingMemo memo;
    if (loadrankdat(memo)) {
        setdlgitemtext(dlg, idc_name, memo.name);
        setdlgitemtext(dlg, idc_mail, memo.mail);
    }
    // The player starts typing the name.
    setdlgfocus(dlg, idc_name);
}

void send(hwnd dlg) {
    if (active->sending) return;
    active->entry = makerankingentry(getdlgitemtext(dlg, idc_name), getdlgitemtext(dlg, idc_mail),
                                     getdlgitemtext(dlg, idc_comment));
    if (active->entry.name.empty()) {
        messagebox("名前を入力してください。", caption, mb_ok);
        return;
    }
    // Remembered before the send; a memo that cannot be written does not
    // stop it.
    saverankdat(active->entry.name, active->entry.mail);
    startsend(dlg);
}

void cancel(hwnd dlg) {
    if (active->sending) {
        // Aborting a send is a failed send: the player is asked again.
        active->send.abort();
        finish(dlg);
        return;
    }
    enddialog(dlg, 0);
}

}  // namespace

const dialogtemplate rankingdialogtemplate{
    "IDD_DIALOG_RANKING", "インターネットランキング", 9, "ＭＳ Ｐゴシック", 202, 87,
    DS_MODALFRAME | DS_SYSMODAL | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, rankingitems};

intptr_t rankingDialogProc(hwnd dlg, uint32_t message, wparam wp, lparam) {
    if (!active) return 0;
    switch (message) {
    case WM_INITDIALOG: init(dlg); return 0;
    case WM_COMMAND:
        switch (loword(wp)) {
        case idc_send: send(dlg); break;
        case idc_cancel: cancel(dlg); break;
        default: break;
        }
        return 1;
    case WM_ENTERIDLE:
        if (active->sending && !active->send.poll(int(wp))) finish(dlg);
        return 1;
    default: return 0;
    }
}

int runrankingupload(CDash* game, int32_t unused, int32_t score) {
    uploadscore = score;
    uploadunused = unused;
    game->busy = 1;
    session s;
    if (loadrankingsettings(s.settings)) {
        jz3DXGApp* app = currentprocess ? currentprocess->app : nullptr;
        hwnd owner = app ? app->hwnd : nullptr;
        active = &s;
        // Drawn over the game window's frame, as its message boxes are.
        dialogboxparam(nullptr, rankingdialogtemplate, owner, rankingDialogProc, 0);
        active = nullptr;
        // The game's ticks stood still while the dialog was open; they go
        // on from now instead of catching up on the time it took.
        if (app) app->lasttime = double(timegettime());
    }
    game->busy = 0;
    return 1;
}
