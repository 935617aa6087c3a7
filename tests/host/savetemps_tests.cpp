// An app start removes the temporary files that saves of a process that was
// killed left in the app folder.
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

}  // namespace
