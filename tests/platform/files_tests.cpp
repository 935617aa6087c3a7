// Files: the path rules, text mode, scans, atomic replacement.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/strings.h"
#include "tempdir.h"

using testsupport::u8s;

namespace {

class Files : public testsupport::scratchdir {};

// Asks the host directly with the exact spelling, past the case folding of the platform layer, so
// it can tell Save.DAT from save.dat. stat follows symbolic links: a link counts as present while
// its target exists.
bool hostexists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

TEST_F(Files, PathRules) {
    put(u8s(u8"ソ表/Data/File.TXT"), "A");
    put(u8s(u8"Apps/Demo/Info.txt"), "B");
    put(u8s(u8"纊/x.bin"), "C");
    struct row {
        std::string system, host;
    };
    // System names are CP932 and host names UTF-8. Components are matched one after another
    // against what is on disk; from the first that has no match, the rest is taken over as
    // written. So Info.txt after "missing" is not looked up in the folder above, and INFO.TXT
    // after "nothere" keeps its capitals.
    const row rows[] = {
        {"ソ表\\Data\\File.TXT", u8s(u8"ソ表/Data/File.TXT")},  // trail bytes 0x5C are no separators
        {"ソ表\\data\\file.txt", u8s(u8"ソ表/Data/File.TXT")},
        {"APPS\\demo\\INFO.TXT", "Apps/Demo/Info.txt"},         // case folded in every component
        {"apps/DEMO/info.txt", "Apps/Demo/Info.txt"},
        {"纊\\X.BIN", u8s(u8"纊/x.bin")},
        {"apps\\demo\\missing\\Info.txt", "Apps/Demo/missing/Info.txt"},  // the rest kept as written
        {"apps\\nothere\\INFO.TXT", "Apps/nothere/INFO.TXT"},
        {"apps\\demo\\", "Apps/Demo/"},
        {".\\apps\\demo\\info.txt", "Apps/Demo/Info.txt"},
        {"", "."},
    };
    // The message is converted to UTF-8 so that a failing row can be read in the test output.
    for (const row& r : rows) EXPECT_EQ(plat::hostpath(r.system), r.host) << plat::cp932toutf8(r.system);
    // An absolute system path, folded below the current directory as a relative one is.
    std::string abs = plat::getcurrentdirectory() + "\\APPS\\DEMO\\INFO.TXT";
    EXPECT_EQ(plat::hostpath(abs), dir.string() + "/Apps/Demo/Info.txt");

    std::vector<uint8_t> bytes;
    ASSERT_EQ(plat::readall("ソ表\\DATA\\file.txt", bytes), 1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "A");
    EXPECT_EQ(plat::readall("ソ表\\nothing.txt", bytes), 0);
    EXPECT_TRUE(plat::fileexists("apps\\demo\\info.TXT"));
    EXPECT_FALSE(plat::fileexists("apps\\demo"));
    EXPECT_TRUE(plat::directoryexists("APPS\\Demo"));
}

TEST_F(Files, CreatingFiles) {
    put(u8s(u8"ソ表/Save.DAT"), "old");
    // A new CP932 name is created decoded.
    {
        plat::fileptr f = plat::openfileptr("ソ表\\新規.txt", "wb");
        ASSERT_TRUE(f);
        // Without a count argument, write reports success as 1, not a number of bytes; the
        // three-byte write below returns 1 as well.
        EXPECT_EQ(f->write("x", 1), 1);
    }
    EXPECT_EQ(get(u8s(u8"ソ表/新規.txt")), "x");
    // A name that matches an existing file case-insensitively writes to it.
    {
        plat::fileptr f = plat::openfileptr("ソ表\\save.dat", "wb");
        ASSERT_TRUE(f);
        EXPECT_EQ(f->write("new", 3), 1);
    }
    EXPECT_EQ(get(u8s(u8"ソ表/Save.DAT")), "new");
    // On a case-sensitive host, opening the name as given would have left a second file beside
    // Save.DAT.
    EXPECT_FALSE(hostexists(u8s(u8"ソ表/save.dat")));
    // A folder that does not exist is not made.
    EXPECT_EQ(plat::openfile("nofolder\\a.txt", "wb"), nullptr);
    EXPECT_EQ(plat::createdirectory("nofolder"), 1);
    // The folder keeps the spelling it was first made with, which is why the host checks below
    // look for "nofolder" whatever case the calls use.
    EXPECT_EQ(plat::createdirectory("NOFOLDER"), 1);  // already there
    plat::fileptr f = plat::openfileptr("NoFolder\\a.txt", "wb");
    EXPECT_TRUE(f);
    // Closes the file before it is looked up and deleted.
    f.reset();
    EXPECT_TRUE(hostexists("nofolder/a.txt"));
    EXPECT_EQ(plat::deletefile("NOFOLDER\\A.TXT"), 1);
    EXPECT_FALSE(hostexists("nofolder/a.txt"));
    EXPECT_EQ(plat::deletefile("nofolder\\a.txt"), 0);
    EXPECT_EQ(plat::deletefile("nofolder"), 0);  // folders are not files
}

TEST_F(Files, TextModeTranslatesLineEnds) {
    struct row {
        const char* mode;
        std::string written, ondisk;
    };
    const row writes[] = {
        {"wt", "a\nb\n", "a\r\nb\r\n"},
        {"w", "a\n\n", "a\r\n\r\n"},   // no "b": text, as on Windows
        {"wb", "a\nb\n", "a\nb\n"},
    };
    // Each pass truncates the same t.txt. The binary row has to stay last, because the append
    // below builds on the bare line feeds it leaves.
    for (const row& r : writes) {
        plat::file* f = plat::openfile("t.txt", r.mode);
        ASSERT_NE(f, nullptr);
        size_t n = 0;
        EXPECT_EQ(f->write(r.written.data(), r.written.size(), &n), 1);
        // The count is of the caller's bytes, not those on disk: "a\nb\n" counts 4 although text
        // mode stores 6.
        EXPECT_EQ(n, r.written.size());
        EXPECT_EQ(plat::closefile(f), 1);
        EXPECT_EQ(get("t.txt"), r.ondisk) << r.mode;
    }
    plat::fileptr a = plat::openfileptr("t.txt", "at");
    ASSERT_TRUE(a);
    a->write("c\n", 2);
    a.reset();
    // Appending translates just the new bytes; the line feeds already in the file stay bare.
    EXPECT_EQ(get("t.txt"), "a\nb\nc\r\n");

    put("r.txt", "x\r\ny\rz\r\n\r\n\r");
    const std::string text = "x\ny\rz\n\n\r";  // only CR LF pairs shrink
    // The small chunks make reads end between a CR and its LF, where the pair must still come out
    // as one line feed. A chunk of 100 takes the text in a single read.
    for (size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(100)}) {
        plat::fileptr f = plat::openfileptr("r.txt", "rt");
        ASSERT_TRUE(f);
        std::string got;
        char buf[100];
        while (size_t n = f->read(buf, chunk)) got.append(buf, n);
        EXPECT_EQ(got, text) << "chunk " << chunk;
    }
    plat::fileptr f = plat::openfileptr("r.txt", "rt");
    std::string line;
    ASSERT_EQ(f->gets(line), 1);
    EXPECT_EQ(line, "x\n");
    // A lone CR does not end a line, and gets leaves the line feed in the result.
    ASSERT_EQ(f->gets(line), 1);
    EXPECT_EQ(line, "y\rz\n");
    plat::fileptr b = plat::openfileptr("r.txt", "rb");
    char raw[32];
    // Binary mode returns the 11 bytes on disk, the figure size() gives too; text mode made 8 of
    // them, one less for each of the three CR LF pairs.
    EXPECT_EQ(b->read(raw, sizeof raw), 11u);
    EXPECT_EQ(std::string(raw, 3), "x\r\n");
    EXPECT_EQ(b->size(), 11);
}

