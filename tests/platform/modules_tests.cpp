// Loading libraries and resolving exports.
#include <gtest/gtest.h>

#include "platform/modules.h"

TEST(Modules, LoadResolveAndFree) {
    plat::module* m = plat::loadlibrary(PLAT_TESTMODULE);
    ASSERT_NE(m, nullptr) << plat::moduleerror();
    EXPECT_TRUE(plat::moduleerror().empty());
    auto answer = reinterpret_cast<int (*)()>(plat::getprocaddress(m, "plat_testanswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // Hidden and missing symbols are not found, with a reason.
    EXPECT_EQ(plat::getprocaddress(m, "plat_testhidden"), nullptr);
    EXPECT_EQ(plat::getprocaddress(m, "nosuchsymbol"), nullptr);
    EXPECT_FALSE(plat::moduleerror().empty());
    // A second load counts a second use.
    plat::module* again = plat::loadlibrary(PLAT_TESTMODULE);
    EXPECT_EQ(again, m);
    EXPECT_EQ(plat::freelibrary(again), 1);
    EXPECT_EQ(plat::freelibrary(m), 1);
    EXPECT_EQ(plat::freelibrary(nullptr), 0);
}

TEST(Modules, MissingFileFails) {
    EXPECT_EQ(plat::loadlibrary("plugin\\nosuch.dll"), nullptr);
    EXPECT_FALSE(plat::moduleerror().empty());
    // A bare name is a file of the current directory, never a search of the
    // library path.
    EXPECT_EQ(plat::loadlibrary("libc.so.6"), nullptr);
}
