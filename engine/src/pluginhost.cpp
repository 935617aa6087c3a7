// Finding, loading, binding and freeing the plug-in set of an app.
#include <cstring>
#include <string>
#include <vector>
#include "engine/plugin.h"
#include "engine/process.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

PluginRecord* pluginlist = nullptr;
ObjectTypeEntry* mergedtypes = nullptr;
FunctionDescriptor* mergedfunctions = nullptr;

PluginRecord::~PluginRecord() {
    if (module) plat::freelibrary(module);
    module = nullptr;
}

int loadplugin(const char* folder, const char* name) {
    size_t len = std::strlen(name);
    // The record keeps the name in 256 bytes with its terminator.
    if (len > 255) return 0;
    std::string path = std::string(folder) + name;
    plat::module* m = plat::loadlibrary(path);
    if (!m) return 0;
    // The same library reached under a second name is loaded once: its
    // registration lists must not be linked into the merged chains twice.
    for (PluginRecord* r = pluginlist; r; r = static_cast<PluginRecord*>(r->next)) {
        if (r->module == m) {
            plat::freelibrary(m);
            return 0;
        }
    }
    auto* rec = new PluginRecord;
    rec->module = m;
    std::memcpy(rec->name, name, len + 1);
    jz3listappend(pluginlist, rec);
    return 1;
}

void addpluginfile(const char* folder, const char* name) {
    if (plat::cp932lower(name) == "zbpbase.dll") return;  // loaded first, once
    loadplugin(folder, name);
}

namespace {
// Loads every "*.dll" of folder in byte-wise name order; the scan's result.
int scanfolder(const std::string& folder) {
    std::vector<std::string> names;
    int done = plat::scandirectory(folder + "*.dll", names, plat::scankind::files);
    for (const std::string& n : names) addpluginfile(folder.c_str(), n.c_str());
    return done;
}
}  // namespace

int loadplugins(const char* appdir) {
    if (!loadplugin("plugin\\", "zbpBase.Dll")) {
        plat::messagebox("zbpBase.Dllが見つかりません。", "TQCpl");
        return 0;
    }
    if (!scanfolder("plugin\\")) return 0;
    return scanfolder(std::string(appdir ? appdir : "") + "plugin\\");
}

namespace {
template <class T, class Proc>
void mergelist(T*& merged, const char* exportname) {
    for (PluginRecord* r = pluginlist; r; r = static_cast<PluginRecord*>(r->next)) {
        auto get = reinterpret_cast<Proc>(plat::getprocaddress(r->module, exportname));
        if (!get) continue;
        T* chain = get();
        if (!chain) continue;
        for (T* n = chain; n; n = static_cast<T*>(n->next)) n->module = r->module;
        jz3listappend(merged, chain);
    }
}
}  // namespace

void mergeobjectlists() { mergelist<ObjectTypeEntry, getobjectlistproc>(mergedtypes, "getobjectlist"); }
void mergefunclists() { mergelist<FunctionDescriptor, getfunclistproc>(mergedfunctions, "getfunclist"); }

void bindplugins(Process* process, const char* appdir) {
    freeplugins();
    loadplugins(appdir);  // a missing base plug-in fails the app later, at obj.lst
    for (PluginRecord* r = pluginlist; r; r = static_cast<PluginRecord*>(r->next)) {
        if (auto f = reinterpret_cast<setstuckproc>(plat::getprocaddress(r->module, "setstuck")))
            f(process->stuck);
        if (auto f = reinterpret_cast<setprocessproc>(plat::getprocaddress(r->module, "setprocess")))
            f(process);
    }
    mergeobjectlists();
    mergefunclists();
}

void freeplugins() {
    freelist(mergedtypes);
    freelist(mergedfunctions);
    freelist(pluginlist);
}
