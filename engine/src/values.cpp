// The Object base and the Number value type.
#include <cstring>
#include "engine/bytes.h"
#include "engine/object.h"
#include "platform/files.h"
#include "recordpool.h"

Object::Object() : typename_("Object"), busy(0), isref(0), referent(nullptr) {}
Object::~Object() = default;
int Object::callmethod(int) { return 0; }
int Object::savestate(plat::file*) { return 1; }
const uint8_t* Object::loadstate(const uint8_t*, const uint8_t*) { return nullptr; }
int Object::setvalue(const void*) { return 1; }
int Object::assign(Object*) { return 0; }
void Object::update() {}

Object* Object::resolve() {
    Object* o = this;
    while (o->referent) o = o->referent;
    return o;
}

int Object::bind(Object* target) {
    // Bindings are only ever made through here, so the existing references
    // form no cycle and this walk ends.
    for (Object* o = target; o; o = o->referent)
        if (o == this) return 0;
    referent = target;
    return 1;
}

Number::Number() : value(0.0f) { typename_ = "Number"; }
Number::~Number() = default;
TQ_POOLED_RECORD(Number)
int Number::callmethod(int) { return 0; }

int Number::savestate(plat::file* f) {
    std::string rec;
    putf32(rec, value);
    uint32_t done = 0;
    return plat::writefile(f, rec.data(), 4, &done) && done == 4;
}

const uint8_t* Number::loadstate(const uint8_t* p, const uint8_t* end) {
    ByteReader in(p, end);
    float v;
    if (!in.f32(v)) return nullptr;
    value = v;
    return in.pos();
}

int Number::setvalue(const void* raw) {
    if (!raw) return 0;
    std::memcpy(&value, raw, 4);
    return 1;
}

int Number::assign(Object* other) {
    // Only a Number has a value to copy; reading one out of any other object
    // would read fields it does not have.
    if (!other || !sametypename(other->typename_, "Number")) return 0;
    value = static_cast<Number*>(other)->value;
    return 1;
}

void Number::update() {}

int Number::initmethods(MethodDescriptor*&) { return 1; }
