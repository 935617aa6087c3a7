// A scratch folder per test process for image, font and bitmap files, under
// the current directory (the runtime tree that named files stay in).
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imagetools/imagetools.h"

class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::current_path() / ("jz3sprite_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // The full path of a file in the folder (ASCII names only).
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::string p = file(name);
        tqimg::writefile(p, bytes);
        return p;
    }

private:
    std::filesystem::path path_;
};
