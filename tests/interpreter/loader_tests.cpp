// The module loader: the file, its header and the version check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "interpreter_internal.h"
#include "rig.h"

namespace {

// Caption and text joined by a bar, the form messages() returns, so VersionCheck can compare whole
// entries.
const std::string notice =
    "ソラン言語|このソランアプリは、現在のソラン言語より上のバージョンで作成されています。\n"
    "ソランアプリは正常に動作しな場合があります。";

// Builds a module image: the version as eight bytes in host order, a four-byte word, then the code
// from offset 12. Empty code gives exactly 12 bytes, the shortest image that loads.
std::vector<uint8_t> withversion(double version, std::vector<uint8_t> code = {176}) {
    std::vector<uint8_t> b(12 + code.size());
    std::memcpy(b.data(), &version, 8);
    b[8] = 0xde;  // the reserved word is read and ignored
    b[9] = 0xad;
    for (size_t i = 0; i < code.size(); ++i) b[12 + i] = code[i];
    return b;
}

TEST(Loader, LoadsTheWholeFile) {
    Rig rig;
    std::vector<uint8_t> bytes = withversion(2.4, {0, 0, 176, 7});
    rig.writemodule("mod1", bytes);
    ModuleRecord m;
    ASSERT_EQ(1, m.load(&rig.p, "mod1", nullptr, 0));
    EXPECT_EQ(&rig.p, m.process);
    EXPECT_STREQ("mod1", m.name);
    // size counts code only: the file has 16 bytes, and the 12 of the header are left out although
    // buffer holds them too.
    EXPECT_EQ(4u, m.size);
    ASSERT_NE(nullptr, m.buffer);
    EXPECT_EQ(m.buffer + 12, m.code);
    EXPECT_EQ(0, std::memcmp(m.buffer, bytes.data(), bytes.size()));
    EXPECT_EQ(nullptr, m.frame);
    EXPECT_EQ(0, m.isgeneral);
    EXPECT_TRUE(messages().empty());
}

// The blocks share one Rig, so the frame counts add up: the frame made in the second block is
// still there in the third, after its ModuleRecord has gone.
TEST(Loader, FrameGivenMadeOrNone) {
    Rig rig;
    rig.writemodule("m", withversion(2.4));
    VariableFrame* given = rig.p.pushframe();
    {
        ModuleRecord m;
        ASSERT_EQ(1, m.load(&rig.p, "m", given, 1));
        EXPECT_EQ(given, m.frame);  // a given frame wins over the flag
        EXPECT_EQ(1, rig.framecount());
    }
    {
        ModuleRecord m;
        ASSERT_EQ(1, m.load(&rig.p, "m", nullptr, 1));
        EXPECT_EQ(2, rig.framecount());
        EXPECT_EQ(rig.p.currentframe(), m.frame);
    }
    {
        ModuleRecord m;
        ASSERT_EQ(1, m.load(&rig.p, "m", nullptr, 0));
        EXPECT_EQ(nullptr, m.frame);
        EXPECT_EQ(2, rig.framecount());
    }
}

TEST(Loader, GeneralIsKnownByItsExactName) {
    struct {
        const char* name;
        int general;
    } cases[] = {{"general", 1}, {"General", 0}, {"general2", 0}, {"main", 0}};
    for (auto& c : cases) {
        Rig rig;
        rig.writemodule(c.name, withversion(2.4));
        ModuleRecord m;
        ASSERT_EQ(1, m.load(&rig.p, c.name, nullptr, 0)) << c.name;
        EXPECT_EQ(c.general, m.isgeneral) << c.name;
    }
}

// The lower bound of a valid file: 12 bytes minus the header leaves 0 bytes of code.
TEST(Loader, EmptyCodeLoads) {
    Rig rig;
    rig.writemodule("m", withversion(2.4, {}));
    ModuleRecord m;
    ASSERT_EQ(1, m.load(&rig.p, "m", nullptr, 0));
    EXPECT_EQ(0u, m.size);
}

TEST(Loader, MissingFileFailsWithoutAMessage) {
    Rig rig;
    ModuleRecord m;
    EXPECT_EQ(0, m.load(&rig.p, "nothere", nullptr, 1));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(0, rig.framecount());  // no frame made for a module that did not load
    // openmodule must pass the failure on as null and leave no record in the module list.
    EXPECT_EQ(nullptr, rig.p.openmodule("nothere", nullptr, 1));
    EXPECT_EQ(nullptr, rig.p.modules);
}

// The versions must be equal as doubles. 2.4000000000000004 is the next double above 2.4 and
// already counts as newer. NaN is neither equal nor greater, so it is refused without the notice.
// The order of the two messages matters too, because whole vectors are compared.
TEST(Loader, VersionCheck) {
    struct {
        double module;
        double app;
        bool loads;
        bool notice;
    } cases[] = {
        {2.4, 2.4, true, false},
        {2.1, 2.1, true, false},
        {2.3, 2.4, false, false},   // older module: refused
        {2.5, 2.4, false, true},    // newer module: the notice, then refused
        {2.4000000000000004, 2.4, false, true},
        {NAN, 2.4, false, false},
        {2.4, NAN, false, false},
    };
    for (auto& c : cases) {
        Rig rig(c.app);
        rig.writemodule("sample", withversion(c.module));
        ModuleRecord m;
        EXPECT_EQ(c.loads ? 1 : 0, m.load(&rig.p, "sample", nullptr, 1)) << c.module << " " << c.app;
        std::vector<std::string> want;
        if (c.notice) want.push_back(notice);
        if (!c.loads) want.push_back(brokentext("sample"));
        EXPECT_EQ(want, messages()) << c.module << " " << c.app;
        EXPECT_EQ(c.loads ? 1 : 0, rig.framecount()) << c.module;
    }
}

// A file that exists but cannot hold the header gives the broken-module message, where a missing
// file gives none. From 8 to 11 bytes the version is complete and matches, so only the length can
// cause the refusal.
TEST(Loader, ShortFilesAreBroken) {
    for (size_t n = 0; n < 12; ++n) {
        Rig rig;
        std::vector<uint8_t> bytes = withversion(2.4);
        bytes.resize(n);
        rig.writemodule("short", bytes);
        ModuleRecord m;
        EXPECT_EQ(0, m.load(&rig.p, "short", nullptr, 1)) << n;
        EXPECT_EQ(std::vector<std::string>{brokentext("short")}, messages()) << n;
        EXPECT_EQ(nullptr, m.code) << n;
    }
}

TEST(Loader, FileTooLargeForItsProgramCountersIsRefusedUnread) {
    // A sparse file: 32-bit program counters cannot address its code.
    Rig rig;
    rig.writemodule("huge", withversion(2.4));
    std::error_code ec;
    // Without the header this leaves 4294967297 code bytes. Cut to 32 bits that would be 1, the
    // size of a valid one-byte module, so a check made after narrowing would miss it.
    std::filesystem::resize_file(rig.dir + "huge.bin", (uint64_t(1) << 32) + 13, ec);
    if (ec) GTEST_SKIP() << "no sparse file: " << ec.message();
    ModuleRecord m;
    EXPECT_EQ(0, m.load(&rig.p, "huge", nullptr, 1));
    EXPECT_EQ(std::vector<std::string>{brokentext("huge")}, messages());
    EXPECT_EQ(nullptr, m.buffer);
    EXPECT_EQ(0, rig.framecount());
}

TEST(Loader, MessagesCarryTheModuleName) {
    // A name in Shift-JIS, as apps name their modules.
    Rig rig;
    const std::string name = "場面1";
    rig.writemodule(name, withversion(2.0));
    ModuleRecord m;
    // Version 2.0 is older than the app's 2.4, so the message with the name is the only one.
    EXPECT_EQ(0, m.load(&rig.p, name.c_str(), nullptr, 0));
    EXPECT_EQ(std::vector<std::string>{brokentext(name)}, messages());
}

TEST(Loader, FromMemory) {
    Rig rig;
    std::vector<uint8_t> bytes = withversion(2.4, {16, 1, 2});
    ModuleRecord m;
    ASSERT_EQ(1, interp::loadimage(&m, &rig.p, "mem", bytes.data(), bytes.size(), nullptr, 0));
    EXPECT_EQ(3u, m.size);
    EXPECT_EQ(16, m.code[0]);
    ModuleRecord n;
    // The same bytes with a stated length of 11: the length argument decides, not what the header
    // holds.
    EXPECT_EQ(0, interp::loadimage(&n, &rig.p, "mem", bytes.data(), 11, nullptr, 0));
}

}  // namespace
