// The script type DMusic: one music segment through the library's segment
// player.
#include <cstdint>
#include <string>

#include "common/scriptstring.h"
#include "engine/argstack.h"
#include "engine/plugin.h"
#include "jz3/music.h"
#include "platform/msgbox.h"
#include "platform/music.h"
#include "sound/sound.h"

MethodDescriptor* DMusic::methods = nullptr;

DMusic::~DMusic() {
    delete music;
    music = nullptr;
}

int DMusic::callmethod(int index) { return callmethodin(methods, index, this); }

void DMusic::loadfile(const std::string& name) {
    if (!music) music = new jz3DMusic;
    std::string path;
    if (fitapppath(name, path, soundpathsize)) {
        setfilename(filename, name);
        music->load(path.c_str());
        return;
    }
    // A name that does not fit is refused as the player refuses a name it
    // cannot take: no segment, and the player's failure messages.
    filename[0] = 0;
    if (music->segment) plat::releasemusicsegment(music->segment);
    music->segment = nullptr;
    plat::messagebox("E_INVALIDARG", "OK");
    plat::messagebox("セグメントファイルが読み込めませんでした。", path);
}

int DMusic::savestate(plat::file* f) {
    return writenamerecord(f, filename, music && filename[0], music ? music->repeat : 0);
}

const uint8_t* DMusic::loadstate(const uint8_t* p, const uint8_t* end) {
    std::string name;
    int32_t repeat = 0;
    const uint8_t* next = readnamerecord(p, end, name, repeat);
    if (!next) return nullptr;
    if (name.empty()) {
        delete music;
        music = nullptr;
        filename[0] = 0;
        return next;
    }
    loadfile(name);
    // Music with repeats left is not started here: the next tick's update
    // finds it not playing and plays it again.  Endless music resumes.
    music->repeat = repeat;
    if (repeat == -1) music->play(0);
    return next;
}

void DMusic::update() {
    if (music) music->loop();
}

int dmusic_load(Object* self) {
    auto* m = static_cast<DMusic*>(self);
    if (!popexactcount(1)) return 0;
    std::string name;
    if (!poptext(name)) return 0;
    m->loadfile(name);
    return 1;
}

int dmusic_play(Object* self) {
    auto* m = static_cast<DMusic*>(self);
    int count = 0;
    if (!popexactcount(1) || !popint(count)) return 0;
    if (m->music) m->music->play(playcount(count));
    return 1;
}

int dmusic_stop(Object* self) {
    auto* m = static_cast<DMusic*>(self);
    if (!popexactcount(0)) return 0;
    if (m->music) m->music->stop();
    return 1;
}

int dmusic_setvolume(Object* self) {
    auto* m = static_cast<DMusic*>(self);
    int volume = 0;
    if (!popexactcount(1) || !popint(volume)) return 0;
    // The volume is not kept: it goes to the player's master volume.
    if (m->music && m->music->performance)
        m->music->performance->setglobalparam(plat::perfparam::mastervolume, &volume, sizeof volume);
    return 1;
}
