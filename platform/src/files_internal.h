// The named-file rules of the files group for the layer's own readers that
// hold a host path already.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// Whether a real (absolute, link-free) host path lies inside the runtime
// tree, the current directory.
bool insideruntimetree(const std::string& real);
// Opens a host path for reading by the named-file rules (see opennamed):
// a blocking descriptor of a regular file inside the runtime tree, or -1.
// realpath, when given, receives the path resolved.
int opennamedhost(const std::string& host, std::string* realpath = nullptr);
// The real host path of a system path that the named-file rules let be
// read, for a library that opens the file itself; empty when they do not.
std::string namedrealpath(std::string_view path);

}  // namespace plat