TEST_F(Files, WriteFileCountsBytes) {
    plat::fileptr f = plat::openfileptr("w.bin", "wb");
    // Starts at a value no call here yields, so a count left unwritten would show.
    uint32_t done = 99;
    EXPECT_EQ(plat::writefile(f.get(), "abcd", 4, &done), 1);
    EXPECT_EQ(done, 4u);
    // A null file fails and sets the count to 0. The position of the open file stays at 4.
    EXPECT_EQ(plat::writefile(nullptr, "abcd", 4, &done), 0);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(f->tell(), 4);
    // Closed first, because the assignment below opens the file again before it would release the
    // old handle, and written bytes could still be in its buffer.
    f.reset();
    f = plat::openfileptr("w.bin", "rb");
    char buf[8];
    EXPECT_EQ(plat::readfile(f.get(), buf, 8, &done), 1);  // a short read at the end is no error
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(f->seek(1), 1);
    EXPECT_EQ(f->read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "bc");
}

TEST_F(Files, ScanOrderAndFilter) {
    for (const char* n : {"b.DLL", "A.dll", "c.dll.txt", "Z.Dll", "zbpBase.Dll", "noext", "x.dl"}) put(std::string("p/") + n, "");
    put(u8s(u8"p/日本.dll"), "");
    put(u8s(u8"p/絵😀.dll"), "");  // no CP932 form: the system cannot address it
    ::mkdir("p/sub.dll", 0777);
    ASSERT_EQ(::symlink("A.dll", "p/link.dll"), 0);
    ASSERT_EQ(::symlink("gone", "p/dangling.dll"), 0);

    std::vector<std::string> names;
    ASSERT_EQ(plat::scandirectory("P\\*.dll", names), 1);
    // Byte order puts capitals before small letters and the double-byte name last, its lead byte
    // being 0x93. A link to a regular file counts as one; the dangling link, the folder and the
    // name without a CP932 form are left out.
    const std::vector<std::string> files = {"A.dll", "Z.Dll", "b.DLL", "link.dll", "zbpBase.Dll", "日本.dll"};
    EXPECT_EQ(names, files);  // byte-wise order, regular files only, case-insensitive match

    ASSERT_EQ(plat::scandirectory("p\\*.dll", names, plat::scankind::directories), 1);
    EXPECT_EQ(names, std::vector<std::string>{"sub.dll"});
    ASSERT_EQ(plat::scandirectory("p\\?.dll", names), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"A.dll", "Z.Dll", "b.DLL"}));
    ASSERT_EQ(plat::scandirectory("p\\*", names, plat::scankind::all), 1);
    // Twelve entries were made: eight files with CP932 names, the folder and the working link make
    // ten; the dangling link and the emoji name are missing even here.
    EXPECT_EQ(names.size(), 10u);  // no "." or ".."
    // A missing folder is not an error: the call succeeds and empties the list, which still held
    // ten names.
    ASSERT_EQ(plat::scandirectory("missing\\*.dll", names), 1);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(plat::matchpattern("*.DLL", "zbpBase.Dll"));
    // As on Windows, "*.*" also matches a name without a dot.
    EXPECT_TRUE(plat::matchpattern("*.*", "noext"));
    EXPECT_FALSE(plat::matchpattern("*.dll", "c.dll.txt"));
    EXPECT_TRUE(plat::matchpattern("?.dll", "\x93\xFA.dll"));  // '?' is one character, also a double-byte one
}

