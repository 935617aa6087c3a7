// The sound device and sound buffers.
#include "jz3/sound.h"

#include <cctype>
#include <cstring>

#include "mediagraph.h"
#include "platform/files.h"

namespace {

// The sound-ready flag: set by the first successful jz3Sound::create and
// never cleared.
int soundready = 0;

// Reads and converts a wave file; none when it is refused.
jz3WaveBuffer* readwavefile(const char* name, int is3d) {
    std::vector<uint8_t> bytes;
    // A null name, an unreadable file and a refused wave all leave before anything is allocated,
    // so these exits have nothing to free.
    if (!name || !plat::readnamed(name, bytes)) return nullptr;
    jz3WaveFormat format;
    std::vector<int16_t> frames;
    if (!jz3readwave(bytes, format, frames)) return nullptr;
    plat::voice* v = plat::voice::create(std::move(frames));
    if (!v) return nullptr;
    auto* w = new jz3WaveBuffer;
    w->is3d = is3d;
    w->buffer = v;
    if (is3d) {
        // Head-relative at the listener: the parameters as read back, with
        // the mode set, written back at once.
        w->buffer3d = v;
        w->params3d = jz3Buffer3DParams{};
        w->params3d.mode = 1;
    }
    return w;
}

}  // namespace

// ---- jz3Sound ---------------------------------------------------------------

jz3Sound::jz3Sound() = default;

// Runs in reverse order of create(): the primary buffer goes before the device it was made from.
// The shared pointer is cleared only while it still names this object, so a sound registered later
// stays in place.
jz3Sound::~jz3Sound() {
    if (primary) plat::releaseprimarybuffer(primary);
    primary = nullptr;
    if (device) plat::closeaudiodevice(device);
    device = nullptr;
    if (jz3SoundBuffer::s_sound == this) jz3SoundBuffer::s_sound = nullptr;
}

// Each step needs the one before it. A failure returns 0 with whatever was already opened still in
// the members, where the destructor releases it; registration and the ready flag come only after
// every step has succeeded.
int jz3Sound::create(plat::hwnd window) {
    (void)window;
    device = plat::openaudiodevice();
    if (!device) return 0;
    primary = plat::createprimarybuffer(device);
    if (!primary) return 0;
    if (!plat::setprimaryformat(primary, plat::audiorate, plat::audiochannels, plat::audiobits)) return 0;
    jz3SoundBuffer::init(this);
    soundready = 1;
    return 1;
}

jz3WaveBuffer* jz3Sound::loadwav(const char* name, int is3d) { return readwavefile(name, is3d); }

int jz3Sound::ready() { return soundready; }

jz3WaveBuffer::~jz3WaveBuffer() {
    // buffer3d is either null or the same voice as buffer, so it is only cleared; deleting both
    // would free one voice twice.
    buffer3d = nullptr;
    delete buffer;
    buffer = nullptr;
}

// ---- jz3SoundBuffer ---------------------------------------------------------

jz3Sound* jz3SoundBuffer::s_sound = nullptr;

jz3SoundBuffer::jz3SoundBuffer() = default;

jz3SoundBuffer::~jz3SoundBuffer() { release(); }

void jz3SoundBuffer::init(jz3Sound* sound) { s_sound = sound; }

// Leaves the object empty and may be called repeatedly. basicaudio and mediaseeking point to the
// same graph as mediacontrol, so only mediacontrol is deleted.
void jz3SoundBuffer::release() {
    delete wave;
    wave = nullptr;
    basicaudio = nullptr;
    if (mediacontrol) mediacontrol->stop();
    delete mediacontrol;
    mediacontrol = nullptr;
    mediaseeking = nullptr;
    fdshow = 0;
}

// Returns 1 even when nothing could be opened. In that case wave is null and fdshow is 0, and
// play() then returns 1 without marking the sound as playing.
int jz3SoundBuffer::load(const char* name, int is3d) {
    if (!soundready) return 1;
    release();
    if (!name) name = "";
    // The last three characters decide: "WAV" in any case is a wave file.
    // A shorter name is not a wave file.
    size_t len = std::strlen(name);
    bool iswave = len >= 3;
    // For "hit.wav" the length is 7 and indices 4, 5 and 6 are compared; the dot is not checked.
    // The cast matters because toupper is undefined for negative char values.
    for (size_t i = 0; iswave && i < 3; ++i)
        iswave = std::toupper(static_cast<unsigned char>(name[len - 3 + i])) == "WAV"[i];
    if (iswave) {
        // The ready flag outlives the jz3Sound object, so s_sound can be null here; both paths end
        // in the same reader.
        wave = s_sound ? s_sound->loadwav(name, is3d) : readwavefile(name, is3d);
    } else {
        fdshow = 1;
        mediacontrol = jz3MediaGraph::open(name);
        if (mediacontrol) {
            mediaseeking = mediacontrol;
            basicaudio = mediacontrol;
        } else {
            fdshow = 0;
        }
    }
    // Keeps loop() idle until play() is called for the newly loaded sound.
    fplaying = 0;
    return 1;
}

