// Every plug-in of the runtime loaded through the host's own scan: the
// vocabulary each one registers (types, method indexes and names, global
// functions, each parameter's type name and by-reference flag) and the event
// exports it offers, against the tables the plug-ins are written from.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "apptest.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "platform/modules.h"
#include "pluginfolder.h"

namespace {

// A parameter list as the tables write it: "Number", "String&", ...
using Params = std::vector<std::string>;

// One row of a type's method list. The defaulted comparison takes index, name and parameters
// together, so a method with the right name at the wrong index counts as a mismatch. Names compare
// byte for byte, letter case included.
struct Method {
    int index;
    std::string name;
    Params params;
    bool operator==(const Method&) const = default;
};

struct Type {
    std::string name;
    std::vector<Method> methods;
    bool operator==(const Type&) const = default;
};

// Unlike a method, a global function carries no index; only its place in the vector is compared.
struct Function {
    std::string name;
    Params params;
    bool operator==(const Function&) const = default;
};

// Used for both sides of the comparison: the expected tables below build one by hand, and the
// first test fills one per module from the merged lists. The vectors compare element by element,
// so the order of registration counts as well as the content.
struct Table {
    std::vector<Type> types;
    std::vector<Function> functions;
};

// Must stay above the two operators that follow. Params is an alias of a standard vector, so
// argument-dependent lookup searches only std for it and finds this overload only if it is already
// declared. An empty list prints as "()".
std::ostream& operator<<(std::ostream& os, const Params& p) {
    os << "(";
    for (size_t i = 0; i < p.size(); ++i) os << (i ? ", " : "") << p[i];
    return os << ")";
}
// gtest picks up this operator and the next when a comparison fails, so a mismatch reads like "1
// exitmodule()" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Method& m) { return os << m.index << " " << m.name << m.params; }
std::ostream& operator<<(std::ostream& os, const Function& f) { return os << f.name << f.params; }

// Turns a plug-in's linked parameter list into the notation of the tables: a by-reference Number
// becomes "Number&". A null head gives an empty list, which equals none.
Params params(ParamTypeNode* n) {
    Params out;
    for (; n; n = static_cast<ParamTypeNode*>(n->next)) out.push_back(std::string(n->typename_) + (n->byref ? "&" : ""));
    return out;
}

const Params none = {};
const Params num = {"Number"}, num2 = {"Number", "Number"}, num3 = {"Number", "Number", "Number"};
const Params str = {"String"};
// The order matters: setevent takes the same two types the other way round and so spells out its
// own list.
const Params event = {"Address", "Number"};
const Params create = {"String", "Number", "Number", "Number", "Number"};
const Params load = {"String", "Number", "Number"};
const Params textout = {"Number", "Number", "String"};

// Gives each method its position as index. The size is read before the push, so loadmodule gets 0
// and exitmodule 1. Inserting or removing a row shifts the index of every later one, and a
// repeated name is kept as a row of its own. The cast to int is needed because braces reject a
// narrowing conversion from size_t.
std::vector<Method> numbered(const std::vector<std::pair<std::string, Params>>& list) {
    std::vector<Method> out;
    for (const auto& [name, p] : list) out.push_back({int(out.size()), name, p});
    return out;
}

// The base plug-in.
Table base() {
    Table v;
    // Rows can't be copied from one type to another: setposition has index 4 in Image but 2 in
    // Clickable and Edit, and render takes a Number in Image and Edit but nothing in Clickable.
    // Number and String must come with no methods at all.
    v.types = {
        {"Number", {}},
        {"String", {}},
        {"Module", numbered({{"loadmodule", str}, {"exitmodule", none}})},
        {"Waiter", numbered({{"cancel", none}, {"sleep", num}, {"waitobject", {"Object"}}})},
        {"Image", numbered({{"create", create},       {"load", load},         {"loadalpha", str},
                            {"loadanim", str},        {"setposition", num2},  {"render", num},
                            {"clear", none},          {"textout", textout},   {"setfont", str},
                            {"settextcolor", num3},   {"setblend", num2},     {"fill", num3},
                            {"fade", num2},           {"move", num3},         {"onLclick", event},
                            {"onRclick", event},      {"onmouseover", event}, {"onmouseleave", event},
                            {"screenshot", none},     {"copy", {"Image&"}},   {"savebmp", str}})},
        {"Clickable", numbered({{"create", create}, {"load", load}, {"setposition", num2}, {"render", none},
                                {"clear", none}, {"textout", textout}, {"settextcolor", num3}, {"setblend", num2},
                                {"onLclick", event}, {"onRclick", event}, {"onmouseover", event},
                                {"onmouseleave", event}})},
        {"Edit", numbered({{"create", create}, {"load", load}, {"setposition", num2}, {"render", num},
                           {"clear", none}, {"settextcolor", num3}, {"setblend", num2}, {"fill", num3},
                           {"onLclick", event}, {"onRclick", event}, {"onmouseover", event},
                           {"onmouseleave", event}, {"gettext", none}})},
        {"Display", numbered({{"shake", num3}})},
    };
    // getsavedate and tostring register a plain String for the text they
    // write back.
    v.functions = {{"setevent", {"Number", "Address"}},
                   {"save", num},
                   {"getsavedate", {"Number", "String", "String"}},
                   {"load", num},
                   {"initdata", none},
                   {"lockspriteevent", none},
                   {"setdisplaymode", num},
                   {"getdisplaymode", none},
                   {"checkwindowmode", none},
                   {"rand", none},
                   {"strcmp", {"String", "String"}},
                   {"tostring", {"String", "Number", "Number"}},
                   {"getkeystate", num},
                   {"exit", none},
                   {"flip", none}};
    return v;
}

// The message-window plug-in.
Table messagewindow() {
    Table v;
    // settext has index 15 in both types but different parameters: a String in TXW, two Numbers
    // and a String in CS.
    v.types = {
        {"TXW", numbered({{"create", create},      {"load", load},         {"setposition", num2},
                          {"render", num},         {"clear", none},        {"textout", textout},
                          {"setfont", str},        {"settextcolor", num3}, {"setblend", num2},
                          {"fill", num3},          {"fade", num2},         {"onLclick", event},
                          {"onRclick", event},     {"onmouseover", event}, {"onmouseleave", event},
                          {"settext", str},        {"addtext", str},       {"cleartext", none},
                          {"setspeed", num},       {"setspace", num2},     {"showall", none},
                          {"move", num3},          {"setrubifont", str},   {"rubi", {"String", "String"}},
                          {"refstart", num},       {"refend", none}})},
        {"CS", numbered({{"create", create}, {"load", load}, {"loadanim", str}, {"setposition", num2},
                         {"render", num}, {"clear", none}, {"textout", textout}, {"setfont", str},
                         {"settextcolor", num3}, {"setblend", num2}, {"fill", num3}, {"onLclick", event},
                         {"onRclick", event}, {"onmouseover", event}, {"onmouseleave", event},
                         {"settext", {"Number", "Number", "String"}}})},
    };
    v.functions = {{"showmsgboxes", num}};
    return v;
}

// The sound plug-in.
Table sound() {
    Table v;
    // play takes one Number in Sound and DMusic but two in CD.
    v.types = {
        {"Sound", numbered({{"load", str}, {"play", num}, {"stop", none}, {"setvolume", num}, {"fade", num}})},
        {"CD", numbered({{"play", num2}, {"stop", none}, {"getcdname", {"String&"}}})},
        {"DMusic", numbered({{"load", str}, {"play", num}, {"stop", none}, {"setvolume", num}})},
    };
    // The function list stays empty on purpose of the comparison: a single global function
    // registered by this plug-in would fail the test.
    return v;
}

// The mouse plug-in.
Table mouse() {
    Table v;
    v.functions = {{"setcursorpos", num2}, {"getcursorpos", {"Number&", "Number&"}}};
    return v;
}

// The parameter plug-in.
Table parameter() {
    Table v;
    v.types = {
        {"HS", numbered({{"schedule_run", num},
                         {"schedule_setFlag", num2},
                         {"schedule_getStatus", {"Number&"}},
                         {"parameter_setActing", num2},
                         {"parameter_setMaxActing", num2},
                         {"parameter_setCharm", num2},
                         {"parameter_setMaxCharm", num2},
                         {"parameter_setLove", num2},
                         {"parameter_setMaxLove", num2},
                         {"parameter_update", none},
                         {"render", num}})},
    };
    return v;
}

// The mini-game plug-in: method 12 repeats method 11.
Table minigame() {
    Table v;
    // The repeated inithiscore row holds index 12 and keeps ishiscore at 13, inetrank at 14 and
    // getscore at 15. Dropping it as a duplicate would move all three down by one.
    v.types = {
        {"CDash", numbered({{"render", num},
                            {"clear", none},
                            {"init", num},
                            {"play", none},
                            {"demoplay", none},
                            {"iswin", {"Number&"}},
                            {"setVoiceflag", num},
                            {"setBGMflag", num},
                            {"setSEflag", num},
                            {"tutorial", none},
                            {"initscore", none},
                            {"inithiscore", none},
                            {"inithiscore", none},
                            {"ishiscore", {"Number&"}},
                            {"inetrank", num2},
                            {"getscore", {"Number&"}}})},
    };
    return v;
}

// Ties a library to what is expected of it. The name has to match the host's plug-in record
// exactly, letter case included, because moduleof compares it byte for byte.
struct Plugin {
    const char* file;    // the built library
    const char* name;    // its name in the runtime's plugin folder
    Table (*table)();
    std::vector<std::string> events;  // the event exports it offers
};

// Built on the first call and then shared, so the folder set up for a test and the checks in its
// body work from the same names.
const std::vector<Plugin>& plugins() {
    static const std::vector<Plugin> all = {
        {TQ_BASE_PLUGIN, "zbpBase.Dll", base, {"checkevent", "saveeventdata", "loadeventdata", "deleteeventdata"}},
        {TQ_CDK_PLUGIN, "tqpCDK.dll", minigame, {"deleteeventdata"}},
        {TQ_MOUSE_PLUGIN, "tqpMouse.dll", mouse, {"saveeventdata", "loadeventdata"}},
        {TQ_SOUND_PLUGIN, "tqpSound.dll", sound, {}},
        {TQ_TXWS_PLUGIN, "tqpTXWS.dll", messagewindow,
         {"checkevent", "saveeventdata", "loadeventdata", "deleteeventdata"}},
        {TQ_HS_PLUGIN, "tpqHS.dll", parameter, {}},
    };
    return all;
}

class VocabularyTest : public PluginFolderTest {
protected:
    void SetUp() override {
        std::vector<std::pair<std::string, std::string>> libraries;
        for (const Plugin& plugin : plugins()) libraries.emplace_back(plugin.file, plugin.name);
        bind(libraries);
    }
    // Walks the host's plug-in records and returns the module of the first one with this name, or
    // null when no such plug-in was recorded.
    static plat::module* moduleof(const std::string& name) {
        for (PluginRecord* r = pluginlist; r; r = static_cast<PluginRecord*>(r->next))
            if (name == r->name) return r->module;
        return nullptr;
    }
};

}  // namespace