TEST_F(Files, CurrentDirectory) {
    put(u8s(u8"ソ表/Sub/f.txt"), "");
    std::string start = plat::getcurrentdirectory();
    EXPECT_EQ(plat::hostpath(start), dir.string());
    EXPECT_EQ(start.find('/'), std::string::npos);
    ASSERT_EQ(plat::setcurrentdirectory("ソ表\\sub"), 1);
    // The current directory is reported with the spelling on disk, "Sub", not the "sub" that was
    // passed.
    EXPECT_EQ(plat::getcurrentdirectory(), start + "\\ソ表\\Sub");
    EXPECT_TRUE(plat::fileexists("F.TXT"));
    EXPECT_EQ(plat::setcurrentdirectory("none"), 0);
}

TEST_F(Files, AtomicReplace) {
    put("save.dat", "old");
    // Lists every kind of entry in the folder, so a temporary file left behind by a writer would
    // show up.
    auto leftovers = [] {
        std::vector<std::string> names;
        plat::scandirectory("*", names, plat::scankind::all);
        return names;
    };
    {
        // The writer works on a temporary file and replaces the target at commit. Leaving the
        // block without a commit discards the temporary file. The name differs in case from the
        // file on disk, which must not lead to a second file.
        plat::atomicwriter w("SAVE.DAT");
        ASSERT_NE(w.handle(), nullptr);
        uint32_t done;
        EXPECT_EQ(plat::writefile(w.handle(), "new", 3, &done), 1);
        EXPECT_EQ(get("save.dat"), "old");  // untouched until commit
    }  // not committed
    EXPECT_EQ(get("save.dat"), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{"save.dat"});
    {
        plat::atomicwriter w("save.dat");
        EXPECT_EQ(w.write("new", 3), 1);
        EXPECT_EQ(w.commit(), 1);
        EXPECT_EQ(w.commit(), 0);  // once only
    }
    EXPECT_EQ(get("save.dat"), "new");
    EXPECT_EQ(leftovers(), std::vector<std::string>{"save.dat"});
    // With no old file to replace, commit simply creates the target.
    plat::atomicwriter fresh("new.dat");
    EXPECT_EQ(fresh.write("n", 1), 1);
    EXPECT_EQ(fresh.commit(), 1);
    EXPECT_EQ(get("new.dat"), "n");
    plat::atomicwriter nofolder("nofolder\\x.dat");
    // The temporary file cannot be opened in a missing folder, so the handle is null and commit
    // reports failure.
    EXPECT_EQ(nofolder.handle(), nullptr);
    EXPECT_EQ(nofolder.commit(), 0);
}

