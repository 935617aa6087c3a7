// The gauge and the animation player on their own: a 640 x 480 back buffer,
// a scratch folder made current with the game folder below it, and small
// pictures written into it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/gamefolder.h"
#include "gfxfixture.h"
#include "imagetools/imagetools.h"

class PanelTest : public GfxTest {
protected:
    std::filesystem::path dir, old;

    void SetUp() override {
        GfxTest::SetUp();
        char tmpl[] = "/tmp/hspanel_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        std::filesystem::create_directories(game());
        initgamefolder();
    }
    void TearDown() override {
        GfxTest::TearDown();
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static std::filesystem::path game() {
        return std::filesystem::path("apps") / std::string(reinterpret_cast<const char*>(u8"雲雀草"));
    }
    // A file of the game folder (host name below it).
    static void put(const std::string& file, const std::string& bytes) {
        std::filesystem::path p = game() / file;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A CMP picture of one colour (5-bit channels).
    static void picture(const std::string& file, int w, int h, uint8_t r = 31, uint8_t g = 0, uint8_t b = 0) {
        tqimg::cmpsource src;
        src.width = w;
        src.height = h;
        src.red.assign(size_t(w) * h, r);
        src.green.assign(size_t(w) * h, g);
        src.blue.assign(size_t(w) * h, b);
        std::vector<uint8_t> bytes = tqimg::writecmp(src);
        put(file, std::string(bytes.begin(), bytes.end()));
    }
};
