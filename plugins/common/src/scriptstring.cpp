// The script type "String".
#include "common/scriptstring.h"
#include <cstring>
#include <string>
#include "common/handlers.h"
#include "engine/bytes.h"
#include "platform/files.h"

// The name set here is what assign checks before it casts an Object to String.
String::String() : length(0), text(nullptr) { typename_ = "String"; }

String::~String() {
    delete[] text;
    text = nullptr;
}

int String::callmethod(int) { return 0; }

// Adds no methods and leaves the caller's pointer as it is, yet reports success.
int String::initmethods(MethodDescriptor*&) { return 1; }

// A null value is stored as an empty text. The length counts bytes up to the first zero, without
// the terminator.
int String::setvalue(const void* raw) {
    const char* s = raw ? static_cast<const char*>(raw) : "";
    setownedtext(text, s);
    length = static_cast<uint32_t>(std::strlen(s));
    return 1;
}

int String::assign(Object* other) {
    if (!other || !sametypename(other->typename_, "String")) return 0;
    auto* s = static_cast<String*>(other);
    if (s == this) return 1;
    return setvalue(s->str());
}

// The length, then every byte inverted: the form of string constants in
// compiled modules.
int String::savestate(plat::file* f) {
    // A null text is written as length 0. The text "A" (0x41) gives the length 1 and then the byte
    // 0xBE.
    std::string rec;
    const uint32_t n = text ? length : 0;
    putu32(rec, n);
    for (uint32_t i = 0; i < n; ++i) rec.push_back(static_cast<char>(~static_cast<uint8_t>(text[i])));
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), static_cast<uint32_t>(rec.size()), &done) && done == rec.size();
}

const uint8_t* String::loadstate(const uint8_t* p, const uint8_t* end) {
    ByteReader in(p, end);
    uint32_t n = 0;
    // Checked before the allocation, so a length larger than the remaining record allocates
    // nothing and the old text stays.
    if (!in.u32(n) || in.left() < n) return nullptr;
    char* copy = new char[size_t(n) + 1];
    in.bytes(copy, n);
    for (uint32_t i = 0; i < n; ++i) copy[i] = static_cast<char>(~static_cast<uint8_t>(copy[i]));
    copy[n] = 0;
    delete[] text;
    text = copy;
    length = n;
    return in.pos();
}
