// Ini reader: any bytes as a file give lookups that never read outside the
// file or the buffer, and one write followed by a read gives the written
// value back.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/profile.h"

namespace {

std::string scratch() {
    static std::string path;
    if (path.empty()) {
        // A memory file system when there is one: every write is synced.
        std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_profileXXXXXX" : "/tmp/fuzz_profileXXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        // Ini files are read only inside the runtime tree, the current
        // directory.
        if (chdir(tmpl.c_str()) != 0) std::abort();
        path = tmpl + "/f.ini";
        static std::string folder = tmpl;
        std::atexit([] {
            std::remove(path.c_str());
            rmdir(folder.c_str());
        });
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = scratch();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    // Names taken from the input itself, so the fuzzer can reach matches.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string a = text.substr(0, 8), b = size > 8 ? text.substr(8, 8) : std::string("k");
    const std::string names[] = {a, b, "s", "EVENT:0", "COMMON"};
    for (const std::string& sec : names)
        for (const std::string& key : names) {
            char buf[7];
            std::memset(buf, 0x55, sizeof buf);
            size_t n = plat::getprivateprofilestring(sec, key, "default", buf, 6, path);
            if (n > 5 || buf[n] != 0 || buf[6] != 0x55) std::abort();
            (void)plat::getprivateprofileint(sec, key, -1, path);
            if (plat::getprivateprofilestring(sec, key, "", path, 3).size() > 3) std::abort();
        }

    if (plat::writeprivateprofilestring("S", "K", "12345", path) != 1) std::abort();
    if (plat::getprivateprofileint("s", "k", 0, path) != 12345) std::abort();
    if (plat::getprivateprofilestring(a, b, "", path) != plat::getprivateprofilestring(a, b, "", path)) std::abort();
    return 0;
}
