// The script type "String": the text value of every string argument, string
// constant and string variable.  Compiled into every plug-in that makes or
// reads strings of its own (the base plug-in, the message window).
#pragma once
#include <cstdint>
#include "engine/object.h"

class MethodDescriptor;

class String : public Object {
public:
    uint32_t length;  // bytes of the text
    char* text;       // owned, terminated; null until the first value is set

    String();
    ~String() override;
    // No script methods: every call returns 0.
    int callmethod(int index) override;
    // Record: the length (32-bit), then each byte of the text inverted.
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    // Sets the value from a terminated text (null: the empty text).
    int setvalue(const void* raw) override;
    // Sets the value from another String's text.
    int assign(Object* other) override;

    // The text, or the empty text when the string never had a value.
    const char* str() const { return text ? text : ""; }

    // The method list of "String": it has none.
    static int initmethods(MethodDescriptor*& methods);
};
