// Test entry: every test runs with the platform layer headless.
#include <gtest/gtest.h>
#include "platform/init.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    plat::init(plat::backend::headless);
    int rc = RUN_ALL_TESTS();
    plat::shutdown();
    return rc;
}
