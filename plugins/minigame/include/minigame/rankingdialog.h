// The online ranking upload's dialog: the template "IDD_DIALOG_RANKING", its
// procedure, and the upload that CDash's inetrank runs.
#pragma once
#include <cstdint>

#include "platform/dialog.h"

class CDash;

// The score to send, set by inetrank, and inetrank's first argument, which
// nothing reads.
extern int32_t uploadscore;
extern int32_t uploadunused;

// Control ids of the dialog.
enum : int {
    idc_send = 1,
    idc_cancel = 2,
    idc_name = 1000,
    idc_mail = 1001,
    idc_comment = 1002,
    idc_score = 1003,
};

extern const plat::dialogtemplate rankingdialogtemplate;

// The dialog procedure: fills the fields when the dialog opens, sends on
// the send button (polled from the dialog's idle calls, so the dialog keeps
// drawing and answering Escape meanwhile), asks again after a failure and
// tells the player the rank.
intptr_t rankingDialogProc(plat::hwnd dlg, uint32_t message, plat::wparam wp, plat::lparam lp);

// The upload of inetrank: reads ranking.ini (no usable setting: no dialog,
// the reason on stderr) and runs the dialog over the game window while the
// object is busy.  Always 1.
int runrankingupload(CDash* game, int32_t unused, int32_t score);
