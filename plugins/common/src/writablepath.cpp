// The files that scripts may write (Image.savebmp): bitmaps below the
// current directory, the runtime tree, where they land as the name says,
// and nowhere the runtime or another app keeps its own files.  The
// checks compare real paths (links followed) with the paths as written.
#include <string>
#include <vector>

#include "common/imagemethods.h"
#include "engine/process.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace {

// The components of a relative name, a double-byte character taken whole so
// that a trail byte equal to '\' is never a separator; false for a name that
// is absolute, has a "..", a drive or an empty last component.
bool components(const char* name, std::vector<std::string>& parts) {
    if (!name || !*name || name[0] == '\\' || name[0] == '/') return false;
    parts.assign(1, std::string());
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        const unsigned char c = *p;
        if (plat::iscp932lead(c)) {
            parts.back().push_back(static_cast<char>(c));
            if (p[1]) parts.back().push_back(static_cast<char>(*++p));
        } else if (c == '\\' || c == '/') {
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(c));
        }
    }
    for (const std::string& part : parts)
        if (part == ".." || part.find(':') != std::string::npos) return false;
    return !parts.back().empty();
}

// A bitmap writer writes bitmaps: the name ends in ".bmp", letters in any
// case.  ('.' is never a trail byte, so the four bytes are characters.)
bool isbitmapname(const std::string& last) {
    if (last.size() < 4) return false;
    std::string end = last.substr(last.size() - 4);
    for (char& ch : end)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return end == ".bmp";
}

// Whether the real path inner is folder or lies below it.
bool within(const std::string& inner, const std::string& folder) {
    if (folder.empty()) return false;
    if (inner == folder) return true;
    std::string base = folder.back() == '/' ? folder : folder + "/";
    return inner.compare(0, base.size(), base) == 0;
}

}  // namespace

bool iswritablepath(const char* name) {
    std::vector<std::string> parts;
    if (!components(name, parts) || !isbitmapname(parts.back())) return false;
    std::string folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        if (!parts[i].empty() && parts[i] != ".") folder += parts[i] + "\\";
    // The folder as it resolves below the current directory, and where it
    // really is: the two differ when a link lies on the way.
    const std::string tree = plat::realhostpath(".");
    const std::string realfolder = plat::realhostpath(folder.empty() ? "." : folder);
    if (tree.empty() || realfolder.empty()) return false;
    std::string written = folder.empty() ? std::string() : plat::hostpath(folder);
    while (!written.empty() && written.back() == '/') written.pop_back();
    if (realfolder != (written.empty() ? tree : tree + "/" + written)) return false;
    // A file that is there already must be one itself, not a link to one.
    const std::string target = plat::hostpath(name);
    const std::string realtarget = plat::realhostpath(name);
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (!realtarget.empty() && realtarget != realfolder + "/" + base) return false;
    // Never among the plug-ins.
    if (within(realfolder, plat::realhostpath("plugin"))) return false;
    // Inside an app folder only when it is the running app's own, and not
    // among its plug-ins.
    const std::string apps = plat::realhostpath("apps");
    if (!apps.empty() && realfolder != apps && within(realfolder, apps)) {
        const char* own = currentprocess ? currentprocess->basedir : nullptr;
        if (!own) return false;
        if (!within(realfolder, plat::realhostpath(own))) return false;
        if (within(realfolder, plat::realhostpath(std::string(own) + "plugin"))) return false;
    }
    return true;
}
