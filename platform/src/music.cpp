// Music: segments, the sequencer and the synth.
#include "platform/music.h"

namespace plat {

// Not built yet: nothing loads and performances play nothing.
musicresult loadmusicsegment(std::string_view, std::string_view, musicsegment** out) {
    if (out) *out = nullptr;
    return musicresult::formatnotsupported;
}
musicresult parsemusicsegment(std::span<const uint8_t>, musicsegment** out) {
    if (out) *out = nullptr;
    return musicresult::formatnotsupported;
}
void releasemusicsegment(musicsegment*) {}
double musicsegmentframes(const musicsegment*) { return 0; }

musicloader* musicloader::create() { return new musicloader; }
musicloader::~musicloader() = default;
musicresult musicloader::loadsegment(std::string_view folder, std::string_view name, musicsegment** out) {
    return loadmusicsegment(folder, name, out);
}

struct performance::impl {};
performance::performance(impl* p) : p_(p) {}
performance* performance::create() { return new performance(new impl); }
performance::~performance() { delete p_; }
int performance::setglobalparam(perfparam, const void*, uint32_t size) { return size == 4 ? 1 : 0; }
int performance::download(musicsegment*) { return 0; }
int performance::unload(musicsegment*) { return 0; }
int performance::playsegment(musicsegment*) { return 0; }
int performance::isplaying(const musicsegment*) { return 0; }
void performance::stop() {}
void performance::closedown() {}

std::string gmsoundfont() { return {}; }
int ismidifile(std::span<const uint8_t>) { return 0; }
midisource* openmidisource(std::span<const uint8_t>) { return nullptr; }
void closemidisource(midisource*) {}
streamsource* midisourcestream(midisource*) { return nullptr; }

}  // namespace plat
