// The plug-in host, through real plug-ins loaded from test folders: load
// order, the base plug-in's place, first-loaded-wins, null lists, object
// creation and dispatch, fresh state after a rebind and separate engine
// globals in every plug-in.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "engine/plugin.h"
#include "engine/process.h"
#include "platform/modules.h"
#include "platform/msgbox.h"
#include "probe.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;

Bytes objlst(const std::vector<std::string>& types, const std::vector<std::string>& functions) {
    Bytes b;
    auto names = [&](const std::vector<std::string>& v) {
        b.push_back(static_cast<uint8_t>(v.size()));
        for (auto& s : v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(s.size() >> (8 * i)));
            b.insert(b.end(), s.begin(), s.end());
        }
    };
    names(types);
    names(functions);
    return b;
}

template <class T, class F>
std::vector<std::string> names(T* head, F field) {
    std::vector<std::string> v;
    for (T* n = head; n; n = static_cast<T*>(n->next)) v.push_back(n->*field);
    return v;
}

PluginRecord* plugin(const char* name) {
    for (PluginRecord* r = pluginlist; r; r = static_cast<PluginRecord*>(r->next))
        if (std::string(r->name) == name) return r;
    return nullptr;
}

// Runs the app's global function n with no arguments and pops its result.
float callfunction(int n) {
    auto* f = static_cast<UsedFunctionNode*>(currentprocess->functions->nth(n));
    EXPECT_NE(f, nullptr);
    if (!f) return -1;
    auto* count = new Number;
    push(count, stacknumber);
    EXPECT_EQ(f->function->handler(), 1);
    Number result;
    result.value = -1;
    EXPECT_EQ(pop(&result), 1);
    return result.value;
}

class Host : public ::testing::Test {
protected:
    fs::path saved;
    Process p;

