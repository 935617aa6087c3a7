// Files named by scripts and data files: regular files inside the runtime
// tree (the current directory) only; pipes and devices never make an open
// wait; bounded reads.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;

class NamedFiles : public testsupport::scratchdir {
protected:
    fs::path outside;  // beside the tree
    void SetUp() override {
        scratchdir::SetUp();
        std::string tmpl = (dir.parent_path() / "plat_outsideXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        outside = tmpl;
    }
    void TearDown() override {
        scratchdir::TearDown();
        std::error_code ec;
        fs::remove_all(outside, ec);
    }
};

TEST_F(NamedFiles, OnlyRegularFilesInsideTheTreeAreRead) {
    put("apps/a/own.ini", "[s]\nk=own\n");
    put("apps/b/sib.ini", "[s]\nk=sib\n");
    fs::create_directories("apps/a/sub");
    put((outside / "far.ini").string(), "[s]\nk=far\n");
    fs::create_symlink(outside / "far.ini", "apps/a/out.ini");
    fs::create_symlink(outside, "apps/a/outdir");
    fs::create_symlink(dir / "apps/b/sib.ini", "apps/a/in.ini");  // a link that stays inside
    fs::create_symlink("/dev/zero", "apps/a/zero.ini");
    ASSERT_EQ(::mkfifo("apps/a/pipe.ini", 0600), 0);
    const std::string up = "apps\\a\\..\\..\\..\\" + outside.filename().string() + "\\far.ini";

    struct row {
        std::string name, value;  // value: what the file holds; empty when it is refused
    };
    const row rows[] = {
        {"apps\\a\\own.ini", "own"},
        {"APPS\\A\\OWN.INI", "own"},                    // letter case folded as for every path
        {"apps\\a\\..\\b\\sib.ini", "sib"},             // a sibling folder under the tree
        {"apps\\a\\sub\\..\\..\\b\\sib.ini", "sib"},
        {"apps\\a\\in.ini", "sib"},
        {dir.string() + "/apps/a/own.ini", "own"},     // absolute, inside
        {up, ""},                                       // ".." out of the tree
        {(outside / "far.ini").string(), ""},           // absolute, outside
        {"apps\\a\\out.ini", ""},                       // a link to a file outside
        {"apps\\a\\outdir\\far.ini", ""},               // through a linked folder outside
        {"apps\\a\\pipe.ini", ""},                      // a pipe: no writer would ever come
        {"apps\\a\\zero.ini", ""},                      // a device
        {"apps\\a\\sub", ""},                           // a folder
        {"apps\\a\\missing.ini", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const bool readable = !r.value.empty();
        plat::fileptr f = plat::opennamedptr(r.name);
        EXPECT_EQ(bool(f), readable);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(plat::readnamed(r.name, bytes), readable ? 1 : 0);
        if (readable) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[s]\nk=" + r.value + "\n");
        }
        // The ini reader follows the same rules: a refused file has no keys.
        EXPECT_EQ(plat::getprivateprofilestring("s", "k", "none", r.name), readable ? r.value : "none");
    }
}

TEST_F(NamedFiles, PipesAndDevicesNeverHoldAnOpen) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // Any mode: without a reader or writer at the other end, opening the pipe
    // would wait for ever.
    for (const char* mode : {"rb", "rt", "r+b", "wb", "ab"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(plat::openfileptr("pipe", mode), nullptr);
    }
    EXPECT_EQ(plat::openfileptr("/dev/zero", "rb"), nullptr);
    EXPECT_EQ(plat::openfileptr("/dev/null", "wb"), nullptr);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(plat::readall("/dev/zero", bytes), 0);
    // Regular files still open in every mode.
    plat::fileptr w = plat::openfileptr("f.txt", "wb");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->write("abc", 3), 1);
    w.reset();
    EXPECT_EQ(plat::readall("f.txt", bytes), 1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    plat::fileptr a = plat::openfileptr("f.txt", "ab");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->write("d", 1), 1);
    a.reset();
    plat::fileptr t = plat::openfileptr("f.txt", "wb");  // truncates
    t.reset();
    EXPECT_EQ(get("f.txt"), "");
}

TEST_F(NamedFiles, ReadsOfTextFilesAreBounded) {
    std::string exact(plat::maxtextfile, 'x');
    put("exact.bin", exact);
    put("over.bin", exact + "x");
    std::vector<uint8_t> bytes;
    EXPECT_EQ(plat::readnamed("exact.bin", bytes, plat::maxtextfile), 1);
    EXPECT_EQ(bytes.size(), plat::maxtextfile);
    EXPECT_EQ(plat::readnamed("over.bin", bytes, plat::maxtextfile), 0);
    EXPECT_TRUE(bytes.empty());
    // An ini file longer than any the system writes is not read.
    put("big.ini", "[s]\nk=v\n" + std::string(plat::maxtextfile, ';'));
    EXPECT_EQ(plat::getprivateprofilestring("s", "k", "none", "big.ini"), "none");
    put("small.ini", "[s]\nk=v\n");
    EXPECT_EQ(plat::getprivateprofilestring("s", "k", "none", "small.ini"), "v");
}

}  // namespace
