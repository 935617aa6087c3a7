// A scratch folder for image files written by the tests, removed afterwards;
// under the current directory, the runtime tree that named files stay in.
#pragma once
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>
#include "imagetools/imagetools.h"

class testfolder {
public:
    testfolder() {
        path_ = std::filesystem::current_path() / ("tq-images-" + std::to_string(::getpid()) + "-" +
                                                          std::to_string(counter()++));
        std::filesystem::create_directories(path_);
    }
    ~testfolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    testfolder(const testfolder&) = delete;
    testfolder& operator=(const testfolder&) = delete;

    // Writes a file and returns its path.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::string p = file(name);
        tqimg::writefile(p, bytes);
        return p;
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};
