// The app's object list: selecting the registered types and functions that
// the bytecode names by position.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "engine/plugin.h"
#include "engine/process.h"

namespace {
using Bytes = std::vector<uint8_t>;

// The length is passed apart from the name so that a test can write one that doesn't match the
// bytes that follow. It goes out low byte first, so 256 becomes 0, 1, 0, 0. The cast to unsigned
// makes -1 come out as four 0xff bytes.
void putname(Bytes& b, const std::string& name, int32_t len) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(len) >> (8 * i)));
    b.insert(b.end(), name.begin(), name.end());
}
// An obj.lst image: counts as bytes, names with their 32-bit lengths.
Bytes objlst(const std::vector<std::string>& types, const std::vector<std::string>& functions) {
    // For example, {"Number"} and {"load"} give 20 bytes: 1, then 6 as four bytes, the name, 1,
    // then 4 as four bytes, the name. A count has a single byte, so a list must stay below 256
    // names.
    Bytes b;
    b.push_back(static_cast<uint8_t>(types.size()));
    for (auto& t : types) putname(b, t, static_cast<int32_t>(t.size()));
    b.push_back(static_cast<uint8_t>(functions.size()));
    for (auto& f : functions) putname(b, f, static_cast<int32_t>(f.size()));
    return b;
}

// The merged lists are globals that outlive a test, so SetUp fills them and TearDown must empty
// them. Otherwise the next test's entries would follow stale ones and firstimage would no longer
// be the first "Image".
class ObjList : public ::testing::Test {
protected:
    Process process;
    ObjectTypeEntry* firstimage = nullptr;
    ObjectTypeEntry* secondimage = nullptr;
    // The longest name the reader takes; the bad files below include one a byte longer.
    const std::string longname = std::string(255, 'L');

    void SetUp() override {
        // Two plug-ins' lists, merged: the second also registers "Image".
        addnode(mergedtypes, new ObjectTypeEntry("Number", nullptr));
        addnode(mergedtypes, new ObjectTypeEntry("String", nullptr));
        firstimage = addnode(mergedtypes, new ObjectTypeEntry("Image", nullptr));
        secondimage = addnode(mergedtypes, new ObjectTypeEntry("Image", nullptr));
        addnode(mergedtypes, new ObjectTypeEntry(longname.c_str(), nullptr));
        addnode(mergedfunctions, new FunctionDescriptor("save", nullptr, nullptr));
        addnode(mergedfunctions, new FunctionDescriptor("load", nullptr, nullptr));
    }
    void TearDown() override {
        // The selected nodes point at merged entries, so they are freed before the entries are.
        freelist(process.types);
        freelist(process.functions);
        freelist(mergedtypes);
        freelist(mergedfunctions);
    }
    int read(const Bytes& b) { return readobjlistdata(&process, b.data(), b.size()); }
    std::vector<std::string> typenames() {
        std::vector<std::string> v;
        for (auto* t = process.types; t; t = static_cast<UsedTypeNode*>(t->next)) v.push_back(t->entry->typename_);
        return v;
    }
    std::vector<std::string> functionnames() {
        std::vector<std::string> v;
        for (auto* f = process.functions; f; f = static_cast<UsedFunctionNode*>(f->next)) v.push_back(f->function->name);
        return v;
    }
};
}  // namespace

TEST_F(ObjList, SelectsByNameInFileOrderFirstRegisteredWins) {
    ASSERT_EQ(read(objlst({"Image", "Number", longname}, {"load", "save"})), 1);
    EXPECT_EQ(typenames(), (std::vector<std::string>{"Image", "Number", longname}));
    EXPECT_EQ(functionnames(), (std::vector<std::string>{"load", "save"}));
    // Both entries have the same name, so only the pointer tells which one was selected.
    EXPECT_EQ(process.types->entry, firstimage);
    EXPECT_NE(process.types->entry, secondimage);
}

