// Script values: the Object base every script type derives from, and Number.
//
// The field order and the order of the virtual slots are shared by every
// deliverable (the program and each plug-in compile this same header), so
// objects made by one plug-in are used through their virtual slots by all the
// others.  Nothing here may be reordered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

namespace plat {
class file;
}

class MethodDescriptor;

class Object {
public:
    // The type's name as the registering plug-in spells it (not owned).
    // Type checks compare it byte for byte.  ("typename" itself is a C++
    // keyword, hence the trailing underscore.)
    const char* typename_;
    // Non-zero while the object's own asynchronous work runs (animation,
    // typed text, ...); a Waiter waits for it to drop to 0.
    int32_t busy;
    // 1 when the variable is a reference.
    int32_t isref;
    // For a reference: the object it is bound to; null while unbound.
    Object* referent;

    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Slot 1: every object is destroyed through its virtual destructor, so the
    // deliverable that made it frees it.
    virtual ~Object();
    // Slot 2: runs script method number index of the object's type on it;
    // 1 continues, 0 stops the interpreter.  The base has no methods: 0.
    virtual int callmethod(int index);
    // Slot 3: appends the object's state to an open save file; 1 when every
    // write succeeded.  The base writes nothing and succeeds.
    virtual int savestate(plat::file* f);
    // Slot 4: reads the state that savestate wrote, starting at p and never
    // reading at or past end; returns the position after the bytes used, or
    // null when the record is short or malformed.  The base cannot be
    // restored and returns null.
    virtual const uint8_t* loadstate(const uint8_t* p, const uint8_t* end);
    // Slot 5: sets the value from raw data (Number: 4 bytes of float; String:
    // a zero-terminated string).  The base changes nothing: 1.
    virtual int setvalue(const void* raw);
    // Slot 6: copies the value of another object of the same type; 1 on
    // success.  The base returns 0.
    virtual int assign(Object* other);
    // Slot 7: per-tick step for every live variable.  The base does nothing.
    virtual void update();

    // The object a reference finally denotes: follows referent until an
    // object without one (the object itself when unbound or not a reference).
    Object* resolve();

    // Binds this reference to target (referent := target itself).  A binding
    // that would close a cycle of references (target is this object, or
    // resolves through it) is refused with 0 and changes nothing, so resolve
    // always ends.  Every binding of a referent goes through here.
    int bind(Object* target);
};

class Number : public Object {
public:
    float value;

    Number();
    ~Number() override;
    int callmethod(int index) override;
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    int setvalue(const void* raw) override;
    int assign(Object* other) override;
    void update() override;

    // The method list of the script type "Number": it has none, so the list
    // stays as it is.  The base plug-in calls it when it registers the type.
    static int initmethods(MethodDescriptor*& methods);

    // Number temporaries are made and dropped for every constant an
    // instruction pushes: their memory is kept for the next one.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, size_t size);
};

// Type names compared byte for byte, as every type check does (the same
// string, as most checks meet, without looking at its bytes).
inline int sametypename(const char* a, const char* b) {
    if (a == b) return 1;
    if (!a || !b) return 0;
    return __builtin_strcmp(a, b) == 0;
}