// Works in two passes: the merged lists are first regrouped into one table per module, then each
// plug-in's group is held against its expected table.
TEST_F(VocabularyTest, EveryPluginRegistersItsTable) {
    // The merged lists, split by the module the host wrote into each node.
    std::map<plat::module*, Table> seen;
    for (ObjectTypeEntry* t = mergedtypes; t; t = static_cast<ObjectTypeEntry*>(t->next)) {
        Type type{t->typename_, {}};
        for (auto* m = t->methods; m; m = static_cast<MethodDescriptor*>(m->next))
            type.methods.push_back({m->index, m->name, params(m->params)});
        // Indexing creates the module's table at its first node. Appending keeps the merged order
        // within each module, even if nodes of several modules alternate.
        seen[t->module].types.push_back(type);
    }
    for (FunctionDescriptor* f = mergedfunctions; f; f = static_cast<FunctionDescriptor*>(f->next)) {
        EXPECT_NE(f->handler, nullptr) << f->name;
        seen[f->module].functions.push_back({f->name, params(f->params)});
    }
    size_t modules = 0;
    for (const Plugin& plugin : plugins()) {
        SCOPED_TRACE(plugin.name);
        plat::module* m = moduleof(plugin.name);
        ASSERT_NE(m, nullptr);
        ++modules;
        const Table want = plugin.table();
        // A plug-in that registered nothing gets an empty table here, so it still fails on the
        // sizes below and still counts as a key of seen.
        const Table& got = seen[m];
        // Has to stop the test on a mismatch, since the loop indexes got.types by the expected
        // count.
        ASSERT_EQ(got.types.size(), want.types.size());
        for (size_t i = 0; i < want.types.size(); ++i) {
            EXPECT_EQ(got.types[i].name, want.types[i].name);
            EXPECT_EQ(got.types[i].methods, want.types[i].methods) << want.types[i].name;
        }
        EXPECT_EQ(got.functions, want.functions);
    }
    // Catches nodes owned by a module outside the list, which would add a key beyond those of the
    // six plug-ins. Two plug-ins sharing one module would leave a key too few.
    EXPECT_EQ(seen.size(), modules);
}

// Checks both directions: a listed export must resolve and an unlisted one must not. For
// tqpMouse.dll, saveeventdata has to be found and checkevent has to be absent.
TEST_F(VocabularyTest, EveryPluginOffersItsEventExports) {
    for (const Plugin& plugin : plugins()) {
        plat::module* m = moduleof(plugin.name);
        ASSERT_NE(m, nullptr) << plugin.name;
        for (const char* name : {"checkevent", "saveeventdata", "loadeventdata", "deleteeventdata"}) {
            const bool want = std::find(plugin.events.begin(), plugin.events.end(), name) != plugin.events.end();
            EXPECT_EQ(plat::getprocaddress(m, name) != nullptr, want) << plugin.name << " " << name;
        }
    }
}
