// The test program as its own plug-in: object types made by its own
// createobject export and global functions, registered in-process.
#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"

// Test object types, made by the test program's own createobject export.
//   Number  the engine's Number
//   String  a text value
//   Probe   an object with script methods (see probemethods)
//   Other   a type with no methods and no value
class TestString : public Object {
public:
    std::string text;
    TestString() { typename_ = "String"; }
    int setvalue(const void* raw) override {
        text = raw ? static_cast<const char*>(raw) : "";
        return 1;
    }
    int assign(Object* other) override {
        if (!other || !sametypename(other->typename_, "String")) return 0;
        text = static_cast<TestString*>(other)->text;
        return 1;
    }
};

class Probe : public Object {
public:
    float value = 0;  // set by method 0
    int calls = 0;
    Probe() { typename_ = "Probe"; }
    int callmethod(int index) override;
};

class Other : public Object {
public:
    int32_t pad[4] = {};
    Other() { typename_ = "Other"; }
};

// Probe's methods:
//   0 set(Number)   value := the argument
//   1 fail()        returns 0
//   2 wait()        marks the current call waiting
//   3 count()       calls + 1, no arguments and no count popped
// Test functions (function numbers in this order):
//   0 sum(...)      pushes the sum of its Number arguments
//   1 record(...)   pops its Number arguments into the log, last first
//   2 fail()        returns 0
//   3 wait()        marks the current call waiting
//   4 exit()        Process::exit
//   5 unload()      sets Process::unloading
//   6 yield()       sets Process::yield
//   7 nop()         does nothing, pops nothing
//   8 loadpending() makes a load pending the way a load request does
//   9 untyped()     appends an object with no type name to the current frame
//  10 runsub()      starts module "sub" with a frame of its own and runs it
//                   at once, nested inside the call (as a Module object does)
//  11 lag(ms)       moves the platform clock on by ms (a call that takes long)
extern std::vector<float> recorded;

// Registers the types (by name, in this order, as obj.lst would) and all the
// functions with the process; unregisterfake frees them again.
void registerfake(Process* p, const std::vector<std::string>& types);
void unregisterfake(Process* p);
std::vector<std::string> fakefunctionnames();
