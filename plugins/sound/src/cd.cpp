// The script type CD: one audio track of the CD, played through the cdaudio
// command strings, repeated from the completion notices its hidden window
// receives.  All CD objects share the one device.
#include <climits>
#include <cstdio>
#include <string>

#include "common/scriptstring.h"
#include "engine/argstack.h"
#include "engine/bytes.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "platform/cd.h"
#include "platform/files.h"
#include "sound/sound.h"

MethodDescriptor* CD::methods = nullptr;
int CD::opencount = 0;

namespace {

// The notify windows' class, registered by the first CD and kept until the
// plug-in is unloaded, so that every CD gets a window of its own.  It has
// a name of its own: the library's default class stays free for whoever
// else makes a window with the default names.
const char* const notifyclass = "CDNotifyWindow class";
const char* const notifyname = "CDNotifyWindow";
bool classregistered = false;

void send(const char* command, plat::hwnd callback = nullptr) { plat::mcisendstring(command, nullptr, 0, callback); }

// The device looks for the track files in the running app's folder.
void usefolder() {
    Process* p = currentprocess;
    plat::setcdfolder(p && p->basedir ? p->basedir : "");
}

}  // namespace

void cd_unregisterclass() {
    if (classregistered) plat::unregisterclass(notifyclass, nullptr);
    classregistered = false;
}

CD::CD() {
    typename_ = "CD";
    usefolder();
    if (opencount == 0) {
        send("open cdaudio");
        send("set cdaudio time format tmsf");
    }
    ++opencount;
    playing = 0;
    window.cd = this;
    window.setname(notifyname, notifyclass);
    window.hinstance = nullptr;
    window.hwndparent = nullptr;
    if (!classregistered) {
        plat::wndclass wc;
        window.initclass(wc, 0);
        classregistered = plat::registerclass(wc) != 0;
    }
    plat::createstruct cs;
    window.initstruct(cs);
    window.createwindow(cs, plat::SW_HIDE);
}

CD::~CD() {
    if (playing) send("stop cdaudio");
    if (--opencount == 0) send("close cdaudio");
    if (window.hwnd) plat::destroywindow(window.hwnd);
    window.hwnd = nullptr;
}

int CD::callmethod(int index) { return callmethodin(methods, index, this); }

void CD::playtrack() {
    char command[80];
    // The next track's number is formed wide: the last int has no next, and
    // the device refuses the number.
    std::snprintf(command, sizeof command, "play cdaudio from %d to %lld notify", track, (long long)track + 1);
    send(command, window.hwnd);
}

int CD::savestate(plat::file* f) {
    std::string rec;
    puti32(rec, playing);
    puti32(rec, track);
    puti32(rec, remaining);
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

const uint8_t* CD::loadstate(const uint8_t* p, const uint8_t* end) {
    ByteReader in(p, end);
    int32_t play = 0, t = 0, left = 0;
    if (!in.i32(play) || !in.i32(t) || !in.i32(left)) return nullptr;
    playing = play;
    track = t;
    remaining = left;
    // A CD that was playing starts its track again from the beginning; the
    // saved repeats follow.
    if (playing) {
        usefolder();
        playtrack();
    }
    return in.pos();
}

// The device's completion notices are looked for once per tick; they reach
// the windows through the message pump between ticks.
void CD::update() { plat::mcinotices(); }

plat::lresult CDNotifyWindow::wmproc(plat::hwnd w, uint32_t message, plat::wparam wp, plat::lparam lp) {
    if (message != plat::MM_MCINOTIFY) return plat::defwindowproc(w, message, wp, lp);
    // Aborted, superseded and failed plays are not repeated; neither is a
    // play the script has stopped since its track ended.
    if (wp != plat::MCI_NOTIFY_SUCCESSFUL || !cd || !cd->playing) return 0;
    if (cd->remaining != 0) {
        cd->playtrack();
        if (cd->remaining > 0) cd->remaining -= 1;
    } else {
        cd->playing = 0;
    }
    return 0;
}

int cd_play(Object* self) {
    auto* c = static_cast<CD*>(self);
    int count = 0, track = 0;
    if (!popexactcount(2) || !popint(count) || !popint(track)) return 0;
    c->remaining = count;
    c->track = track;
    usefolder();
    c->playtrack();
    c->playing = 1;
    // Count n gives n plays in all; 0 or less repeats without end (and the
    // lowest int stays negative rather than wrapping).
    if (c->remaining != INT_MIN) c->remaining -= 1;
    return 1;
}

int cd_stop(Object* self) {
    auto* c = static_cast<CD*>(self);
    if (!popexactcount(0)) return 0;
    send("stop cdaudio");
    c->playing = 0;
    return 1;
}

int cd_getcdname(Object* self) {
    if (!popexactcount(1)) return 0;
    String label;
    label.isref = 1;
    if (!pop(&label)) return 0;
    usefolder();
    char text[256] = {};
    // The first CD-ROM drive from E to Y; C, D and Z are never tried.
    for (char letter = 'E'; letter <= 'Y'; ++letter) {
        char root[8];
        std::snprintf(root, sizeof root, "%c:\\", letter);
        if (plat::getdrivetype(root) != plat::DRIVE_CDROM) continue;
        plat::getvolumeinformation(root, text, sizeof text);
        break;
    }
    label.resolve()->setvalue(text);
    return 1;
}
