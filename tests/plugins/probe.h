// What the engine tests know of the test plug-ins: the probe object type and
// the extra exports through which a test looks inside a plug-in.
#pragma once
#include <cstdint>
#include "engine/object.h"

class Process;
class StackNode;

// The object type "Probe" (and the other test types): remembers which
// plug-in made it.
class ProbeObject : public Object {
public:
    int32_t origin = 0;
    ProbeObject(const char* name, int32_t origin) : origin(origin) { typename_ = name; }
};

// Extra exports of every test plug-in.
using probeglobalsproc = void (*)(Process*** process, StackNode**** cell);  // this copy's globals
using probecounterproc = int (*)();                                           // static counter, +1 per call
