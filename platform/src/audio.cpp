// Sound output: the audio device and the mixer.
#include "platform/audio.h"

#include <cmath>

namespace plat {

double volumegain(int32_t volume) {
    if (volume <= volume_min) return 0.0;
    return std::pow(10.0, double(volume) / 2000.0);
}

// The mixer and the voices are not built yet: the device opens but voices
// stay silent.
class audiodevice {};
class primarybuffer {};
namespace {
audiodevice thedevice;
primarybuffer theprimary;
int opened = 0;
}  // namespace
audiodevice* openaudiodevice() {
    opened = 1;
    return &thedevice;
}
void closeaudiodevice(audiodevice*) { opened = 0; }
int audiodeviceopen() { return opened; }
primarybuffer* createprimarybuffer(audiodevice* d) { return d ? &theprimary : nullptr; }
int setprimaryformat(primarybuffer* p, int rate, int channels, int bits) {
    return p && rate == audiorate && channels == audiochannels && bits == audiobits ? 1 : 0;
}
void releaseprimarybuffer(primarybuffer*) {}

struct voice::impl {};
voice::voice(impl* p) : p_(p) {}
voice* voice::create(std::vector<int16_t>) { return nullptr; }
voice* voice::createstream(streamsource*, size_t) { return nullptr; }
voice::~voice() { delete p_; }
int voice::play() { return 0; }
int voice::stop() { return 0; }
int voice::isplaying() { return 0; }
int voice::setvolume(int32_t) { return 0; }
int32_t voice::getvolume() { return 0; }
void voice::setgain(double) {}
uint64_t voice::position() { return 0; }
int voice::setposition(uint64_t) { return 0; }
uint64_t voice::length() { return 0; }
int voice::rewind() { return 0; }
int voice::atend() { return 1; }
int voice::pastmark() { return 1; }

void pullaudio() {}
void captureaudio(bool) {}
std::vector<int16_t> capturedaudio() { return {}; }
void clearcapturedaudio() {}
void setaudiodevicefails(bool) {}
void resetaudio() {}

}  // namespace plat
