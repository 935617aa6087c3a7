// Opening a document or address with the desktop's handler (the shell's
// "open" verb).  Only the mechanism: callers decide what may be opened.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "platform/api.h"

namespace plat {

// target: an address such as "http://..." or a file path (CP932; file paths
// follow the file path rules).  With SDL, xdg-open is started with the
// target as its one argument (no shell involved) and not waited for;
// headless, the request is only recorded.  1 when started or recorded.
PLAT_API int shellopen(std::string_view target);

// Headless record of the targets, oldest first, as given (CP932).
PLAT_API std::vector<std::string> shellrequests();
PLAT_API void clearshellrequests();

}  // namespace plat
