// What the menu may open with the desktop's handler.  The addresses come
// from an app's info.txt, which anyone can write, so only plain web
// addresses and the app's own files are handed on.
#include "launcher/links.h"

#include <string>

#include "platform/files.h"
#include "platform/shell.h"
#include "platform/strings.h"

namespace {

bool startswithnocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool isopenableaddress(std::string_view url) {
    size_t scheme = 0;
    if (startswithnocase(url, "http://")) scheme = 7;
    else if (startswithnocase(url, "https://")) scheme = 8;
    else return false;
    if (url.size() == scheme) return false;  // no host
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool isinsidefolder(std::string_view path, std::string_view folder) {
    if (folder.empty() || folder.back() != '\\') return false;
    if (path.size() <= folder.size() || path.substr(0, folder.size()) != folder) return false;
    std::string_view rest = path.substr(folder.size());
    // Components of the rest, split at separators that are characters (a
    // double-byte character's trail byte may be 0x5C).
    size_t start = 0;
    for (size_t pos = 0;;) {
        bool end = pos >= rest.size();
        size_t len = end ? 0 : plat::cp932charlen(rest, pos);
        bool sep = !end && len == 1 && (rest[pos] == '\\' || rest[pos] == '/');
        if (end || sep) {
            std::string_view comp = rest.substr(start, pos - start);
            if (comp == ".." || (end && comp.empty())) return false;
            if (end) break;
            start = pos + 1;
        }
        if (!end && static_cast<unsigned char>(rest[pos]) < 0x20) return false;
        pos += len ? len : 1;
    }
    return true;
}

int openaddress(std::string_view url) {
    if (!isopenableaddress(url)) return 0;
    return plat::shellopen(url);
}

bool isrealfileinside(std::string_view path, std::string_view folder) {
    // The file that the path reaches, links followed, and the folder's own
    // real path: a link inside the folder may point anywhere.
    std::string real = plat::realhostpath(path);
    std::string base = plat::realhostpath(folder);
    if (real.empty() || base.empty() || !plat::fileexists(path)) return false;
    if (base.back() != '/') base += '/';
    return real.size() > base.size() && real.compare(0, base.size(), base) == 0;
}

int openappfile(std::string_view path, std::string_view folder) {
    if (!isinsidefolder(path, folder) || !isrealfileinside(path, folder)) return 0;
    return plat::shellopen(path);
}
