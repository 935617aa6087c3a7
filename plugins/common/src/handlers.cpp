// The handler kit (common/handlers.h).
#include "common/handlers.h"

#include <cstring>

#include "common/scriptstring.h"
#include "engine/argstack.h"
#include "engine/object.h"
#include "engine/process.h"

// Compared as floats without rounding, so a count of 2.5 does not pass for 2; popargcount converts
// the count first and leaves the verdict to checkargcount.
bool popexactcount(int expected) {
    Number count;
    if (!pop(&count)) return false;
    return count.value == static_cast<float>(expected);
}

bool popargcount(int expected, const char* type, const char* method) {
    Number count;
    if (!pop(&count)) return false;
    return checkargcount(ftoi(count.value), expected, type, method) != 0;
}

bool popargcount(Object* self, int expected, const char* method) {
    return popargcount(expected, self ? self->typename_ : "", method);
}

bool popfloat(float& v) {
    Number n;
    if (!pop(&n)) return false;
    v = n.value;
    return true;
}

bool popint(int32_t& v) {
    Number n;
    if (!pop(&n)) return false;
    v = ftoi(n.value);
    return true;
}

bool poptext(std::string& v) {
    String s;
    if (!pop(&s)) return false;
    v = s.str();
    return true;
}

int pushnumber(float v) {
    auto* n = new Number;
    n->value = v;
    return push(n, stacknumber);
}

char* copytext(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s);
    char* out = new char[n + 1];
    std::memcpy(out, s, n + 1);
    return out;
}

// The copy is made before the old text is freed, so s may point into field itself; a null s leaves
// field null.
void setownedtext(char*& field, const char* s) {
    char* copy = copytext(s);
    delete[] field;
    field = copy;
}

std::string apppath(const char* name) {
    std::string path = currentprocess && currentprocess->basedir ? currentprocess->basedir : "";
    if (name) path += name;
    return path;
}

// An empty name has to stay empty: through apppath it would turn into the base directory.
std::string fontpath(const std::string& name) { return name.empty() ? std::string() : apppath(name.c_str()); }

// Both lengths must be below size, which leaves room for the terminator: with size 4, a path of 3
// bytes fits and one of 4 does not. path is filled in either case.
bool fitapppath(const std::string& name, std::string& path, size_t size) {
    path = apppath(name.c_str());
    return name.size() < size && path.size() < size;
}
