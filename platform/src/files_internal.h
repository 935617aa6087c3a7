// The named-file rules of the files group for the layer's own readers that
// hold a host path already.
#pragma once
#include <string>

namespace plat {

// Whether a real (absolute, link-free) host path lies inside the runtime
// tree, the current directory.
bool insideruntimetree(const std::string& real);
// Opens a host path for reading by the named-file rules (see opennamed):
// a blocking descriptor of a regular file inside the runtime tree, or -1.
int opennamedhost(const std::string& host);

}  // namespace plat