int jz3SoundBuffer::play(int count) {
    if (!soundready) return 1;
    if (fdshow) {
        if (mediacontrol) {
            // A file that already played to its end starts again.
            if (mediacontrol->atend()) mediacontrol->rewind();
            mediacontrol->run();
        }
    } else {
        if (!wave) return 1;
        if (!wave->buffer->play()) return 0;
    }
    fplaying = 1;
    // Counts the restarts still owed: a count of 3 plays once now and leaves 2, and a count of 1
    // leaves 0. A count of 0 gives -1, which loop() never decrements, so the sound repeats until
    // stop().
    repeat = count - 1;
    return 1;
}

// Has to be called regularly, since repeats happen only here. Each call restarts the sound at most
// once, and only after the current pass has ended.
int jz3SoundBuffer::loop() {
    if (!soundready || !fplaying || repeat == 0) return 1;
    if (fdshow) {
        if (!mediaseeking) return 1;
        if (!mediaseeking->atend()) return 1;
        mediaseeking->rewind();
        if (repeat > 0) repeat -= 1;
        return 1;
    }
    if (!wave) return 1;
    if (wave->buffer->isplaying()) return 1;
    wave->buffer->play();
    if (repeat > 0) repeat -= 1;
    return 1;
}

int jz3SoundBuffer::stop() {
    if (!soundready) return 1;
    // Cleared before the sound is halted, so that a later loop() does not take the stopped sound
    // for a finished pass and restart it.
    repeat = 0;
    if (fdshow) {
        if (mediacontrol) mediacontrol->stop();
        return 1;
    }
    if (wave && !wave->buffer->stop()) return 0;
    return 1;
}

int jz3SoundBuffer::isplayng() {
    if (fdshow) return mediacontrol ? mediacontrol->isrunning() : 0;
    if (!wave) return 0;
    return wave->buffer->isplaying() ? 1 : 0;
}

// The volume goes straight to the loaded sound and is not remembered here, so a value set before
// load() has no effect on what is loaded afterwards.
int jz3SoundBuffer::setvolume(int volume) {
    if (fdshow) {
        if (basicaudio) basicaudio->setvolume(volume);
        return 1;
    }
    if (!wave) return 1;
    return wave->buffer->setvolume(volume) ? 1 : 0;
}

// ---- jz3MediaGraph ----------------------------------------------------------

jz3MediaGraph* jz3MediaGraph::open(const char* name) {
    auto* g = new jz3MediaGraph;
    plat::streamsource* source = nullptr;
    size_t ahead = plat::mediastreamahead;
    // MIDI files play through a private synth; everything else is decoded.
    uint8_t head[12] = {};
    size_t got = 0;
    // Only the first 12 bytes are read, to choose the decoder. If the file cannot be opened, got
    // stays 0 and the check sees an empty span.
    if (plat::fileptr f = plat::opennamedptr(name)) got = f->read(head, sizeof head);
    if (plat::ismidifile(std::span<const uint8_t>(head, got))) {
        // The file bytes are kept in the graph, so they last until after the destructor body has
        // closed the MIDI source.
        if (plat::readnamed(name, g->bytes)) g->midi = plat::openmidisource(g->bytes);
        if (g->midi) source = plat::midisourcestream(g->midi);
        ahead = 4096;
    } else {
        g->media = plat::openmediastream(name);
        if (g->media) source = plat::mediastreamsource(g->media);
    }
    if (source) g->voice = plat::voice::createstream(source, ahead);
    // Every failure above ends here, because without a source no voice is created. Deleting the
    // graph closes whichever source was opened.
    if (!g->voice) {
        delete g;
        return nullptr;
    }
    return g;
}

jz3MediaGraph::~jz3MediaGraph() {
    // The voice first: after it the layer never asks the source again.
    delete voice;
    voice = nullptr;
    if (media) plat::closemediastream(media);
    if (midi) plat::closemidisource(midi);
}

// These calls use voice unchecked, relying on open() never returning a graph without one.
int jz3MediaGraph::run() { return voice->play(); }
int jz3MediaGraph::stop() { return voice->stop(); }
int jz3MediaGraph::isrunning() { return voice->isplaying() ? 1 : 0; }
int jz3MediaGraph::atend() { return voice->atend() ? 1 : 0; }
int jz3MediaGraph::rewind() { return voice->rewind(); }
int jz3MediaGraph::setvolume(int volume) { return voice->setvolume(volume); }
