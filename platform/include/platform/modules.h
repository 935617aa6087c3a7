// Loading shared libraries and resolving their exports by name: the
// LoadLibrary / GetProcAddress / FreeLibrary services.
#pragma once
#include <string>
#include <string_view>
#include "platform/api.h"

namespace plat {

// A loaded library (opaque).
struct module;

// Loads the library at path (CP932, the file path rules apply) with every
// symbol bound now and kept local to it.  A path is never searched for:
// a bare name means the file in the current directory.  Loading the same
// file again gives the same module and counts one more use.  None on failure.
PLAT_API module* loadlibrary(std::string_view path);
// The address of the export name; none when the module has no such export.
PLAT_API void* getprocaddress(module* m, const char* name);
// Gives one use back; the library is unloaded with the last.  1 on success.
PLAT_API int freelibrary(module* m);
// Why the last call of this thread failed (CP932 text), empty after success.
PLAT_API std::string moduleerror();

}  // namespace plat
