// The fixture of the sound plug-in's whole-app tests: the base vocabulary
// with Sound, CD and DMusic after it, the layer's CD device reset, and
// readers of the objects and of their save records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "apptest.h"
#include "common/scriptstring.h"
#include "engine/bytes.h"
#include "jz3/music.h"
#include "jz3/sound.h"
#include "platform/audio.h"
#include "platform/cd.h"
#include "sound/sound.h"

// Type numbers of the three types in the fixture apps' obj.lst.
constexpr int soundtype = 9;
constexpr int cdtype = 10;
constexpr int dmusictype = 11;

// Method numbers.
namespace snd {
enum { load, play, stop, setvolume, fade };
}
namespace cdm {
enum { play, stop, getcdname };
}
namespace dm {
enum { load, play, stop, setvolume };
}

class SoundAppTest : public AppTest {
protected:
    SoundAppTest() : AppTest(basevocabulary().with({"Sound", "CD", "DMusic"}, {}, {{TQ_SOUND_PLUGIN, "tqpSound.dll"}})) {}

    void SetUp() override {
        plat::resetcd();
        AppTest::SetUp();
    }
    void TearDown() override {
        AppTest::TearDown();
        plat::resetcd();
    }

    Sound* sound(int index) const { return static_cast<Sound*>(var(1, index)); }
    CD* cd(int index) const { return static_cast<CD*>(var(1, index)); }
    DMusic* dmusic(int index) const { return static_cast<DMusic*>(var(1, index)); }

    // What an object's savestate writes.
    std::vector<uint8_t> record(Object* o) {
        const std::string file = folder + "record.bin";
        plat::file* f = plat::openfile(file, "wb");
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        EXPECT_EQ(o->savestate(f), 1);
        plat::closefile(f);
        std::vector<uint8_t> out;
        plat::readall(file, out);
        return out;
    }

    // The commands sent to the CD device that begin with prefix.
    static int sent(const std::string& command) {
        int n = 0;
        for (const std::string& c : plat::mcicommands()) n += c == command;
        return n;
    }
};

// Little-endian record bytes.
inline std::vector<uint8_t> le32(std::initializer_list<int32_t> values) {
    std::string s;
    for (int32_t v : values) puti32(s, v);
    return std::vector<uint8_t>(s.begin(), s.end());
}
inline std::vector<uint8_t> namerecord(const std::string& name, int32_t repeat) {
    std::string s;
    putu32(s, uint32_t(name.size()));
    s += name;
    puti32(s, repeat);
    return std::vector<uint8_t>(s.begin(), s.end());
}
