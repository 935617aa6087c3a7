// Broken slot files, failing saves and missing plug-ins: each fails cleanly
// with its message, never reads outside the file and never leaves a
// half-restored app running.
#include <cstring>
#include <random>
#include "apphost.h"
#include "engine/image.h"
#include "engine/saveslots.h"

namespace {

// A 2.2 app with a bit of everything in its slot file: frames, a
// reference, a waiter holding a call, a sprite on the display list, events
// of two owners with data.
const char* const richmain =
    "        jmp start\n"
    "h1:     end\n"
    "start:  declref Number\n"
    "        decl Number\n"
    "        decl String\n"
    "        decl Waiter\n"
    "        decl Sprite\n"
    "        decl Probe\n"
    "        assign mod:0, mod:1\n"
    "        setf mod:1, 2\n"
    "        sets mod:2, \"text\"\n"
    "        invokem mod:4, 0, 5, 5, 10, 10\n"
    "        invokem mod:4, 1, 1\n"
    "        invokef setdataevent, 30, h1, 0, 12\n"
    "        invokef setevent, 31, h1, 1\n"
    "        invokef othersetevent, 32, h1, 0\n"
    "        invokef otherdataevent, 33, h1, 1, 13\n"
    "        pushf 8\n"
    "        invokef save, 0\n"
    "        invokem mod:3, 1, 4\n"
    "        end\n";

struct richapp : apphost {
    std::vector<uint8_t> slot;
    explicit richapp(const std::string& name) : apphost(name, 2.2) {
        module("main", richmain);
        EXPECT_TRUE(start());
        slot = bytes("data000.dat");
        EXPECT_FALSE(slot.empty());
    }
    // The state a load request leaves before the scheduler restores.
    void requested() {
        p.reset();
        p.exitflag = 0;
        plat::clearmessageboxes();
    }
    // After a failed restore nothing of the app may run.
    void expectended(const char* message) {
        EXPECT_EQ(p.exitflag, 1);
        EXPECT_EQ(p.callstack, nullptr);
        EXPECT_EQ(p.modules, nullptr);
        EXPECT_EQ(p.events, nullptr);
        EXPECT_EQ(p.display, nullptr);
        EXPECT_EQ(p.unresolved, nullptr);
        EXPECT_EQ(apphost::length(p.frames), 1);
        EXPECT_EQ(*p.stuck, nullptr);
        auto boxes = plat::messageboxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, message);
        EXPECT_EQ(boxes[0].caption, "ソラン言語");
    }
};

TEST(BrokenSlot, EveryTruncationFailsCleanly) {
    richapp app("broken_truncated");
    for (size_t n = 0; n < app.slot.size(); ++n) {
        SCOPED_TRACE(n);
        app.requested();
        // A copy of exactly n bytes, so that reading past them is caught.
        std::vector<uint8_t> cut(app.slot.begin(), app.slot.begin() + n);
        ASSERT_EQ(app.p.restore(cut.data(), cut.size()), 0);
        app.expectended("データの読み込みに失敗しました。");
        if (testing::Test::HasFailure()) break;
    }
    app.requested();
    EXPECT_EQ(app.p.restore(app.slot.data(), app.slot.size()), 1);
    EXPECT_EQ(apphost::length(app.p.callstack), 2);
    EXPECT_EQ(apphost::length(app.p.events), 4);
}

TEST(BrokenSlot, RandomChangesNeverReadOutsideTheFile) {
    richapp app("broken_random");
    std::mt19937 rng(20240611);
    int restored = 0, refused = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> b = app.slot;
        int changes = 1 + rng() % 6;
        for (int k = 0; k < changes; ++k) {
            size_t at = rng() % b.size();
            switch (rng() % 3) {
            case 0: b[at] = static_cast<uint8_t>(rng()); break;
            case 1: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            default: b[at] = (rng() & 1) ? 0xff : 0x00; break;
            }
        }
        app.requested();
        int r = app.p.restore(b.data(), b.size());
        if (r) {
            ++restored;
            EXPECT_EQ(app.p.exitflag, 0);
            EXPECT_TRUE(plat::messageboxes().empty());
        } else {
            ++refused;
            EXPECT_EQ(app.p.exitflag, 1);
            EXPECT_EQ(app.p.callstack, nullptr);
            EXPECT_FALSE(plat::messageboxes().empty());
        }
        app.p.reset();
        // A changed file can give an object record to an object that is not
        // displayable; such records outlive their object.  Drop them here so
        // that later rounds start clean.
        for (ObjectRecord* o = app.p.objects; o;) {
            auto* next = static_cast<ObjectRecord*>(o->next);
            if (!app.p.locate(o->object, nullptr, nullptr)) jz3listremove(app.p.objects, o);
            o = next;
        }
        if (testing::Test::HasFailure()) break;
    }
    // Both outcomes occur: changes inside state records still load.
    EXPECT_GT(restored, 0);
    EXPECT_GT(refused, 0);
}

