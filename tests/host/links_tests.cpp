// The menu's README button opens the app's own file only: a readme.txt that
// is a link is followed, and what it reaches must be a regular file inside
// the app folder.
#include <filesystem>

#include "launcher/links.h"
#include "program.h"

namespace {

using LinkTest = ProgramTest;

// Links that lead out of the app folder, or to no regular file, are not
// opened; a link to another file of the folder is.
TEST_F(LinkTest, ReadmeOpensOnlyWhatLiesInsideTheAppFolder) {
    ASSERT_TRUE(std::filesystem::create_directories(root / "outside"));
    writeat("outside\\secret.txt", "secret");
    struct Case {
        const char* what;
        std::filesystem::path target;  // what apps/linked/readme.txt links to
        bool opens;
    } cases[] = {
        {"file outside the folder", root / "outside" / "secret.txt", false},
        {"relative link outside", "../../outside/secret.txt", false},
        {"folder inside", "doc", false},
        {"file inside", "doc/manual.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFiles f;
        f.info = "Linked\r\none\r\ntwo\r\n";
        makeapp("linked", f);
        std::filesystem::create_directories(root / "apps" / "linked" / "doc");
        writeat("apps\\linked\\doc\\manual.txt", "manual");
        std::filesystem::create_symlink(c.target, root / "apps" / "linked" / "readme.txt");
        startmenu();
        const std::string folder = plat::getcurrentdirectory() + "\\apps\\linked\\";
        if (menu()->entry(0)->readme) click(590, 78);
        EXPECT_EQ(plat::shellrequests(),
                  c.opens ? std::vector<std::string>{folder + "readme.txt"} : std::vector<std::string>{});
        EXPECT_NE(menu(), nullptr);
        finish();
        plat::clearshellrequests();
        std::filesystem::remove_all(root / "apps" / "linked");
    }
}

TEST_F(LinkTest, RealFileInsideTheFolder) {
    std::filesystem::create_directories(root / "app" / "doc");
    std::filesystem::create_directories(root / "other");
    writeat("app\\readme.txt", "r");
    writeat("other\\x.txt", "x");
    std::filesystem::create_symlink(root / "other" / "x.txt", root / "app" / "out.txt");
    std::filesystem::create_symlink("readme.txt", root / "app" / "in.txt");
    std::filesystem::create_symlink(root / "other", root / "app" / "through");
    const std::string folder = plat::getcurrentdirectory() + "\\app\\";
    const std::vector<std::pair<std::string, bool>> cases{
        {folder + "readme.txt", true}, {folder + "README.TXT", true},   {folder + "in.txt", true},
        {folder + "out.txt", false},   {folder + "through\\x.txt", false}, {folder + "doc", false},
        {folder + "missing.txt", false}, {folder, false},
    };
    for (auto& [path, ok] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(isrealfileinside(path, folder), ok);
    }
}

}  // namespace
