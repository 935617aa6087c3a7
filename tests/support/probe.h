// What the probe plug-in traces: the tick it was told, and a number or the
// index of a traced text.
#pragma once

struct probeentry {
    int tick;
    float value;
    int text;  // index of the text, or -1 for a number
};
using probesettickproc = void (*)(int);
using probeentriesproc = const probeentry* (*)(int*);
using probetextproc = const char* (*)(int);
using probeclearproc = void (*)();
