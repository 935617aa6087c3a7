// The log and the parameter store.
#include "parameter/hsstore.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/gamefolder.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/wallclock.h"

namespace {

// text must be non-null and terminated, since strlen measures it. No newline is added; a message
// brings its own.
void append(const char* text) {
    plat::file* f = plat::openfile(gamepath("log.txt"), "at");
    if (!f) return;
    f->write(text, std::strlen(text));
    plat::closefile(f);
}

struct statuskey {
    const char* name;
    int32_t StatusRecord::*field;
};

// level has no row because it defaults to 1 and these keys to 0. A new field of the record needs a
// row here, or readstatus leaves it at its initial value.
const statuskey statuskeys[] = {
    {"acting", &StatusRecord::acting},       {"max_acting", &StatusRecord::max_acting},
    {"his_acting", &StatusRecord::his_acting}, {"his_max_acting", &StatusRecord::his_max_acting},
    {"charm", &StatusRecord::charm},         {"max_charm", &StatusRecord::max_charm},
    {"his_charm", &StatusRecord::his_charm}, {"his_max_charm", &StatusRecord::his_max_charm},
    {"love", &StatusRecord::love},           {"max_love", &StatusRecord::max_love},
    {"his_love", &StatusRecord::his_love},   {"his_max_love", &StatusRecord::his_max_love},
};

}  // namespace

const char* statussection(int heroine) { return heroine == 0 ? "N_STATUS" : "S_STATUS"; }

// Nothing is cached: each call reads the file again, so a caller holding a record must call again
// to see later writes.
StatusRecord readstatus(const char* file, const char* section) {
    const std::string path = gamepath(file);
    StatusRecord r;
    r.level = plat::getprivateprofileint(section, "level", 1, path);
    for (const statuskey& k : statuskeys) r.*k.field = plat::getprivateprofileint(section, k.name, 0, path);
    return r;
}

// The key is written as given, without a check against statuskeys. Heroine 2 lands in the same
// section as heroine 1.
int writestatus(int heroine, const char* key, int value) {
    return plat::writeprivateprofilestring(statussection(heroine), key, std::to_string(value), gamepath(statusfile));
}

int updatehistory() {
    const std::string path = gamepath(statusfile);
    static const char* const names[] = {"acting", "charm", "love"};
    // The values are read first, then written as one replacement.
    std::string keys[12], values[12];
    // Two heroines, three names and two keys each make twelve entries; a longer names list needs
    // all three arrays enlarged.
    plat::profilewrite writes[12];
    int n = 0;
    for (int heroine = 0; heroine < 2; ++heroine) {
        const char* section = statussection(heroine);
        for (const char* name : names) {
            const std::string max = std::string("max_") + name;
            // A missing key reads as 0, and that 0 is then written as its history.
            const int value = plat::getprivateprofileint(section, name, 0, path);
            const int maximum = plat::getprivateprofileint(section, max, 0, path);
            keys[n] = std::string("his_") + name;
            values[n] = std::to_string(value);
            // For heroine 1 and "love", n is 10: entry 10 copies love to his_love, entry 11 copies
            // max_love to his_max_love.
            keys[n + 1] = "his_" + max;
            values[n + 1] = std::to_string(maximum);
            writes[n] = {section, keys[n], values[n]};
            writes[n + 1] = {section, keys[n + 1], values[n + 1]};
            n += 2;
        }
    }
    return plat::writeprivateprofilestrings(writes, path);
}

void writelog(const char* message) {
    const std::time_t now = static_cast<std::time_t>(plat::walltime());
    std::tm local{};
    // If the time cannot be converted, only the stamp is dropped; the message is still appended.
    if (localtime_r(&now, &local)) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d ", local.tm_hour, local.tm_min, local.tm_sec);
        append(stamp);
    }
    append(message);
}
