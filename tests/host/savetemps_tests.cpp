// An app start removes the temporary files that writes of a process that
// was killed left behind: in the app folder and wherever else the program
// and its plug-ins write.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "program.h"

namespace {

using SaveTempsTest = ProgramTest;

// The temporary file that a writer of path leaves when its process dies
// before the commit; its name.
std::string orphanof(const std::string& path) {
    pid_t child = ::fork();
    if (child == 0) {
        plat::atomicwriter w(path);
        w.write("half", 4);
        std::_Exit(w.handle() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || WEXITSTATUS(status) != 0) return {};
    return std::to_string(child);
}

std::vector<std::string> dotfiles(const std::string& folder) {
    std::vector<std::string> names;
    plat::scandirectory(folder + ".*", names, plat::scankind::files);
    return names;
}

TEST_F(SaveTempsTest, AppStartRemovesTheTempFilesOfDeadWriters) {
    makeapp("x");
    const std::string dir = "apps\\x\\";
    std::string slotwriter = orphanof(dir + "data001.dat");
    std::string generalwriter = orphanof(dir + "general.dat");
    ASSERT_FALSE(slotwriter.empty());
    ASSERT_FALSE(generalwriter.empty());
    // A writer that is still alive (this process) keeps its file.
    const std::string live = ".data002.dat." + std::to_string(::getpid()) + ".01234.tmp";
    writeat(dir + live, "busy");
    ASSERT_EQ(dotfiles(dir).size(), 3u);

    startmenu({"x"});
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(dotfiles(dir), std::vector<std::string>{live});
    EXPECT_FALSE(plat::fileexists(dir + "data001.dat"));
    EXPECT_FALSE(plat::fileexists(dir + "general.dat"));
}

// Orphans outside the app's own folder: in its subfolders, in the shipped
// game's data folder (its plug-ins write there whichever app runs), in the
// current directory (the settings) and in other folders of the tree
// (written pictures).  Only those of dead writers go; a link out of the tree
// is not followed, and plugin/ is left alone.
TEST_F(SaveTempsTest, AppStartRemovesOrphansWhereverTheWritersWrite) {
    makeapp("x");
    const std::vector<std::string> folders{"apps\\x\\sub\\", "apps\\雲雀草\\", "apps\\雲雀草\\data\\", "", "shots\\"};
    for (const std::string& f : folders) {
        if (f.empty()) continue;
        ASSERT_EQ(plat::createdirectory(f.substr(0, f.size() - 1)), 1) << f;
    }
    for (const std::string& f : folders) ASSERT_FALSE(orphanof(f + "file.dat").empty()) << f;
    // A writer that is still alive keeps its file, wherever it is.
    const std::string live = ".hs.ini." + std::to_string(::getpid()) + ".01234.tmp";
    writeat("apps\\雲雀草\\data\\" + live, "busy");
    // An orphan outside the tree, reached through a link from an app
    // folder, and one in plugin/.
    const std::filesystem::path outside = root.parent_path() / (root.filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    std::filesystem::create_symlink(outside, root / "apps" / "x" / "out");
    ASSERT_FALSE(orphanof("apps\\x\\out\\file.dat").empty());
    ASSERT_FALSE(orphanof("plugin\\file.dat").empty());

    startmenu({"x"});
    ASSERT_NE(running(), nullptr);
    for (const std::string& f : folders)
        EXPECT_EQ(dotfiles(f), f == "apps\\雲雀草\\data\\" ? std::vector<std::string>{live} : std::vector<std::string>{})
            << f;
    EXPECT_EQ(dotfiles("apps\\x\\out\\").size(), 1u);
    EXPECT_EQ(dotfiles("plugin\\").size(), 1u);
    std::filesystem::remove_all(outside);
}

}  // namespace
