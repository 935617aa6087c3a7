// A runtime tree of a test's own: plugin/ holding the given libraries under
// their runtime names and an empty app folder apps\t\, made the current
// directory, with the plug-ins bound to a Process as at an app start.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/plugin.h"
#include "engine/process.h"

class PluginFolderTest : public ::testing::Test {
protected:
    std::filesystem::path root, oldcwd;
    Process p;

    // Each library as (built file, name in plugin/).
    void bind(const std::vector<std::pair<std::string, std::string>>& libraries) {
        std::filesystem::create_directories(TQ_APPS_FIXTURES);
        std::string tmpl = std::string(TQ_APPS_FIXTURES) + "/unit-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root / "plugin");
        std::filesystem::create_directories(root / "apps" / "t");
        for (const auto& [file, name] : libraries) std::filesystem::copy_file(file, root / "plugin" / name);
        oldcwd = std::filesystem::current_path();
        std::filesystem::current_path(root);
        bindplugins(&p, "apps\\t\\");
    }
    void TearDown() override {
        p.teardown();
        freeplugins();
        if (!oldcwd.empty()) std::filesystem::current_path(oldcwd);
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};
