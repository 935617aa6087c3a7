// The script type Sound: one sound effect or audio file through the
// library's sound buffer, with a per-tick volume fade.
#include <cstdint>
#include <string>

#include "common/scriptstring.h"
#include "engine/argstack.h"
#include "engine/plugin.h"
#include "jz3/sound.h"
#include "platform/audio.h"
#include "sound/sound.h"

MethodDescriptor* Sound::methods = nullptr;

Sound::~Sound() {
    delete buffer;
    buffer = nullptr;
}

int Sound::callmethod(int index) { return callmethodin(methods, index, this); }

void Sound::loadfile(const std::string& name) {
    if (!buffer) buffer = new jz3SoundBuffer;
    played = 0;
    std::string path;
    if (fitapppath(name, path, soundpathsize)) {
        setfilename(filename, name);
        buffer->load(path.c_str(), 0);
        return;
    }
    // A name that does not fit is refused like a file that cannot be read:
    // the sound is left empty (its repeat count stays, as a load leaves it).
    filename[0] = 0;
    int32_t repeat = buffer->repeat;
    delete buffer;
    buffer = new jz3SoundBuffer;
    buffer->repeat = repeat;
}

// A sound that never played since its load carries no repeats: its record
// holds 0, so a restore does not start it.  An endless play holds -1.
int Sound::savestate(plat::file* f) {
    return writenamerecord(f, filename, buffer && filename[0], buffer && played ? buffer->repeat : 0);
}

const uint8_t* Sound::loadstate(const uint8_t* p, const uint8_t* end) {
    std::string name;
    int32_t repeat = 0;
    const uint8_t* next = readnamerecord(p, end, name, repeat);
    if (!next) return nullptr;
    if (name.empty()) {
        delete buffer;
        buffer = nullptr;
        filename[0] = 0;
        return next;
    }
    loadfile(name);
    played = 1;
    buffer->repeat = repeat;
    if (repeat == -1) buffer->play(0);
    return next;
}

void Sound::update() {
    if (!buffer) return;
    buffer->loop();
    if (fadestep == 0) return;
    // Summed wide: a huge step ends the fade at its end in one tick.
    int64_t v = int64_t(volume) + fadestep;
    if (v >= plat::volume_max) {
        v = plat::volume_max;
        fadestep = 0;
    }
    if (v <= plat::volume_min) {
        v = plat::volume_min;
        fadestep = 0;
    }
    volume = int32_t(v);
    buffer->setvolume(volume);
}

int sound_load(Object* self) {
    auto* s = static_cast<Sound*>(self);
    if (!popexactcount(1)) return 0;
    std::string name;
    if (!poptext(name)) return 0;
    s->loadfile(name);
    return 1;
}

int sound_play(Object* self) {
    auto* s = static_cast<Sound*>(self);
    int count = 0;
    if (!popexactcount(1) || !popint(count)) return 0;
    if (s->buffer) {
        s->buffer->play(playcount(count));
        s->played = 1;
    }
    return 1;
}

int sound_stop(Object* self) {
    auto* s = static_cast<Sound*>(self);
    if (!popexactcount(0)) return 0;
    if (s->buffer) s->buffer->stop();
    return 1;
}

int sound_setvolume(Object* self) {
    auto* s = static_cast<Sound*>(self);
    int volume = 0;
    if (!popexactcount(1) || !popint(volume)) return 0;
    if (s->buffer) {
        s->volume = volume;
        s->buffer->setvolume(volume);
    }
    return 1;
}

int sound_fade(Object* self) {
    auto* s = static_cast<Sound*>(self);
    int step = 0;
    if (!popexactcount(1) || !popint(step)) return 0;
    s->fadestep = step;
    return 1;
}
