// The shell's "open" verb: xdg-open started with an argument vector, never
// through a shell, so nothing in the target is ever interpreted as a command.
#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "platform/init.h"
#include "platform/strings.h"

extern char** environ;

namespace plat {
namespace {

std::mutex lock;
std::vector<std::string> record;

bool isaddress(std::string_view t) {
    size_t colon = t.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; i++) {
        char c = t[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

}  // namespace

int shellopen(std::string_view target) {
    if (target.empty()) return 0;
    if (current() != backend::sdl) {
        std::lock_guard<std::mutex> g(lock);
        record.emplace_back(target);
        return 1;
    }
    std::string arg;
    if (isaddress(target)) {
        arg = cp932toutf8(target);
    } else {
        arg = hostpath(target);
        // A file name starting with '-' must not be read as an option.
        if (!arg.empty() && arg[0] == '-') arg = "./" + arg;
    }
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid;
    if (::posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) return 0;
    // Reap the child when it ends so it never lingers; nobody waits for it.
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 1;
}

std::vector<std::string> shellrequests() {
    std::lock_guard<std::mutex> g(lock);
    return record;
}

void clearshellrequests() {
    std::lock_guard<std::mutex> g(lock);
    record.clear();
}

}  // namespace plat