TEST(BrokenSlot, AFailedRestoreThroughTheSchedulerEndsTheApp) {
    richapp app("broken_scheduler");
    std::vector<uint8_t> cut(app.slot.begin(), app.slot.begin() + app.slot.size() / 2);
    std::string error;
    ASSERT_TRUE(tqasm::writefile(app.host + "data001.dat", cut, error));
    ASSERT_EQ(app.p.load(1), 1);
    app.p.render();
    plat::clearmessageboxes();
    EXPECT_EQ(app.p.runframe(), 0);
    app.expectended("データの読み込みに失敗しました。");
}

// Where the single object record and the single display entry name the
// sprite mod:4 (frame 1, variable 4): the record count, the record's
// position, the entry count, the entry's position, visible 1, parameter 1.
// Returns the offsets of the two variable indexes, or none when the
// sections are not found exactly once.
std::vector<size_t> spritepositions(const std::vector<uint8_t>& b) {
    const uint8_t tail[] = {1, 0, 1, 0, 4, 0, 0, 0, 1, 0, 1, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<size_t> found;
    for (size_t i = 0; i + sizeof tail <= b.size(); ++i)
        if (std::memcmp(b.data() + i, tail, sizeof tail) == 0) found.push_back(i);
    if (found.size() != 1) return {};
    return {found[0] + 4, found[0] + 12};
}

TEST(BrokenSlot, ARecordOrEntryOfAnObjectThatIsNotDisplayableIsRefused) {
    richapp app("broken_notdisplayable");
    std::vector<size_t> at = spritepositions(app.slot);
    ASSERT_EQ(at.size(), 2u);
    struct refusal {
        const char* what;
        int section;   // 0: the object record, 1: the display entry
        uint8_t var;   // the variable of mod it names instead
    };
    const refusal cases[] = {
        {"record of a reference to a Number", 0, 0},
        {"record of a Number", 0, 1},
        {"record of a Waiter", 0, 3},
        {"entry of a Number", 1, 1},
        {"entry of a String", 1, 2},
        {"entry of a non-displayable plug-in object", 1, 5},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = app.slot;
        b[at[c.section]] = c.var;
        app.requested();
        ASSERT_EQ(app.p.restore(b.data(), b.size()), 0);
        app.expectended("データの読み込みに失敗しました。");
        // No record is left behind for an object that has gone.
        EXPECT_EQ(app.p.objects, nullptr);
        app.p.exitflag = 0;
    }
    // The file as written still restores, the sprite listed and registered.
    app.requested();
    ASSERT_EQ(app.p.restore(app.slot.data(), app.slot.size()), 1);
    ASSERT_NE(app.p.display, nullptr);
    EXPECT_EQ(app.p.display->object, app.p.variable(1, 4));
    ASSERT_NE(app.p.objects, nullptr);
    EXPECT_EQ(app.p.objects->object, app.p.variable(1, 4));
    EXPECT_EQ(app.p.render(), 1);
}

TEST(BrokenSlot, AMissingPluginIsNamed) {
    richapp app("broken_plugin");
    PluginRecord* other = static_cast<PluginRecord*>((*app.p.plugins)->next);
    ASSERT_STREQ(other->name, "evother.dll");
    std::strcpy(other->name, "renamed.dll");
    app.requested();
    EXPECT_EQ(app.p.restore(app.slot.data(), app.slot.size()), 0);
    app.expectended("データの読み込みに失敗しました。\n必要なpluginが足りません。");
    std::strcpy(other->name, "evother.dll");
}

TEST(BrokenSlot, ASlotFileGoneBeforeTheRestoreEndsTheApp) {
    richapp app("broken_gone");
    ASSERT_EQ(app.p.load(0), 1);
    ASSERT_TRUE(plat::deletefile(app.dir + "data000.dat"));
    app.p.render();
    plat::clearmessageboxes();
    EXPECT_EQ(app.p.runframe(), 0);
    EXPECT_EQ(app.p.oldmodules, nullptr);
    EXPECT_EQ(app.p.loadslot, -1);
    EXPECT_EQ(app.p.exitflag, 1);
    EXPECT_EQ(app.p.callstack, nullptr);
    auto boxes = plat::messageboxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ファイルのオープンに失敗しました");
    EXPECT_EQ(boxes[0].caption, "OK");
}

TEST(LoadRequest, AMissingSlotChangesNothing) {
    richapp app("load_missing");
    plat::clearmessageboxes();
    CallFrame* call = app.p.currentcall();
    EXPECT_EQ(app.p.load(9), 0);
    EXPECT_EQ(app.p.load(256), 0);
    EXPECT_EQ(app.p.load(-1), 0);
    EXPECT_EQ(app.p.oldmodules, nullptr);
    EXPECT_EQ(app.p.loadslot, -1);
    EXPECT_EQ(app.p.currentcall(), call);
    auto boxes = plat::messageboxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "apps\\load_missing\\data009.datがありません。");
    EXPECT_EQ(boxes[0].caption, "OK");
    EXPECT_EQ(boxes[1].text, "apps\\load_missing\\data256.datがありません。");
}

