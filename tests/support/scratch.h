// Scratch folders of tests live under the current directory: the files
// group opens a file that a script or data file names only inside the
// runtime tree, which is the current directory.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testsupport {

// A new, empty folder under the current directory: its absolute path, or
// empty when it could not be made.
inline std::string makescratch(const std::string& prefix) {
    std::string tmpl = (std::filesystem::current_path() / (prefix + "XXXXXX")).string();
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

}  // namespace testsupport
