// The game folder's paths: the whole current directory however long, and
// the folder taken relative to it where the directory has no CP932 form.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/gamefolder.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace {

// The folder under test follows the process-wide current directory, so each test gets a scratch
// directory of its own and the old directory is remembered for the tests after it.
class GameFolder : public ::testing::Test {
protected:
    std::filesystem::path dir, old;
    void SetUp() override {
        char tmpl[] = "/tmp/hsfolder_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old = std::filesystem::current_path();
    }
    void TearDown() override {
        // The order matters: step out of the scratch directory, work the game folder out again
        // from the old one, then delete. Otherwise later tests would keep a path into a deleted
        // directory.
        std::filesystem::current_path(old);
        initgamefolder();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The swap runs byte by byte after the conversion. The second byte of a CP932 character is
    // 0x40 or higher, so no half of a character can match '/' (0x2F).
    static std::string cp932(const std::filesystem::path& p) {
        std::string s = plat::utf8tocp932(p.string());
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }
};

}  // namespace

TEST_F(GameFolder, ALongCurrentDirectoryIsKeptWhole) {
    std::filesystem::path deep = dir;
    // Twelve levels of a slash and 40 letters, "aaa..." to "lll...", add 492 characters; the 304
    // of the file name then take the path well beyond 520.
    for (int i = 0; i < 12; ++i) deep /= std::string(40, char('a' + i));
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    initgamefolder();
    const std::string name = std::string(300, 'n') + ".ini";
    const std::string path = gamepath(name);
    EXPECT_GT(path.size(), 520u);
    EXPECT_EQ(path, cp932(deep) + "\\apps\\雲雀草\\" + name);
    // Each call gives its own string.
    const std::string a = gamepath("a"), b = gamepath("b");
    EXPECT_EQ(a.back(), 'a');
    EXPECT_EQ(b.back(), 'b');
}

TEST_F(GameFolder, ADirectoryWithoutACp932FormGivesARelativeFolder) {
    const std::filesystem::path odd = dir / std::string(reinterpret_cast<const char*>(u8"\U0001F338"));
    std::filesystem::create_directories(odd);
    std::filesystem::current_path(odd);
    initgamefolder();
    EXPECT_EQ(gamepath("data\\hs.ini"), "apps\\雲雀草\\data\\hs.ini");
    // It names the folder below the current directory all the same.
    std::filesystem::create_directories(odd / "apps" / std::string(reinterpret_cast<const char*>(u8"雲雀草")));
    plat::fileptr f = plat::openfileptr(gamepath("x.txt"), "wb");
    ASSERT_TRUE(f);
    // Closes the file before the host path is checked.
    f.reset();
    EXPECT_TRUE(std::filesystem::exists(odd / "apps" / std::string(reinterpret_cast<const char*>(u8"雲雀草")) / "x.txt"));
}
