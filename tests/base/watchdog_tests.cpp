// A module started by a Module object runs in the base plug-in's copy of
// the interpreter: when it never waits, the host's watch still ends it.
#include "apptest.h"

TEST_F(AppTest, ModuleThatNeverWaitsIsWatchedInThePlugin) {
    module("spin", "invokef trace, 5\nloop: jmp loop\n");
    // ESC arrives while the start runs.
    plat::postmessage(nullptr, plat::WM_KEYDOWN, plat::wparam(plat::VK_ESCAPE), 0);
    EXPECT_FALSE(startapp(R"(
        decl Module
        invokef trace, 1
        invokem mod:0, 0, "spin"
        invokef trace, 2
        end
    )"));
    EXPECT_EQ(traces(), (std::vector<float>{1, 5}));
    EXPECT_EQ(plat::queuedmessages(), 0u);
    EXPECT_TRUE(boxes().empty());
}
