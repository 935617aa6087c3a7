// Segment players.
#include "jz3/music.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

namespace {

// The longest file name, and the longest folder, a path may carry.
constexpr size_t maxname = 259;
constexpr size_t maxfolder = 4095;

// The names of the failures that are shown before the general message.
const char* failurename(plat::musicresult r) {
    switch (r) {
    case plat::musicresult::failedopen: return "DMUS_E_LOADER_FAILEDOPEN";
    case plat::musicresult::formatnotsupported: return "DMUS_E_LOADER_FORMATNOTSUPPORTED";
    case plat::musicresult::invalidarg: return "E_INVALIDARG";
    case plat::musicresult::outofmemory: return "E_OUTOFMEMORY";
    default: return nullptr;
    }
}

// The last backslash that is a separator, not the trail byte of a
// double-byte character; npos when there is none.
size_t lastseparator(const std::string& p) {
    size_t found = std::string::npos;
    for (size_t i = 0; i < p.size();) {
        size_t n = plat::cp932charlen(p, i);
        if (n == 1 && p[i] == '\\') found = i;
        i += n ? n : 1;
    }
    return found;
}

bool isabsolute(const std::string& folder) {
    return (!folder.empty() && folder[0] == '\\') || (folder.size() > 1 && folder[1] == ':');
}

}  // namespace

jz3DMusic::jz3DMusic() {
    loader = plat::musicloader::create();
    performance = plat::performance::create();
    int32_t on = 1;
    performance->setglobalparam(plat::perfparam::autodownload, &on, sizeof on);
    segment = nullptr;
    repeat = 0;
}

jz3DMusic::~jz3DMusic() {
    if (performance) {
        performance->stop();
        performance->closedown();
    }
    delete loader;
    loader = nullptr;
    if (segment) {
        if (performance) performance->unload(segment);
        plat::releasemusicsegment(segment);
        segment = nullptr;
    }
    delete performance;
    performance = nullptr;
}

void jz3DMusic::load(const char* path) {
    std::string p = path ? path : "";
    // A segment loaded before is let go here; if it is still playing, the
    // performance keeps it until it ends or is stopped.
    if (segment) {
        plat::releasemusicsegment(segment);
        segment = nullptr;
    }
    // Folder and file name split at the last backslash.  Without one the
    // whole path is a file of the current folder.  An absolute folder is
    // used as it is; any other lies under the current directory.  The
    // current directory itself is never changed: the file and what it
    // refers to are resolved against the folder.
    std::string folder;
    std::string name;
    size_t cut = lastseparator(p);
    if (cut == std::string::npos) {
        folder = plat::getcurrentdirectory();
        name = p;
    } else {
        folder = p.substr(0, cut);
        name = p.substr(cut + 1);
        if (!isabsolute(folder)) folder = plat::getcurrentdirectory() + "\\" + folder;
    }
    plat::musicresult r = plat::musicresult::invalidarg;
    if (!name.empty() && name.size() <= maxname && folder.size() <= maxfolder && loader)
        r = loader->loadsegment(folder, name, &segment);
    if (r == plat::musicresult::ok && segment) {
        performance->download(segment);
        return;
    }
    segment = nullptr;
    if (const char* code = failurename(r)) plat::messagebox(code, "OK");
    plat::messagebox("セグメントファイルが読み込めませんでした。", p);
}

void jz3DMusic::play(int count) {
    if (performance) performance->playsegment(segment);
    repeat = count - 1;
}

void jz3DMusic::loop() {
    if (repeat == 0) return;
    if (performance && !performance->isplaying(segment)) {
        performance->playsegment(segment);
        if (repeat > 0) repeat -= 1;
    }
}

void jz3DMusic::stop() {
    if (performance) performance->stop();
    repeat = 0;
}
