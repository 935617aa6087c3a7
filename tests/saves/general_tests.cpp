// The persistent globals in general.dat, the slot dates and the deletion of
// an app's saves.
#include <ctime>
#include "apphost.h"
#include "engine/bytes.h"
#include "engine/saveslots.h"
#include "slotreader.h"

namespace {

// general.dat bytes for globals given as (type number, record).
std::vector<uint8_t> generalfile(int32_t count, const std::vector<std::pair<uint16_t, std::string>>& vars) {
    // Layout: a four-byte count, then a two-byte type number and the record for each global. The
    // count is passed separately from vars, so a caller can state a number that the records do not
    // bear out.
    std::string s;
    puti32(s, count);
    for (auto& [type, rec] : vars) {
        putu16(s, type);
        s += rec;
    }
    return std::vector<uint8_t>(s.begin(), s.end());
}
// A Number's record is nothing but its four-byte float, so a file of two Numbers takes 4 + 2 * (2
// + 4) = 16 bytes.
std::string numberrec(float v) {
    std::string s;
    putf32(s, v);
    return s;
}

// The only assignment to g:0 is in general's own code. Main merely sleeps, so two whole ticks pass
// with nothing to write.
TEST(General, AGlobalSetWhileGeneralRunsIsNotWritten) {
    apphost app("general_setup", 2.2);
    app.module("general", "        decl Number\n        setf g:0, 5\n        end\n");
    app.module("main", "        decl Waiter\n        invokem mod:0, 1, 0\n        end\n");
    ASSERT_TRUE(app.start());
    app.ticks_(2);
    EXPECT_FALSE(app.exists("general.dat"));
}

TEST(General, AGlobalSetFromMainIsWrittenAtTheEndOfTheTick) {
    apphost app("general_main", 2.2);
    app.module("general", "        decl Number\n        decl Probe\n        end\n");
    app.module("main",
               "        decl Waiter\n"
               "        setf g:0, 1\n"
               "        setf g:0, 2\n"
               "        setf g:0, 9\n"  // written once, with the last value
               "        invokem mod:0, 1, 0\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    EXPECT_FALSE(app.exists("general.dat"));  // not before the tick ends
    app.tick();
    std::vector<uint8_t> b = app.bytes("general.dat");
    slotcursor c(b);
    // The file holds both globals although only the Number was changed: type 0 with 9, then type
    // 3, the Probe, with its untouched float and integer.
    EXPECT_EQ(c.i32(), 2);
    EXPECT_EQ(c.u16(), 0);
    EXPECT_EQ(c.f32(), 9.0f);
    EXPECT_EQ(c.u16(), 3);
    EXPECT_EQ(c.f32(), 0.0f);
    EXPECT_EQ(c.i32(), 0);
    EXPECT_TRUE(c.atend());
    // No temporary file is left beside it.
    for (auto& e : std::filesystem::directory_iterator(app.host)) {
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "general.bin" || name == "main.bin" || name == "obj.lst" || name == "general.dat")
            << name;
    }
}

// The first tick writes a good file with the Probe at 1. The handler of kind 20 then sets it to 2
// while records are made to fail, so the write at the end of that tick has something new to store
// and cannot.
TEST(General, AFailedWriteKeepsTheOldFile) {
    apphost app("general_failing", 2.2);
    app.module("general", "        decl Probe\n        end\n");
    app.module("main",
               "        decl Waiter\n"
               "        invokem g:0, 2, 1\n"
               "        invokef setevent, 20, hchange, 0\n"
               "        invokem mod:0, 1, 0\n"
               "        end\n"
               "hchange: invokem g:0, 2, 2\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    app.tick();
    std::vector<uint8_t> before = app.bytes("general.dat");
    // Count, type number and the Probe's record of a float and an integer: 14 bytes. This makes
    // sure there is a complete file to compare with later.
    ASSERT_EQ(before.size(), 4u + 2 + 8);
    app.flag(flagfailstate, true);
    app.fire(20, true);
    // Cleared right before the tick, so the single box counted below must come from the failed
    // write.
    plat::clearmessageboxes();
    app.tick();
    app.fire(20, false);
    app.flag(flagfailstate, false);
    auto boxes = plat::messageboxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "データの保存に失敗しました。");
    EXPECT_EQ(boxes[0].caption, "ソラン言語");
    EXPECT_EQ(app.bytes("general.dat"), before);
    // Once: a failed write is not retried every tick.
    app.tick();
    EXPECT_EQ(plat::messageboxes().size(), 1u);
}

// Here g:0 is changed through a method and not by setf; the call alone must be enough to get
// general.dat written at the end of the tick.
TEST(General, AMethodCallOnAGlobalFromMainIsWritten) {
    apphost app("general_method", 2.2);
    app.module("general", "        decl Probe\n        end\n");
    app.module("main", "        decl Waiter\n        invokem g:0, 2, 3.5\n        invokem mod:0, 1, 0\n        end\n");
    ASSERT_TRUE(app.start());
    app.tick();
    std::vector<uint8_t> b = app.bytes("general.dat");
    slotcursor c(b);
    EXPECT_EQ(c.i32(), 1);
    EXPECT_EQ(c.u16(), 3);
    EXPECT_EQ(c.f32(), 3.5f);
}

// Both hosts have the same name and so share a folder. The inner block destroys the first before
// the second is built. The second main traces g:0 without setting it, so the 9 can only come from
// the file.
TEST(General, TheGlobalsComeBackAtTheNextStart) {
    {
        apphost app("general_again", 2.2);
        app.module("general", "        decl Number\n        end\n");
        app.module("main", "        decl Waiter\n        setf g:0, 9\n        invokem mod:0, 1, 0\n        end\n");
        ASSERT_TRUE(app.start());
        app.tick();
    }
    apphost app("general_again", 2.2, true);
    app.module("general", "        decl Number\n        end\n");
    app.module("main", "        decl Waiter\n        invokef trace, g:0\n        invokem mod:0, 1, 0\n        end\n");
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.traces(), std::vector<int>{9});
}

