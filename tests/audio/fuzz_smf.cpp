// Standard MIDI File reader (and the RMID wrapper), then a moment of play.
#include "fuzzplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzmusic(data, size); }
