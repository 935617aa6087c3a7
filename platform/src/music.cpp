// Music: loaded segments, performances and MIDI sound sources.
#include "platform/music.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "music_internal.h"
#include "platform/files.h"

namespace plat {

// The caller's handle on a loaded piece. The sequence is shared, so a player that has cued it
// keeps it alive after releasemusicsegment deletes the handle.
class musicsegment {
public:
    std::shared_ptr<const music::sequence> seq;
    uint64_t serial = 0;  // which load this is, never reused
};

namespace {

// Frames a performance's voice keeps rendered ahead of the device.
constexpr size_t musicahead = 4096;

std::atomic<uint64_t> serials{0};

// Leaves *out null unless the whole load succeeds, and turns a failed allocation into a result
// instead of letting the exception reach the caller.
musicresult makesegment(std::span<const uint8_t> bytes, const std::string& folder, bool resolve, musicsegment** out) {
    *out = nullptr;
    try {
        auto seq = std::make_shared<music::sequence>();
        musicresult r = music::readmusic(bytes, folder, *seq, resolve);
        if (r != musicresult::ok) return r;
        auto* s = new musicsegment;
        s->seq = std::move(seq);
        // Counting starts at 1, which leaves 0 free to mean that nothing is played.
        s->serial = ++serials;
        *out = s;
        return musicresult::ok;
    } catch (const std::bad_alloc&) {
        return musicresult::outofmemory;
    }
}

}  // namespace

musicresult loadmusicsegment(std::string_view folder, std::string_view name, musicsegment** out) {
    if (!out) return musicresult::invalidarg;
    *out = nullptr;
    if (name.empty()) return musicresult::invalidarg;
    std::string dir(folder);
    // Folder "bgm" and name "a.sgt" give "bgm\a.sgt"; an empty folder adds no separator, so the
    // name stays relative.
    std::string path = dir.empty() ? std::string(name) : dir + "\\" + std::string(name);
    std::vector<uint8_t> bytes;
    if (!readnamed(path, bytes)) return musicresult::failedopen;
    return makesegment(bytes, dir, true, out);
}

musicresult parsemusicsegment(std::span<const uint8_t> bytes, musicsegment** out) {
    if (!out) return musicresult::invalidarg;
    // Bytes from memory have no folder, so references inside them are not looked up.
    return makesegment(bytes, "", false, out);
}

void releasemusicsegment(musicsegment* s) { delete s; }

// Negative for a sequence that loops without end, 0 for no segment.
double musicsegmentframes(const musicsegment* s) { return s && s->seq ? s->seq->playframes() : 0; }

std::vector<std::string> musicsegmentcollections(const musicsegment* s) {
    return s && s->seq ? s->seq->collections : std::vector<std::string>{};
}

musicloader* musicloader::create() { return new musicloader; }
musicloader::~musicloader() = default;
// Nothing is cached: loading one name twice gives two segments with different serials.
musicresult musicloader::loadsegment(std::string_view folder, std::string_view name, musicsegment** out) {
    return loadmusicsegment(folder, name, out);
}

std::string gmsoundfont() {
    static const char* const candidates[] = {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
    // The first candidate that is a regular file wins; stat follows symbolic links.
    for (const char* c : candidates) {
        struct stat st;
        if (::stat(c, &st) == 0 && S_ISREG(st.st_mode)) return c;
    }
    return {};
}

// ---- performances -----------------------------------------------------------

struct performance::impl {
    music::synthplayer player;
    voice* v = nullptr;
    uint64_t playing = 0;  // serial of the segment played, 0 none
    bool autodownload = false;
    bool closed = false;
};

performance::performance(impl* p) : p_(p) {}

performance* performance::create() {
    auto* p = new impl;
    // Without a working player there is no voice, and the methods below then do nothing or return
    // 0. The voice only borrows the player, so it must be deleted first.
    if (p->player.ok()) p->v = voice::createstream(&p->player, musicahead);
    return new performance(p);
}

performance::~performance() {
    closedown();
    delete p_;
}

int performance::setglobalparam(perfparam which, const void* data, uint32_t size) {
    if (!data || size != 4) return 0;
    int32_t value;
    std::memcpy(&value, data, 4);
    switch (which) {
    case perfparam::mastervolume:
        value = std::clamp(value, mastervolume_min, mastervolume_max);
        // The value counts hundredths of a decibel: 0 gives a gain of 1, -2000 gives 10^-1 = 0.1.
        if (p_->v) p_->v->setgain(std::pow(10.0, double(value) / 2000.0));
        return 1;
    case perfparam::autodownload:
        p_->autodownload = value != 0;
        return 1;
    }
    return 0;
}

int performance::download(musicsegment* s) {
    if (!s || !p_->v || p_->closed) return 0;
    const music::sequence& seq = *s->seq;
    // The fonts change under the voice's source lock, because the voice may be rendering from the
    // same player.
    return p_->v->withsource([&] { return p_->player.loadinstruments(seq); });
}

int performance::unload(musicsegment* s) { return s ? 1 : 0; }

// Cueing only names what the next rewind starts, so the order is cue, rewind, play. A null segment
// cues silence and returns 0. A failed automatic download does not stop the play.
int performance::playsegment(musicsegment* s) {
    if (!p_->v || p_->closed) return 0;
    if (s && p_->autodownload) download(s);
    std::shared_ptr<const music::sequence> seq = s ? s->seq : nullptr;
    p_->v->withsource([&] {
        p_->player.cue(seq);
        return 1;
    });
    p_->playing = s ? s->serial : 0;
    p_->v->rewind();
    p_->v->play();
    return s ? 1 : 0;
}

// Compares serials, not pointers, since a new segment may be allocated at the address of a deleted
// one. A voice still running but past its mark counts as finished.
int performance::isplaying(const musicsegment* s) {
    if (!s || !p_->v || p_->closed || p_->playing != s->serial) return 0;
    if (!p_->v->isplaying()) return 0;
    return p_->v->pastmark() ? 0 : 1;
}

void performance::stop() {
    if (!p_->v || p_->closed) return;
    p_->v->stop();
    p_->v->withsource([&] {
        p_->player.cue(nullptr);
        return 1;
    });
    // Silences the synth and lets go of the segment.
    p_->v->rewind();
    p_->playing = 0;
}

// The closed flag is set last because stop does nothing once it is set. The voice goes before the
// player it pulls from. A repeated call, such as the destructor's after an explicit one, returns
// at once.
void performance::closedown() {
    if (p_->closed) return;
    stop();
    delete p_->v;
    p_->v = nullptr;
    p_->player.close();
    p_->closed = true;
}

// ---- MIDI files as sound sources --------------------------------------------

int ismidifile(std::span<const uint8_t> head) {
    if (head.size() >= 4 && std::memcmp(head.data(), "MThd", 4) == 0) return 1;
    return music::riffform(head) == "RMID" ? 1 : 0;
}

class midisource {
public:
    std::shared_ptr<music::sequence> seq;
    music::synthplayer player;
};

midisource* openmidisource(std::span<const uint8_t> bytes) {
    if (!ismidifile(bytes)) return nullptr;
    auto* m = new midisource;
    m->seq = std::make_shared<music::sequence>();
    // Evaluated left to right: the sequence must be read before its instruments can be loaded.
    if (!m->player.ok() || music::readmusic(bytes, "", *m->seq, false) != musicresult::ok ||
        !m->player.loadinstruments(*m->seq)) {
        delete m;
        return nullptr;
    }
    m->player.cue(m->seq);
    // Starts the cued sequence, so the stream is ready to produce from its beginning.
    m->player.rewind();
    return m;
}

void closemidisource(midisource* m) { delete m; }

// The stream is part of the midisource and must not be used after closemidisource.
streamsource* midisourcestream(midisource* m) { return m ? &m->player : nullptr; }

}  // namespace plat