TEST(General, AFileThatDoesNotMatchKeepsTheAppFromStartingAndIsNamed) {
    struct generalcase {
        const char* what;
        std::vector<uint8_t> file;
        bool starts;
    };
    // General declares two Numbers, so a file must give count 2 and type 0 twice. "short" ends two
    // bytes into the second float, and "empty" lacks even the count. "trailing" has one byte after
    // the last record, which is ignored, so the app starts.
    const generalcase cases[] = {
        {"matching", generalfile(2, {{0, numberrec(4)}, {0, numberrec(5)}}), true},
        {"count", generalfile(3, {{0, numberrec(4)}, {0, numberrec(5)}, {0, numberrec(6)}}), false},
        {"fewer", generalfile(1, {{0, numberrec(4)}}), false},
        {"type", generalfile(2, {{0, numberrec(4)}, {1, numberrec(5)}}), false},
        {"short", generalfile(2, {{0, numberrec(4)}, {0, "\x01\x02"}}), false},
        {"empty", {}, false},
        {"trailing", [] {
             auto f = generalfile(2, {{0, numberrec(4)}, {0, numberrec(5)}});
             f.push_back(0x55);
             return f;
         }(), true},
    };
    for (const generalcase& c : cases) {
        SCOPED_TRACE(c.what);
        apphost app(std::string("general_bad_") + c.what, 2.2);
        app.module("general", "        decl Number\n        decl Number\n        end\n");
        app.module("main", "        decl Waiter\n        invokef trace, g:1\n        invokem mod:0, 1, 0\n        end\n");
        std::string error;
        // The file must be in place before start(), which is where it is read and where a mismatch
        // stops the app.
        ASSERT_TRUE(tqasm::writefile(app.host + "general.dat", c.file, error));
        plat::clearmessageboxes();
        EXPECT_EQ(app.start() != 0, c.starts);
        // Main traces the second global, so 5 shows that the records were read in order. An empty
        // trace shows that main never ran.
        EXPECT_EQ(app.traces(), c.starts ? std::vector<int>{5} : std::vector<int>{});
        // A file that keeps the app from starting is named, once; it stays
        // as it was.
        std::vector<std::string> said;
        for (auto& m : plat::messageboxes()) said.push_back(m.caption + "|" + m.text);
        EXPECT_EQ(said, c.starts ? std::vector<std::string>{}
                                 : std::vector<std::string>{"ソラン言語|" + app.dir + "general.datを読み込めませんでした。"});
        // This holds for the files that load as well: reading does not count as a change, so even
        // the extra byte of "trailing" stays.
        EXPECT_EQ(app.bytes("general.dat"), c.file);
    }
}

