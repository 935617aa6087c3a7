// Audio files decoded as they play.
#include "platform/audiostream.h"

namespace plat {

// Not built yet: no file opens.
mediastream* openmediastream(std::string_view) { return nullptr; }
mediastream* openmediastreammemory(std::span<const uint8_t>) { return nullptr; }
void closemediastream(mediastream*) {}
streamsource* mediastreamsource(mediastream*) { return nullptr; }

}  // namespace plat
