// Where a script's savebmp may write: bitmaps below the current directory,
// through no link, never among the plug-ins or into another app's folder.
// A refused name is a file that cannot be opened: nothing is written and
// the script goes on.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "apptest.h"

namespace {

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SavebmpTest : public AppTest {
protected:
    std::filesystem::path outside;
    void SetUp() override {
        AppTest::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "savebmp-outside-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        outside = tmpl;
    }
    void TearDown() override {
        AppTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(outside, ec);
    }
};

TEST_F(SavebmpTest, OnlyBitmapsWhereTheRuntimeAndOtherAppsKeepNothing) {
    namespace fs = std::filesystem;
    fs::create_directories(root / "sub");
    fs::create_directories(root / "apps" / "other");
    fs::create_directories(root / "apps" / name / "plugin");
    std::ofstream(root / "apps" / "other" / "data001.dat") << "slot";
    std::ofstream(outside / "target.bmp") << "keep";
    fs::create_symlink(outside, root / "link");
    fs::create_symlink(outside / "target.bmp", root / "alias.bmp");
    const std::string plugin = contents(root / "plugin" / "zbpBase.Dll");
    ASSERT_FALSE(plugin.empty());

    const char* const names[] = {
        "plugin\\zbpBase.Dll",     // 1: not a bitmap
        "config.dat",              // 2
        "apps\\other\\data001.dat",  // 3
        "apps\\other\\x.bmp",      // 4: another app's folder
        "plugin\\x.bmp",           // 5: among the plug-ins
        "PLUGIN\\y.BMP",           // 6
        "link\\x.bmp",             // 7: through a linked folder
        "alias.bmp",               // 8: a link itself
        "apps\\t\\plugin\\x.bmp",  // 9: among the app's own plug-ins
        "..\\up.bmp",              // 10
        "SHOT.BMP",                // 11: written
        "sub\\pic.Bmp",            // 12
        "apps\\t\\own.bmp",        // 13: the running app's own folder
    };
    std::string body = "decl Image\ndecl Waiter\ninvokem mod:0, 0, \"blank\", 8, 8, 0, 0\n";
    int k = 0;
    for (const char* n : names) {
        std::string quoted;
        for (const char* c = n; *c; ++c) {
            if (*c == '\\') quoted += '\\';
            quoted += *c;
        }
        body += "invokem mod:0, 20, \"" + quoted + "\"\ninvokef trace, " + std::to_string(++k) + "\n";
    }
    body += "hold: invokem mod:1, 1, 0\njmp hold\n";
    ASSERT_TRUE(startapp(body));
    std::vector<float> all;
    for (int i = 1; i <= k; ++i) all.push_back(float(i));
    // Each call returned to the script at once, refused or not.
    EXPECT_EQ(traces(), all);

    EXPECT_EQ(contents(root / "plugin" / "zbpBase.Dll"), plugin);
    EXPECT_EQ(contents(root / "config.dat").size(), 12u);
    EXPECT_EQ(contents(root / "apps" / "other" / "data001.dat"), "slot");
    EXPECT_FALSE(fs::exists(root / "apps" / "other" / "x.bmp"));
    EXPECT_FALSE(fs::exists(root / "plugin" / "x.bmp"));
    EXPECT_FALSE(fs::exists(root / "plugin" / "y.BMP"));
    EXPECT_FALSE(fs::exists(root / "plugin" / "PLUGIN"));
    EXPECT_FALSE(fs::exists(outside / "x.bmp"));
    EXPECT_EQ(contents(outside / "target.bmp"), "keep");
    EXPECT_TRUE(fs::is_symlink(root / "alias.bmp"));
    EXPECT_FALSE(fs::exists(root / "apps" / name / "plugin" / "x.bmp"));
    EXPECT_FALSE(fs::exists(root.parent_path() / "up.bmp"));

    for (const char* written : {"SHOT.BMP", "sub/pic.Bmp", "apps/t/own.bmp"}) {
        SCOPED_TRACE(written);
        std::string b = contents(root / written);
        ASSERT_GE(b.size(), 54u);
        EXPECT_EQ(b.substr(0, 2), "BM");
    }
    // Nothing half-written is left anywhere.
    for (auto& e : fs::recursive_directory_iterator(root))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
