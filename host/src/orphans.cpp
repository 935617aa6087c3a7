// The temporary files that atomic writes of a killed process leave behind,
// removed wherever the program and its plug-ins write files.
#include "host/orphans.h"

#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

// How far below the current directory folders are looked into, and how many
// at most: the runtime tree is small, and a program started somewhere else
// must not walk a whole disk.
constexpr int deepest = 8;
constexpr size_t mostfolders = 4096;

struct Sweep {
    std::string root;            // real host path of the current directory
    std::set<std::string> seen;  // real host paths of the folders looked into
    int removed = 0;

    // folder: a system path ending in a backslash, or empty for the current
    // directory.
    void folder(const std::string& path, int depth) {
        if (seen.size() >= mostfolders) return;
        std::string real = plat::realhostpath(path.empty() ? "." : path);
        // A link that leads out of the tree, or back to a folder already
        // looked into, is not followed.
        if (real.empty() || (real != root && real.compare(0, root.size() + 1, root + "/") != 0)) return;
        if (!seen.insert(real).second) return;
        removed += plat::removeorphanedtemps(path);
        if (depth >= deepest) return;
        std::vector<std::string> names;
        plat::scandirectory(path + "*", names, plat::scankind::directories);
        for (const std::string& n : names) {
            // Nothing writes among the plug-ins.
            if (path.empty() && plat::matchpattern("plugin", n)) continue;
            folder(path + n + "\\", depth + 1);
        }
    }
};

}  // namespace

int removeorphanedwrites() {
    Sweep s;
    s.root = plat::realhostpath(".");
    if (s.root.empty()) return 0;
    if (s.root == "/") s.root.clear();  // every real path then starts with root + "/"
    s.folder("", 0);
    return s.removed;
}