    void enter(const char* fixture) {
        saved = fs::current_path();
        fs::current_path(fs::path(TQ_TEST_FIXTURES) / fixture);
    }
    void SetUp() override {
        plat::clearmessageboxes();
        enter("host");
    }
    void TearDown() override {
        freelist(p.types);
        freelist(p.functions);
        freeplugins();
        fs::current_path(saved);
    }
    void writeobjlst(const Bytes& b) {
        std::ofstream("apps/app1/obj.lst", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    void bindapp() {
        bindplugins(&p, "apps\\app1\\");
        writeobjlst(objlst({"Number", "Probe", "Second", "AppType", "Upper", "String"},
                           {"probe", "counter", "apponly", "upper"}));
        ASSERT_EQ(readobjlist(&p, "apps\\app1\\"), 1);
    }
};
}  // namespace

TEST_F(Host, LoadOrderBaseFirstThenEachFolderSorted) {
    bindplugins(&p, "apps\\app1\\");
    // The base plug-in once (its other-case copy is passed over), the current
    // directory's plug-ins in byte order (upper case first; the text file, the
    // folder and the file that is no library are not loaded), then the app's.
    EXPECT_EQ(names(pluginlist, &PluginRecord::name),
              (std::vector<std::string>{"zbpBase.Dll", "C_UPPER.DLL", "a_nulls.dll", "b_second.dll", "appplug.dll"}));
    EXPECT_EQ(p.plugins, &pluginlist);
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_F(Host, MergedListsFollowLoadOrderAndNameTheirPlugin) {
    bindplugins(&p, "apps\\app1\\");
    // The plug-in with null lists contributes nothing and breaks nothing.
    EXPECT_EQ(names(mergedtypes, &ObjectTypeEntry::typename_),
              (std::vector<std::string>{"Number", "String", "Probe", "Upper", "Probe", "Second", "AppType", "Probe"}));
    EXPECT_EQ(names(mergedfunctions, &FunctionDescriptor::name),
              (std::vector<std::string>{"probe", "counter", "upper", "probe", "counter", "apponly"}));
    std::vector<std::string> owners;
    for (auto* t = mergedtypes; t; t = static_cast<ObjectTypeEntry*>(t->next)) {
        for (auto* r = pluginlist; r; r = static_cast<PluginRecord*>(r->next))
            if (r->module == t->module) owners.push_back(r->name);
    }
    EXPECT_EQ(owners, (std::vector<std::string>{"zbpBase.Dll", "zbpBase.Dll", "zbpBase.Dll", "C_UPPER.DLL",
                                                "b_second.dll", "b_second.dll", "appplug.dll", "appplug.dll"}));
    for (auto* f = mergedfunctions; f; f = static_cast<FunctionDescriptor*>(f->next)) EXPECT_NE(f->module, nullptr);
}

TEST_F(Host, FirstLoadedPluginWinsAName) {
    bindapp();
    Object* probe = createobjectbyname("Probe");
    Object* second = createobjectbyindex(2);
    Object* app = createobjectbyname("AppType");
    Object* number = createobjectbyname("Number");
    ASSERT_TRUE(probe && second && app && number);
    EXPECT_STREQ(probe->typename_, "Probe");
    EXPECT_EQ(static_cast<ProbeObject*>(probe)->origin, 1);
    EXPECT_STREQ(second->typename_, "Second");
    EXPECT_EQ(static_cast<ProbeObject*>(second)->origin, 5);
    EXPECT_EQ(static_cast<ProbeObject*>(app)->origin, 6);
    EXPECT_STREQ(number->typename_, "Number");
    EXPECT_EQ(callfunction(0), 1.0f);  // "probe" of the base, not of b_second
    EXPECT_EQ(callfunction(2), 6.0f);  // "apponly"
    EXPECT_EQ(callfunction(3), 2.0f);  // "upper"
    EXPECT_EQ(createobjectbyname("Dup"), nullptr);
    EXPECT_EQ(createobjectbyindex(6), nullptr);
    delete probe;
    delete second;
    delete app;
    delete number;
}

TEST_F(Host, MethodDispatchByPosition) {
    bindapp();
    Object* probe = createobjectbyname("Probe");
    ASSERT_NE(probe, nullptr);
    push(new Number, stacknumber);
    EXPECT_EQ(probe->callmethod(0), 1);  // origin
    Number result;
    EXPECT_EQ(pop(&result), 1);
    EXPECT_EQ(result.value, 1.0f);
    EXPECT_EQ(probe->callmethod(1), 0);  // stop
    EXPECT_EQ(probe->callmethod(2), 0);  // no such method
    EXPECT_EQ(probe->callmethod(-1), 0);
    delete probe;
}

TEST_F(Host, EveryCopyOfTheEngineKeepsItsOwnGlobals) {
    bindapp();
    std::vector<Process**> processes{&currentprocess};
    std::vector<StackNode***> cells{&stackcell};
    for (const char* name : {"zbpBase.Dll", "b_second.dll", "appplug.dll"}) {
        SCOPED_TRACE(name);
        auto get = reinterpret_cast<probeglobalsproc>(plat::getprocaddress(plugin(name)->module, "probe_globals"));
        ASSERT_NE(get, nullptr);
        Process** proc = nullptr;
        StackNode*** cell = nullptr;
        get(&proc, &cell);
        // Each was handed the Process and its stack cell at bind.
        EXPECT_EQ(*proc, &p);
        EXPECT_EQ(*cell, p.stuck);
        for (auto* other : processes) EXPECT_NE(proc, other);
        for (auto* other : cells) EXPECT_NE(cell, other);
        processes.push_back(proc);
        cells.push_back(cell);
    }
    // A second Process in the program moves only the program's own pointer.
    {
        Process q;
        EXPECT_EQ(currentprocess, &q);
        for (size_t i = 1; i < processes.size(); ++i) EXPECT_EQ(*processes[i], &p);
    }
    setprocess(&p);
    setstuck(p.stuck);
    // And one plug-in's setprocess moves only that plug-in's.
    auto set = reinterpret_cast<setprocessproc>(plat::getprocaddress(plugin("b_second.dll")->module, "setprocess"));
    ASSERT_NE(set, nullptr);
    Process* marker = reinterpret_cast<Process*>(&processes);
    set(marker);
    EXPECT_EQ(*processes[2], marker);
    EXPECT_EQ(*processes[1], &p);
    EXPECT_EQ(currentprocess, &p);
    set(&p);
}

TEST_F(Host, RebindUnloadsAndStartsWithFreshState) {
    bindapp();
    EXPECT_EQ(callfunction(1), 1.0f);  // counter of the base
    EXPECT_EQ(callfunction(1), 2.0f);
    freelist(p.types);
    freelist(p.functions);
    freeplugins();
    EXPECT_EQ(pluginlist, nullptr);
    EXPECT_EQ(mergedtypes, nullptr);
    EXPECT_EQ(mergedfunctions, nullptr);
    // Really gone from the address space, not merely released.
    for (const char* file : {"plugin/zbpBase.Dll", "plugin/b_second.dll", "apps/app1/plugin/appplug.dll"}) {
        SCOPED_TRACE(file);
        std::string path = (fs::current_path() / file).string();
        void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(h, nullptr);
        if (h) ::dlclose(h);
    }
    bindapp();
    EXPECT_EQ(callfunction(1), 1.0f);
}

TEST_F(Host, TheBaseAndLibrariesAlreadyLoadedAreNotLoadedAgain) {
    bindplugins(&p, "apps\\app1\\");
    int before = pluginlist->count(0);
    addpluginfile("plugin\\", "zbpBase.Dll");
    addpluginfile("plugin\\", "ZBPBASE.dll");
    EXPECT_EQ(loadplugin("plugin\\", "zbpBase.Dll"), 0);     // the same library again
    EXPECT_EQ(loadplugin("plugin\\", "missing.dll"), 0);
    EXPECT_EQ(loadplugin("plugin\\", std::string(256, 'x').c_str()), 0);  // does not fit the record
    EXPECT_EQ(pluginlist->count(0), before);
}

TEST_F(Host, WithoutTheBasePluginNothingIsLoaded) {
    fs::current_path(fs::path(TQ_TEST_FIXTURES) / "nobase");
    EXPECT_EQ(loadplugins("apps\\app1\\"), 0);
    auto boxes = plat::messageboxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "zbpBase.Dllが見つかりません。");
    EXPECT_EQ(boxes[0].caption, "TQCpl");
    EXPECT_EQ(pluginlist, nullptr);
    // Binding goes on with nothing; the app then fails at obj.lst.
    bindplugins(&p, "apps\\app1\\");
    EXPECT_EQ(pluginlist, nullptr);
    EXPECT_EQ(mergedtypes, nullptr);
    std::ofstream("apps/app1/obj.lst", std::ios::binary).write("\1\6\0\0\0Number\0", 12);
    EXPECT_EQ(readobjlist(&p, "apps\\app1\\"), 0);
}

TEST_F(Host, AppFolderWithoutPluginsLoadsTheRest) {
    fs::create_directories("apps/bare");
    bindplugins(&p, "apps\\bare\\");
    EXPECT_EQ(names(pluginlist, &PluginRecord::name),
              (std::vector<std::string>{"zbpBase.Dll", "C_UPPER.DLL", "a_nulls.dll", "b_second.dll"}));
}
