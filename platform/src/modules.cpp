// Shared libraries over dlopen.  Libraries are bound at once (RTLD_NOW) so a
// missing symbol fails the load instead of a later call, and kept local
// (RTLD_LOCAL) so two plug-ins' copies of the engine never merge.
#include "platform/modules.h"

#include <dlfcn.h>

#include "platform/files.h"
#include "platform/strings.h"

namespace plat {
namespace {

thread_local std::string lasterror;

void seterror(const char* what) { lasterror = utf8tocp932(what ? what : "unknown error"); }

}  // namespace

module* loadlibrary(std::string_view path) {
    std::string host = hostpath(path);
    // A name without '/' would make dlopen search the library path; the
    // system always means a file relative to the current directory.
    if (host.find('/') == std::string::npos) host = "./" + host;
    void* h = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        seterror(::dlerror());
        return nullptr;
    }
    lasterror.clear();
    return static_cast<module*>(h);
}

void* getprocaddress(module* m, const char* name) {
    if (!m || !name) {
        seterror("no module or no name");
        return nullptr;
    }
    ::dlerror();
    void* p = ::dlsym(m, name);
    if (!p) {
        const char* e = ::dlerror();
        seterror(e ? e : "symbol has a null address");
        return nullptr;
    }
    lasterror.clear();
    return p;
}

int freelibrary(module* m) {
    if (!m) {
        seterror("no module");
        return 0;
    }
    if (::dlclose(m) != 0) {
        seterror(::dlerror());
        return 0;
    }
    lasterror.clear();
    return 1;
}

std::string moduleerror() { return lasterror; }

}  // namespace plat
