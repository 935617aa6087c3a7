// What the three types share: the play count, the file name field and the
// name record of Sound and DMusic.
#include <climits>
#include <cstring>
#include <string>

#include "engine/bytes.h"
#include "platform/files.h"
#include "sound/sound.h"

int playcount(int count) { return count == INT_MIN ? INT_MIN + 1 : count; }

void setfilename(char (&field)[soundpathsize], const std::string& name) {
    size_t n = name.size() < soundpathsize ? name.size() : soundpathsize - 1;
    std::memcpy(field, name.data(), n);
    field[n] = 0;
}

int writenamerecord(plat::file* f, const char* name, bool loaded, int32_t repeat) {
    std::string rec;
    uint32_t n = loaded && name ? static_cast<uint32_t>(std::strlen(name)) : 0;
    putu32(rec, n);
    if (n) {
        rec.append(name, n);
        puti32(rec, repeat);
    }
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

const uint8_t* readnamerecord(const uint8_t* p, const uint8_t* end, std::string& name, int32_t& repeat) {
    ByteReader in(p, end);
    uint32_t n = 0;
    name.clear();
    repeat = 0;
    if (!in.u32(n)) return nullptr;
    if (n == 0) return in.pos();
    // The name goes into a 260-byte field with its terminator.
    if (n >= soundpathsize) return nullptr;
    if (!in.text(name, n) || !in.i32(repeat)) return nullptr;
    return in.pos();
}
