// A scratch folder made current for the length of one test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// Host-side names are written as u8 literals; the system's names as narrow
// literals (CP932 bytes).
inline std::string u8s(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

class scratchdir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/plat_testXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Writes a host file (UTF-8 relative path), making its folders.
    static void put(const std::string& path, const std::string& bytes) {
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path dir, old;
};

}  // namespace testsupport
