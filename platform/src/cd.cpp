// CD audio from ripped track files: the command parser of the "cdaudio"
// device, the track lookup, plays as stream voices of the mixer and their
// completion notices, and the drive queries.
#include "platform/cd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/audio.h"
#include "platform/audiostream.h"
#include "platform/files.h"
#include "platform/init.h"

namespace plat {

namespace {

// The one "cdaudio" device of the process.
struct cddevice {
    bool open = false;
    bool tmsf = false;     // time format set to tracks, minutes, seconds, frames
    std::string folder;    // the app folder holding "cdda", ending in '\'
    char letter = 'E';     // the CD-ROM drive's letter
    std::vector<std::string> commands;  // headless record

    // The current play: its voice over the track's media stream, and the
    // window its notice goes to (none: no notice).
    mediastream* stream = nullptr;
    voice* sound = nullptr;
    hwnd notify = nullptr;
    bool playing = false;
};

cddevice& device() {
    static cddevice d;
    return d;
}

// A bound on the headless record, so a long run cannot grow it for ever.
constexpr size_t maxrecorded = 4096;

void notice(hwnd w, wparam flag) {
    // postmessage refuses a window that no longer exists: the notice is
    // dropped.
    if (w) postmessage(w, MM_MCINOTIFY, flag, lparam(cddeviceid));
}

// Ends the current play and frees its voice; the play's window, when it
// asked for a notice, gets flag (0: none).
void endplay(cddevice& d, wparam flag) {
    if (d.playing && flag) notice(d.notify, flag);
    d.playing = false;
    d.notify = nullptr;
    if (d.sound) {
        d.sound->stop();
        delete d.sound;
        d.sound = nullptr;
    }
    if (d.stream) {
        closemediastream(d.stream);
        d.stream = nullptr;
    }
}

bool sameword(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// A decimal integer as %d writes it; false for anything else or a value
// beyond the int range.
bool integer(std::string_view w, int& out) {
    size_t i = 0;
    bool negative = false;
    if (i < w.size() && (w[i] == '-' || w[i] == '+')) negative = w[i++] == '-';
    if (i == w.size()) return false;
    long long v = 0;
    for (; i < w.size(); ++i) {
        if (w[i] < '0' || w[i] > '9') return false;
        v = v * 10 + (w[i] - '0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    out = int(v);
    return true;
}

uint32_t play(cddevice& d, const std::vector<std::string_view>& w, hwnd callback) {
    // play cdaudio from T to U [notify]
    size_t n = w.size();
    bool wantsnotify = n == 7 && sameword(w[6], "notify");
    if (n != 6 && !wantsnotify) return n < 6 ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
    if (!sameword(w[2], "from") || !sameword(w[4], "to")) return MCIERR_UNRECOGNIZED_KEYWORD;
    int from = 0, to = 0;
    if (!integer(w[3], from) || !integer(w[5], to)) return MCIERR_BAD_INTEGER;
    // Only whole tracks in the track format: from a track to the next one.
    if (!d.tmsf || int64_t(to) != int64_t(from) + 1) return MCIERR_UNSUPPORTED_FUNCTION;
    std::string file = cdtrackfile(d.folder, from);
    if (file.empty()) return MCIERR_OUTOFRANGE;
    mediastream* stream = openmediastream(file);
    voice* sound = stream ? voice::createstream(mediastreamsource(stream), mediastreamahead) : nullptr;
    if (!sound || !sound->play()) {
        delete sound;
        if (stream) closemediastream(stream);
        return MCIERR_HARDWARE;
    }
    // The new play replaces the one before, whose window learns of it.
    endplay(d, MCI_NOTIFY_SUPERSEDED);
    d.stream = stream;
    d.sound = sound;
    d.playing = true;
    d.notify = wantsnotify ? callback : nullptr;
    return 0;
}

uint32_t command(cddevice& d, std::string_view text, hwnd callback) {
    std::vector<std::string_view> w = words(text);
    if (w.empty()) return MCIERR_UNRECOGNIZED_COMMAND;
    std::string_view verb = w[0];
    bool known = sameword(verb, "open") || sameword(verb, "set") || sameword(verb, "play") ||
                 sameword(verb, "stop") || sameword(verb, "close");
    if (!known) return MCIERR_UNRECOGNIZED_COMMAND;
    if (w.size() < 2) return MCIERR_MISSING_PARAMETER;
    if (!sameword(w[1], "cdaudio")) return MCIERR_INVALID_DEVICE_NAME;

    if (sameword(verb, "open")) {
        if (w.size() != 2) return MCIERR_UNRECOGNIZED_KEYWORD;
        if (d.open) return MCIERR_DEVICE_OPEN;
        if (!directoryexists(d.folder + "cdda")) return MCIERR_CANNOT_LOAD_DRIVER;
        d.open = true;
        d.tmsf = false;
        return 0;
    }
    if (!d.open) return MCIERR_INVALID_DEVICE_NAME;
    if (sameword(verb, "set")) {
        if (w.size() != 5) return w.size() < 5 ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
        if (!sameword(w[2], "time") || !sameword(w[3], "format")) return MCIERR_UNRECOGNIZED_KEYWORD;
        if (!sameword(w[4], "tmsf")) return MCIERR_UNSUPPORTED_FUNCTION;
        d.tmsf = true;
        return 0;
    }
    if (sameword(verb, "play")) return play(d, w, callback);
    if (w.size() != 2) return MCIERR_UNRECOGNIZED_KEYWORD;
    // stop and close: the play, if any, is aborted.
    endplay(d, MCI_NOTIFY_ABORTED);
    if (sameword(verb, "close")) {
        d.open = false;
        d.tmsf = false;
    }
    return 0;
}

bool sameroot(const char* root, char letter) {
    if (!root) return false;
    return std::toupper(static_cast<unsigned char>(root[0])) == letter && root[1] == ':' &&
           (root[2] == '\\' || root[2] == '/') && root[3] == 0;
}

bool drivepresent(const cddevice& d) { return directoryexists(d.folder + "cdda"); }

}  // namespace

uint32_t mcisendstring(const char* text, char* ret, uint32_t retsize, hwnd callback) {
    cddevice& d = device();
    if (ret && retsize) ret[0] = 0;
    if (!text) return MCIERR_UNRECOGNIZED_COMMAND;
    if (isheadless() && d.commands.size() < maxrecorded) d.commands.emplace_back(text);
    // A track that ended unseen before this command gets no notice: a new
    // play supersedes it, a stop aborts it.
    return command(d, text, callback);
}

void mcinotices() {
    cddevice& d = device();
    if (!d.playing || !d.sound || !d.sound->atend()) return;
    hwnd w = d.notify;
    // The track has sounded to its end: the voice is done with, the notice
    // goes out.
    endplay(d, 0);
    notice(w, MCI_NOTIFY_SUCCESSFUL);
}

void setcdfolder(std::string_view folder) { device().folder.assign(folder); }

uint32_t getdrivetype(const char* root) {
    const cddevice& d = device();
    if (sameroot(root, d.letter)) return drivepresent(d) ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR;
    if (sameroot(root, 'C')) return DRIVE_FIXED;
    return DRIVE_NO_ROOT_DIR;
}

int getvolumeinformation(const char* root, char* label, uint32_t labelsize) {
    const cddevice& d = device();
    if (!sameroot(root, d.letter) || !drivepresent(d)) return 0;
    std::string text;
    if (fileptr f = opennamedptr(d.folder + "cdda\\label.txt", true)) {
        f->gets(text, 4096);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
    if (label && labelsize) {
        size_t n = std::min<size_t>(text.size(), labelsize - 1);
        std::memcpy(label, text.data(), n);
        label[n] = 0;
    }
    return 1;
}

void setcddriveletter(char letter) { device().letter = char(std::toupper(static_cast<unsigned char>(letter))); }

std::vector<std::string> mcicommands() { return device().commands; }

void resetcd() {
    cddevice& d = device();
    endplay(d, 0);
    d = cddevice{};
}

std::string cdtrackfile(std::string_view folder, int track) {
    if (track < 1 || track > 99) return {};
    char name[16];
    std::snprintf(name, sizeof name, "track%02d.*", track);
    std::string dir = std::string(folder) + "cdda\\";
    std::vector<std::string> names;
    scandirectory(dir + name, names, scankind::files);
    // Sorted byte-wise by the scan: the first is the track.
    return names.empty() ? std::string{} : dir + names.front();
}

}  // namespace plat
