// The bounded little-endian reader and the field writers live in the
// platform layer (platform/bytes.h); the engine's code names them unqualified.
#pragma once
#include "platform/bytes.h"

using plat::ByteReader;
using plat::putf32;
using plat::putf64;
using plat::puti32;
using plat::putu16;
using plat::putu32;
using plat::putu8;
