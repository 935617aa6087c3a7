// The settings file and the command line of the program.
#include <cstring>
#include <string>
#include <vector>

#include "host/hostapp.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace {
const char* const configfile = "config.dat";
constexpr size_t configsize = 12;
}  // namespace

void readconfig(int32_t config[3]) {
    std::vector<uint8_t> bytes;
    if (plat::fileexists(configfile) && plat::readall(configfile, bytes) && bytes.size() >= configsize) {
        for (int i = 0; i < 3; ++i) {
            const uint8_t* p = bytes.data() + 4 * i;
            config[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        }
        return;
    }
    // Missing (or too short to hold the settings): the defaults, written as
    // a whole new file so that nothing half-written is ever left behind.
    config[0] = 0;
    config[1] = 0;
    config[2] = 1;
    uint8_t out[configsize];
    for (int i = 0; i < 3; ++i) {
        uint32_t v = uint32_t(config[i]);
        for (int b = 0; b < 4; ++b) out[4 * i + b] = uint8_t(v >> (8 * b));
    }
    plat::atomicwriter w;
    if (w.open(configfile) && w.write(out, configsize)) w.commit();
}

std::string jointail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

bool isappname(const std::string& name) {
    if (name.find("..") != std::string::npos) return false;
    for (size_t pos = 0; pos < name.size();) {
        size_t len = plat::cp932charlen(name, pos);
        if (len == 1 && (name[pos] == '\\' || name[pos] == '/')) return false;
        pos += len ? len : 1;
    }
    return true;
}