TEST(FailingSave, ThePreviousSlotFileStaysWhole) {
    struct failcase {
        const char* what;
        int slot;
        int flag;  // a probe flag, or 0
    };
    const failcase cases[] = {
        {"a record", 0, flagfailstate},
        {"event data", 0, flagfailsave},
        {"slot 256", 256, 0},
        {"slot -1", -1, 0},
    };
    for (const failcase& c : cases) {
        SCOPED_TRACE(c.what);
        richapp app(std::string("failing_save_") + std::to_string(&c - cases));
        std::vector<uint8_t> before = app.bytes("data000.dat");
        if (c.flag) app.flag(c.flag, true);
        plat::clearmessageboxes();
        EXPECT_EQ(app.p.save(c.slot), 0);
        if (c.flag) app.flag(c.flag, false);
        auto boxes = plat::messageboxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "データの保存に失敗しました。");
        EXPECT_EQ(boxes[0].caption, "ソラン言語");
        EXPECT_EQ(app.bytes("data000.dat"), before);
        // Nothing else was written: no other slot, no temporary file.
        for (auto& e : std::filesystem::directory_iterator(app.host)) {
            std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "general.bin" || name == "main.bin" || name == "obj.lst" || name == "data000.dat")
                << name;
        }
    }
}

TEST(FailingSave, AnOwnerThatIsNotLoadedFailsTheSave) {
    richapp app("failing_owner");
    EventEntry* e = app.p.events;
    plat::module* owner = e->owner;
    int bogus;
    e->owner = reinterpret_cast<plat::module*>(&bogus);
    plat::clearmessageboxes();
    EXPECT_EQ(app.p.save(1), 0);
    e->owner = owner;
    EXPECT_FALSE(app.exists("data001.dat"));
    ASSERT_EQ(plat::messageboxes().size(), 1u);
    EXPECT_EQ(plat::messageboxes()[0].text, "データの保存に失敗しました。");
}

TEST(FailingSave, AGoodSaveReplacesTheOldFile) {
    richapp app("replacing_save");
    std::vector<uint8_t> before = app.bytes("data000.dat");
    static_cast<Number*>(app.p.variable(1, 1))->value = 99;
    ASSERT_EQ(app.p.save(0), 1);
    std::vector<uint8_t> after = app.bytes("data000.dat");
    EXPECT_NE(after, before);
    // The new file restores.
    app.requested();
    EXPECT_EQ(app.p.restore(after.data(), after.size()), 1);
    EXPECT_EQ(static_cast<Number*>(app.p.variable(1, 1))->value, 99.0f);
}

}  // namespace