TEST_F(Files, AtomicReplaceKeepsOldFileWhenAWriteFails) {
    put("save.dat", "old");
    // The file-size limit makes the buffered bytes fail when they are flushed
    // at commit, after every write call already reported success.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit holds for the whole process, so the old one is kept and put back before the
    // results are checked. With SIGXFSZ ignored, a write past the limit returns an error where the
    // signal would by default end the process.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers the soft limit alone; the hard limit stays, so the soft one can be raised again
    // without privileges. The 100 bytes written below do not fit into 16.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    plat::atomicwriter w("save.dat");
    std::string big(100, 'x');
    EXPECT_EQ(w.write(big.data(), big.size()), 1);
    int committed = w.commit();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(committed, 0);
    EXPECT_EQ(get("save.dat"), "old");
    std::vector<std::string> names;
    plat::scandirectory("*", names, plat::scankind::all);
    // A failed commit removes its temporary file as well as sparing the old one.
    EXPECT_EQ(names, std::vector<std::string>{"save.dat"});
}

// The temporary files of writers that died before they committed are
// removed; those of live writers and every other file stay.
TEST_F(Files, OrphanedTemporaryFilesAreRemoved) {
    put("data001.dat", "old");
    // A writer killed between open and commit: its process ends without
    // discarding the temporary file.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::atomicwriter w("data001.dat");
        w.write("new", 3);
        // _Exit runs no destructors, so the writer cannot tidy up and its temporary file stays.
        // The exit status tells the parent whether that file was opened at all.
        std::_Exit(w.handle() ? 0 : 1);
    }
    int status = 0;
    // Waiting also reaps the child. Until then its id would still belong to a zombie process and
    // would not count as gone.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string dead = std::to_string(child);
    std::vector<std::string> names;
    plat::scandirectory("*", names, plat::scankind::all);
    ASSERT_EQ(names.size(), 2u);
    const std::string orphan = names[0] == "data001.dat" ? names[1] : names[0];
    // rfind with position 0 tests for a prefix. The name is a dot, the target's name, the writer's
    // process id, a tag and ".tmp".
    EXPECT_EQ(orphan.rfind(".data001.dat." + dead + ".", 0), 0u) << orphan;

    const std::string self = std::to_string(::getpid());
    // Names that must survive, most of them one detail away from an orphan's name: a process that
    // still runs, or a part that is missing or malformed.
    const std::vector<std::string> kept = {
        ".data002.dat." + self + ".01234.tmp",  // a live writer: this process
        ".general.dat.1.5abcd.tmp",             // process 1 always runs
        ".x.tmp",
        ".data003.dat.abc.01234.tmp",           // no process id
        ".data003.dat." + dead + ".12.tmp",     // too short a tag
        ".data003.dat." + dead + ".0123g.tmp",  // not hex
        "data003.dat." + dead + ".01234.tmp",   // no leading dot
        ".." + dead + ".01234.tmp",             // no base name
    };
    for (const std::string& k : kept) put(k, "k");
    // A second orphan, for another target and made by hand: the dead process id and a well-formed
    // tag are enough.
    put(".general.dat." + dead + ".7beef.tmp", "g");
    // The folder and the link carry names that fit an orphan in full, yet must stay because they
    // are not regular files.
    std::filesystem::create_directory(".folder.dat." + dead + ".01234.tmp");
    std::filesystem::create_symlink("data001.dat", ".link.dat." + dead + ".01234.tmp");

    // Two are removed: the child's own file and the one for general.dat.
    EXPECT_EQ(plat::removeorphanedtemps(""), 2);
    EXPECT_FALSE(hostexists(orphan));
    EXPECT_FALSE(hostexists(".general.dat." + dead + ".7beef.tmp"));
    for (const std::string& k : kept) EXPECT_TRUE(hostexists(k)) << k;
    EXPECT_TRUE(hostexists(".folder.dat." + dead + ".01234.tmp"));
    // This check follows the link, so it also needs data001.dat to be in place still.
    EXPECT_TRUE(hostexists(".link.dat." + dead + ".01234.tmp"));
    EXPECT_EQ(get("data001.dat"), "old");
    EXPECT_EQ(plat::removeorphanedtemps("no\\such\\folder\\"), 0);
}