TEST(General, AWaiterRecordNamingALaterVariableIsSettledAtOnce) {
    // A global waiter saved while it waited for one of main's variables.
    std::string waiter;
    putf32(waiter, 0);
    // A position, frame before variable: frame 1, variable 0 is the Number that main declares.
    // Frame 0 holds general's globals.
    putu16(waiter, 1);
    puti32(waiter, 0);
    putu16(waiter, 1);
    apphost app("general_waiter", 2.2);
    app.module("general", "        decl Waiter\n        end\n");
    app.module("main", "        decl Number\n        invokem g:0, 1, 0\n        end\n");
    std::string error;
    ASSERT_TRUE(tqasm::writefile(app.host + "general.dat", generalfile(1, {{2, waiter}}), error));
    ASSERT_TRUE(app.start());
    // Nothing is left to be filled in later by some restore.
    EXPECT_EQ(app.p.unresolved, nullptr);
    // No check follows; the tick is there to run the app once with the waiter read from the file.
    app.tick();
}

TEST(SaveDate, FormatsTheStoredTimeAndIsEmptyWithoutAFile) {
    apphost app("savedate", 2.2);
    app.module("main", "        decl Waiter\n        invokem mod:0, 1, 0\n        end\n");
    ASSERT_TRUE(app.start());
    char text[256];
    // Filled with 'x' so that the empty text checked below must have been written by the call. The
    // call returns 1 even when there is no slot file.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(app.p.getsavedate(3, text, "%Y"), 1);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(app.p.save(3), 1);
    std::vector<uint8_t> b = app.bytes("data003.dat");
    slotcursor c(b);
    // A slot file begins with its time as four bytes. Taking it from the file and not from the
    // clock keeps the expected text right if a second passes in between.
    std::time_t t = c.u32();
    std::tm tm{};
    localtime_r(&t, &tm);
    char want[256];
    std::strftime(want, sizeof want, "%Y/%m/%d %H:%M:%S", &tm);
    EXPECT_EQ(app.p.getsavedate(3, text, "%Y/%m/%d %H:%M:%S"), 1);
    EXPECT_STREQ(text, want);
    // Slots run from 0 to 255, so 256 is the first number past the end. The buffer is refilled for
    // each one, or the empty text of the round before would satisfy the check.
    for (int slot : {-1, 256, 1000}) {
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(app.p.getsavedate(slot, text, "%Y"), 1);
        EXPECT_STREQ(text, "");
    }
    // A result that does not fit the 256 bytes gives empty text.
    std::string longformat(300, 'a');
    // Slot 3 exists by now, so the empty text is due to the length: the format has no conversions
    // and would give 300 characters.
    EXPECT_EQ(app.p.getsavedate(3, text, longformat.c_str()), 1);
    EXPECT_STREQ(text, "");
}

TEST(InitData, DeletesEverySlotAndTheGlobals) {
    apphost app("initdata", 2.2);
    app.module("general", "        decl Number\n        end\n");
    app.module("main",
               "        decl Waiter\n"
               "        setf g:0, 3\n"
               "        invokef setevent, 20, hinit, 0\n"
               "        invokem mod:0, 1, 0\n"
               "        end\n"
               "hinit:  setf g:0, 4\n"  // a change in the same tick must not bring the file back
               "        invokef initdata\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    app.tick();
    ASSERT_TRUE(app.exists("general.dat"));
    // The first slot, the last and one in between, so that a deletion that misses either end of
    // the range is noticed.
    for (int slot : {0, 7, 255}) ASSERT_EQ(app.p.save(slot), 1);
    std::string error;
    // A .dat file that is neither a slot nor general.dat; it must survive, so deleting by
    // extension would fail the test.
    ASSERT_TRUE(tqasm::writefile(app.host + "keep.dat", std::vector<uint8_t>{1}, error));
    app.fire(20, true);
    app.tick();
    for (int slot : {0, 7, 255}) {
        char name[32];
        // Slot numbers are padded to three digits: 7 gives data007.dat.
        std::snprintf(name, sizeof name, "data%03d.dat", slot);
        EXPECT_FALSE(app.exists(name)) << name;
        char text[256];
        app.p.getsavedate(slot, text, "%Y");
        EXPECT_STREQ(text, "");
    }
    EXPECT_FALSE(app.exists("general.dat"));
    EXPECT_TRUE(app.exists("keep.dat"));
}

}  // namespace
