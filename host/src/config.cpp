// The settings file and the command line of the program.
#include <cstring>
#include <string>
#include <vector>

#include "host/hostapp.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace {
const char* const configfile = "config.dat";
}  // namespace

void readconfig(int32_t config[3]) {
    std::vector<uint8_t> bytes;
    if (plat::fileexists(configfile) && plat::readall(configfile, bytes)) {
        plat::ByteReader in(bytes);
        int32_t read[3];
        if (in.i32(read[0]) && in.i32(read[1]) && in.i32(read[2])) {
            for (int i = 0; i < 3; ++i) config[i] = read[i];
            return;
        }
    }
    // Missing (or too short to hold the settings): the defaults, written as
    // a whole new file so that nothing half-written is ever left behind.
    config[0] = 0;
    config[1] = 0;
    config[2] = 1;
    std::string out;
    for (int i = 0; i < 3; ++i) plat::puti32(out, config[i]);
    plat::atomicwriter w;
    if (w.open(configfile) && w.write(out.data(), out.size())) w.commit();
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