TEST_F(ObjList, EmptyListsLoad) {
    ASSERT_EQ(read(objlst({}, {})), 1);
    EXPECT_EQ(process.types, nullptr);
    EXPECT_EQ(process.functions, nullptr);
}

TEST_F(ObjList, BadFilesFailAndLeaveTheListsEmpty) {
    struct Case {
        const char* what;
        Bytes data;
        bool damaged = true;  // the file's own fault, not a name unknown
    };
    Bytes negative{1};
    // The closing zero is a valid function count, which leaves the length as the only fault.
    putname(negative, "", -1);
    negative.push_back(0);
    Bytes oversized{1};
    // All 256 bytes are present, so the read has to fail on the length limit and not on running
    // out of data.
    putname(oversized, std::string(256, 'L'), 256);
    oversized.push_back(0);
    Bytes huge{1};
    // Adding this length to a 32-bit signed position would overflow.
    putname(huge, "Number", 0x7fffffff);
    Bytes longerthanfile{1};
    putname(longerthanfile, "Num", 6);
    std::vector<Case> cases{
        {"empty file", {}},
        {"no function count", {0}},
        {"unknown type", objlst({"Number", "Sound"}, {}), false},
        {"unknown function", objlst({"Number"}, {"flip"}), false},
        {"case differs", objlst({"number"}, {}), false},
        {"negative length", negative},
        {"name above 255 bytes", oversized},
        {"length far past the end", huge},
        {"name cut short", longerthanfile},
    };
    // Every cut of a good file fails too.
    Bytes good = objlst({"Number", "String"}, {"save"});
    // The good image has 30 bytes. The cut at 21 ends right after both types, when each name is
    // already known, so it shows that a partial selection is not kept.
    for (size_t n = 0; n < good.size(); ++n) cases.push_back({"cut", Bytes(good.begin(), good.begin() + n)});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.data.size() << " bytes)");
        // Starts as the opposite of the expected value, so the check passes only if the reader
        // sets the flag in both kinds of failure.
        bool damaged = !c.damaged;
        EXPECT_EQ(readobjlistdata(&process, c.data.data(), c.data.size(), &damaged), 0);
        EXPECT_EQ(damaged, c.damaged);
        // The cases share one Process, so anything left behind here would carry over into the next
        // case.
        EXPECT_EQ(process.types, nullptr);
        EXPECT_EQ(process.functions, nullptr);
    }
}

TEST_F(ObjList, BytesAfterTheFunctionsAreIgnored) {
    Bytes b = objlst({"String"}, {"save"});
    b.insert(b.end(), {0xde, 0xad, 0xbe, 0xef});
    ASSERT_EQ(read(b), 1);
    EXPECT_EQ(typenames(), std::vector<std::string>{"String"});
}

TEST_F(ObjList, ReadsTheAppFoldersFile) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("engineobjlst." + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string appdir = dir.string() + "\\";
    EXPECT_EQ(readobjlist(&process, appdir.c_str()), 0);  // no obj.lst
    Bytes b = objlst({"Number"}, {"load"});
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(dir / "obj.lst", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    ASSERT_EQ(readobjlist(&process, appdir.c_str()), 1);
    EXPECT_EQ(typenames(), std::vector<std::string>{"Number"});
    EXPECT_EQ(functionnames(), std::vector<std::string>{"load"});
    fs::remove_all(dir);
}

TEST_F(ObjList, CreatingAnUnknownTypeGivesNone) {
    ASSERT_EQ(read(objlst({"Number"}, {})), 1);
    // "Image" is in the merged list but was not selected by this obj.lst, and creation looks only
    // at the selection.
    EXPECT_EQ(createobjectbyname("Image"), nullptr);
    EXPECT_EQ(createobjectbyindex(-1), nullptr);
    EXPECT_EQ(createobjectbyindex(1), nullptr);
    // Registered but by no loaded plug-in: nothing can make it.
    EXPECT_EQ(createobjectbyname("Number"), nullptr);
}
