// The message window's saved record: byte-exact records for every command
// kind, restores that replay the page, damaged records, the reference
// events' records, and a save, change and load in a running app.
#include "engine/bytes.h"
#include "engine/events.h"
#include "txwtest.h"

namespace {

// The Image part of a created window as the Image record lays it out: no
// alpha file, no move, no fade, no animation.
std::string imagepart(const std::string& name, int w, int h, float x, float y, const std::string& font,
                      uint8_t r = 255, uint8_t g = 255, uint8_t b = 255) {
    std::string s;
    putu16(s, uint16_t(name.size()));
    s += name;
    putu16(s, 0);   // alpha name
    putu32(s, 0);   // fromfile
    puti32(s, 0);   // share
    puti32(s, 0);   // colour key
    puti32(s, w);
    puti32(s, h);
    putf32(s, x);
    putf32(s, y);
    putf32(s, x);   // move target
    putf32(s, y);
    puti32(s, 0);   // move step, length
    puti32(s, 0);
    putf32(s, 16.0f);
    puti32(s, 1);   // translucent
    putf32(s, 0);
    putf32(s, 0);
    putu16(s, uint16_t(font.size()));
    s += font;
    putu8(s, r);
    putu8(s, g);
    putu8(s, b);
    putu32(s, 0);   // frames
    return s;
}

void text32(std::string& s, const std::string& t) {
    putu32(s, uint32_t(t.size()));
    s += t;
}

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A window of 300 x 80 at (5, 6) in mod:0 that types nothing by itself
// (speed 0), a never-made window in mod:3, a Waiter in mod:1.
std::string stillapp(const std::string& body) {
    return windowmodule("decl Number\ndecl TXW", 300, 80, 5, 6, false, "invokem mod:0, 18, 0\n" + body);
}

}  // namespace

class TxwSaveTest : public TxwTest {
protected:
    // A fresh window of the plug-in, restored from a record; null when the
    // restore failed (the object is then deleted).
    Object* restored(const std::vector<uint8_t>& rec, const uint8_t** after = nullptr) {
        Object* o = createobjectbyname("TXW");
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        const uint8_t* end = o->loadstate(rec.data(), rec.data() + rec.size());
        if (after) *after = end;
        if (!end) {
            delete o;
            return nullptr;
        }
        return o;
    }
    std::string base() const { return plat::getcurrentdirectory() + "\\" + folder; }
};

TEST_F(TxwSaveTest, EveryCommandKindIsWrittenByteForByteAndComesBack) {
    tqimg::fntsource font;
    font.height = -14;
    font.facename = "IPAGothic";
    writefile("f.fnt", tqimg::writefnt(font));
    ASSERT_TRUE(startapp(stillapp(R"(
        invokem mod:0, 19, 3, -4
        invokem mod:0, 15, "ab"
        invokem mod:0, 16, "cd"
        invokem mod:0, 7, 1, 2, 259
        invokem mod:0, 18, 2.5
        invokem mod:0, 6, "f.fnt"
        invokem mod:0, 22, ""
        invokem mod:0, 23, "eF", ""
        invokem mod:0, 24, 74565, 65543
        invokem mod:0, 25
        invokem mod:0, 15, ""
    )")));
    std::string want = imagepart("w", 300, 80, 5, 6, "");
    putu32(want, 1);
    putf64(want, 0.0);
    putf32(want, 0.0f);
    puti32(want, 3);
    puti32(want, -4);
    putu8(want, 64);
    putu8(want, 64);
    putu8(want, 64);
    putu32(want, 10);
    putu32(want, 0), text32(want, "ab");
    putu32(want, 1), text32(want, "cd");
    putu32(want, 2), putu8(want, 1), putu8(want, 2), putu8(want, 3);
    putu32(want, 3), putf32(want, 2.5f);
    putu32(want, 4), text32(want, base() + "f.fnt");
    putu32(want, 5), text32(want, "");
    putu32(want, 6), text32(want, "eF"), text32(want, "");
    putu32(want, 7), putu16(want, 0x2345), putu16(want, 7);
    putu32(want, 8);
    putu32(want, 0), text32(want, "");
    putu32(want, 1);  // next: the addtext
    const std::vector<uint8_t> rec = record(window(0));
    EXPECT_EQ(rec, bytes(want));

    // Back into a fresh window: the first command is typed again, the rest
    // pend, and the record it writes is the same.
    const uint8_t* after = nullptr;
    Object* o = restored(rec, &after);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(after, rec.data() + rec.size());
    auto* w = static_cast<MessageWindow*>(o);
    EXPECT_EQ(kinds(w), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(nextindex(w), 1);
    auto* s = static_cast<TextWindowSprite*>(w->sprite);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->charspace, 3);
    EXPECT_EQ(s->linespace, -4);
    EXPECT_EQ(s->cursorx, 8 + width("a") + 3 + width("b") + 3);
    EXPECT_EQ(s->isfinished(), 1);
    EXPECT_EQ(record(o), rec);
    delete o;
}

TEST_F(TxwSaveTest, ANeverMadeWindowIsItsEmptyNameAndThreeZeros) {
    ASSERT_TRUE(startapp(stillapp("")));
    const std::vector<uint8_t> rec = record(window(3));
    EXPECT_EQ(rec, std::vector<uint8_t>(14, 0));
    std::vector<uint8_t> more = rec;
    more.push_back(0x77);
    const uint8_t* after = nullptr;
    Object* o = restored(more, &after);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(after, more.data() + 14);
    EXPECT_EQ(static_cast<Image*>(o)->sprite, nullptr);
    delete o;
}

TEST_F(TxwSaveTest, AWindowWithAnEmptyNameKeepsItsCommandsWithoutASprite) {
    ASSERT_TRUE(startapp(stillapp(R"(
        invokem mod:3, 0, "", 100, 40, 0, 0
        invokem mod:3, 18, 0
        invokem mod:3, 15, "ab"
        invokem mod:3, 16, "cd"
        invokem mod:3, 9, 1, 2, 3
    )")));
    const std::vector<uint8_t> rec = record(window(3));
    std::string head;
    putu16(head, 0);
    putu32(head, 1);
    ASSERT_GT(rec.size(), head.size());
    EXPECT_EQ(std::string(rec.begin(), rec.begin() + long(head.size())), head);
    Object* o = restored(rec);
    ASSERT_NE(o, nullptr);
    auto* w = static_cast<MessageWindow*>(o);
    EXPECT_EQ(w->sprite, nullptr);
    EXPECT_EQ(kinds(w), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(nextindex(w), 1);
    EXPECT_EQ(w->fill[0], 1);
    EXPECT_EQ(w->fill[2], 3);
    // Its update and a further save need no sprite either: the save has
    // no typing state to write, and the same commands.
    w->update();
    EXPECT_EQ(w->busy, 0);
    const std::vector<uint8_t> again = record(o);
    const size_t state = 4 + 8 + 4 + 4 + 4 + 3;
    ASSERT_EQ(again.size(), rec.size() - state + 4);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + 6), std::vector<uint8_t>({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + 6, again.end()),
              std::vector<uint8_t>(rec.begin() + 2 + long(state), rec.end()));
    delete o;
}

TEST_F(TxwSaveTest, ARestoreReplaysWhatHadRunAndLeavesThePendingCommands) {
    ASSERT_TRUE(startapp(stillapp(R"(
        invokem mod:0, 18, 1
        invokem mod:0, 15, "ab"
        invokem mod:0, 16, "cd"
        invokem mod:0, 16, "ef"
    )")));
    // Saved before anything was typed: the first text is shown in full and
    // the other two type from the next ticks.
    const std::vector<uint8_t> early = record(window(0));
    tick(5);
    // Saved while the third text types: all three come back in full.
    const std::vector<uint8_t> late = record(window(0));

    Object* o = restored(early);
    ASSERT_NE(o, nullptr);
    auto* w = static_cast<MessageWindow*>(o);
    auto* s = static_cast<TextWindowSprite*>(w->sprite);
    EXPECT_EQ(nextindex(w), 1);
    EXPECT_EQ(s->cursorx, 8 + width("ab"));
    EXPECT_EQ(s->isfinished(), 1);
    w->update();  // runs "cd"
    EXPECT_EQ(w->busy, 1);
    w->update();
    w->update();
    EXPECT_EQ(s->cursorx, 8 + width("abcd"));
    delete o;

    o = restored(late);
    ASSERT_NE(o, nullptr);
    w = static_cast<MessageWindow*>(o);
    s = static_cast<TextWindowSprite*>(w->sprite);
    EXPECT_EQ(nextindex(w), 3);
    EXPECT_EQ(s->cursorx, 8 + width("abcdef"));
    EXPECT_EQ(s->isfinished(), 1);
    w->update();
    EXPECT_EQ(w->busy, 0);
    delete o;
}

TEST_F(TxwSaveTest, APageLoopShownWithShowallComesBackAsItWasDrawn) {
    // Three pages in the list, all run; the restore draws only the last,
    // and its layer holds the same pixels as the window that typed them all.
    // (The ruby font is set while typing, so that the list records it.)
    tqimg::fntsource font;
    font.height = -18;
    font.facename = "IPAGothic";
    writefile("f.fnt", tqimg::writefnt(font));
    ASSERT_TRUE(startapp(stillapp(R"(
        invokem mod:0, 18, 1
        invokem mod:0, 15, "first page\nline"
        invokem mod:0, 22, "f.fnt"
        invokem mod:0, 23, "ruby", "r"
        invokem mod:0, 15, "second"
        invokem mod:0, 6, "f.fnt"
        invokem mod:0, 7, 248, 0, 0
        invokem mod:0, 16, "\x82\xa0\x82\xa2"
        invokem mod:0, 23, "base", "ab"
        invokem mod:0, 15, "\x82\xa0third page, long enough to wrap once in this window\nand on"
        invokem mod:0, 23, "xy", "z"
        invokem mod:0, 24, 77, 0
        invokem mod:0, 16, "ref"
        invokem mod:0, 25
        invokem mod:0, 20
    )")));
    MessageWindow* w = window(0);
    EXPECT_EQ(nextindex(w), 13);
    EXPECT_EQ(kinds(w), (std::vector<uint32_t>{0, 5, 6, 0, 4, 2, 1, 6, 0, 6, 7, 1, 8}));
    auto layer = [](const TextWindowSprite* s) {
        std::vector<uint16_t> px;
        for (int y = 0; y < s->textlayer->getheight(); ++y)
            for (int x = 0; x < s->textlayer->getwidth(); ++x) px.push_back(texel(s->textlayer, x, y));
        return px;
    };
    const std::vector<uint8_t> rec = record(w);
    Object* o = restored(rec);
    ASSERT_NE(o, nullptr);
    auto* s = static_cast<TextWindowSprite*>(static_cast<MessageWindow*>(o)->sprite);
    EXPECT_EQ(layer(s), layer(text(0)));
    EXPECT_EQ(s->cursorx, text(0)->cursorx);
    EXPECT_EQ(s->cursory, text(0)->cursory);
    ASSERT_EQ(regions(s).size(), regions(text(0)).size());
    EXPECT_EQ(regions(s)[0]->right, regions(text(0))[0]->right);
    EXPECT_EQ(s->textlayer->font == nullptr, text(0)->textlayer->font == nullptr);
    delete o;
}

TEST_F(TxwSaveTest, DamagedRecordsFailCleanly) {
    ASSERT_TRUE(startapp(stillapp(R"(
        invokem mod:0, 15, "ab"
        invokem mod:0, 23, "cd", "e"
        invokem mod:0, 24, 5, 0
        invokem mod:0, 6, ""
    )")));
    const std::vector<uint8_t> rec = record(window(0));
    const size_t flagat = imagepart("w", 300, 80, 5, 6, "").size();
    const size_t countat = flagat + 4 + 8 + 4 + 4 + 4 + 3;
    const size_t firstkind = countat + 4;
    const size_t firstlength = firstkind + 4;
    const size_t nextat = rec.size() - 4;
    ASSERT_EQ(rec[countat], 4);
    // Cut anywhere: every field is needed.
    for (size_t n = 0; n < rec.size(); ++n) {
        std::vector<uint8_t> cut(rec.begin(), rec.begin() + long(n));
        EXPECT_EQ(restored(cut), nullptr) << n;
    }
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"a state flag of 2", flagat, 2},
        {"a state flag with high bits", flagat, 0x100},
        {"a huge command count", countat, 0xFFFFFFFF},
        {"a count past the commands", countat, 5},
        {"an unknown kind", firstkind, 9},
        {"a huge kind", firstkind, 0x80000000},
        {"a text longer than the record", firstlength, 0xFFFFFFF0},
        {"a next index past the count", nextat, 5},
        {"a huge next index", nextat, 0xFFFFFFFF},
        {"an image name longer than the record", 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = rec;
        for (int i = 0; i < (c.at == 0 ? 2 : 4); ++i) bad[c.at + size_t(i)] = uint8_t(c.value >> (8 * i));
        EXPECT_EQ(restored(bad), nullptr) << c.what;
    }
    // The good record still restores.
    Object* o = restored(rec);
    ASSERT_NE(o, nullptr);
    delete o;
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TxwSaveTest, ReferenceEventRecords) {
    ASSERT_TRUE(startapp(stillapp("")));
    plat::module* m = txws();
    ASSERT_NE(m, nullptr);
    auto save = reinterpret_cast<saveeventdataproc>(plat::getprocaddress(m, "saveeventdata"));
    auto load = reinterpret_cast<loadeventdataproc>(plat::getprocaddress(m, "loadeventdata"));
    ASSERT_TRUE(save && load);
    struct RefData {
        MessageWindow* window;
        uint32_t id;
    };
    // The window's record index, or 0xFFFFFFFF for a window that has none.
    Object* loose = createobjectbyname("TXW");
    int index = 0;
    for (ObjectRecord* r = process()->objects; r && r->object != window(0); r = static_cast<ObjectRecord*>(r->next))
        ++index;
    for (auto [w, expected] : {std::pair<MessageWindow*, uint32_t>{window(0), uint32_t(index)},
                               {static_cast<MessageWindow*>(loose), 0xFFFFFFFFu},
                               {nullptr, 0xFFFFFFFFu}}) {
        EventEntry e;
        auto* d = static_cast<RefData*>(std::malloc(sizeof(RefData)));
        d->window = w;
        d->id = 0x1234;
        e.data = d;
        std::string path = folder + "ev.bin";
        plat::file* f = plat::openfile(path, "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(save(f, &e), 1);
        plat::closefile(f);
        std::vector<uint8_t> out;
        plat::readall(path, out);
        std::string want;
        putu32(want, expected);
        putu32(want, 0x1234);
        EXPECT_EQ(out, bytes(want));
        // Read back: a window for a window's record, none otherwise.
        EventEntry back;
        EXPECT_EQ(load(out.data(), out.data() + out.size(), &back), 8);
        ASSERT_NE(back.data, nullptr);
        EXPECT_EQ(static_cast<RefData*>(back.data)->window, expected == 0xFFFFFFFFu ? nullptr : window(0));
        EXPECT_EQ(static_cast<RefData*>(back.data)->id, 0x1234u);
    }
    delete loose;
    // Short records fail; an index past the objects or naming another type
    // gives no window.
    std::vector<uint8_t> eight(8, 0);
    for (size_t n = 0; n < 8; ++n) {
        EventEntry e;
        EXPECT_EQ(load(eight.data(), eight.data() + n, &e), -1) << n;
        EXPECT_EQ(e.data, nullptr);
    }
    for (uint32_t at : {0x7FFFFFFFu, 0x80000000u, 1000u}) {
        std::string rec;
        putu32(rec, at);
        putu32(rec, 9);
        EventEntry e;
        EXPECT_EQ(load(reinterpret_cast<const uint8_t*>(rec.data()), reinterpret_cast<const uint8_t*>(rec.data()) + 8,
                       &e),
                  8);
        EXPECT_EQ(static_cast<RefData*>(e.data)->window, nullptr);
    }
}

// The whole app: a page with colours, a reference and ruby, saved, changed,
// loaded.  The restored frame is the saved one, the reference has one entry
// and a click runs its handler once.
// A load that leaves commands pending, then a call the resumed script makes
// on the idle window: it runs at once and is recorded so that a later load
// brings it back, but the queue does not run it a second time.
TEST_F(TxwSaveTest, AnIdleCallAfterALoadIsNotRunAgainByTheQueue) {
    struct Case {
        const char* what;
        std::string before;  // up to the save, while "ab" types
        std::string idle;    // made by the resumed script after the load
        std::string page;    // what the window shows once everything ran
        size_t regions;
        bool closed;         // the last region is closed
        std::vector<uint32_t> kinds;
    } cases[] = {
        {"rubi", "invokem mod:0, 16, \"cd\"", "invokem mod:0, 23, \"X\", \"Y\"", "abXcd", 0, false, {0, 6, 1}},
        {"addtext", "invokem mod:0, 16, \"cd\"", "invokem mod:0, 16, \"X\"", "abXcd", 0, false, {0, 1, 1}},
        {"refstart", "invokem mod:0, 16, \"cd\"", "invokem mod:0, 24, ref, 0", "abcd", 1, false, {0, 7, 1}},
        {"refend", "invokem mod:0, 24, ref, 0\ninvokem mod:0, 16, \"cd\"", "invokem mod:0, 25", "abcd", 1, false,
         {0, 8, 7, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startapp(windowmodule("decl Number", 400, 100, 0, 0, true,
                                          "invokem mod:0, 15, \"ab\"\n" + c.before + R"(
        invokef save, 1
        assign mod:2, g:0
        eqf mod:2, 2
        jz mod:2, fresh
        setf g:0, 0
)" + c.idle + R"(
        invokef trace, 7
        jmp hold
fresh:  setf g:0, 2
        invokef load, 1
)") + tracer("ref", 100),
                             "decl Number\nend\n"));
        for (int i = 0; i < 5 && traces().empty(); ++i) tick();
        ASSERT_EQ(traces(), (std::vector<float>{7}));
        tick(40);
        MessageWindow* w = window(0);
        EXPECT_EQ(w->busy, 0);
        EXPECT_EQ(text(0)->cursorx, 8 + width(c.page));
        EXPECT_EQ(kinds(w), c.kinds);
        EXPECT_EQ(nextindex(w), int(c.kinds.size()));
        const std::vector<RefRegion*> r = regions(text(0));
        EXPECT_EQ(r.size(), c.regions);
        if (r.size() == c.regions && !r.empty()) {
            EXPECT_EQ(r.back()->closed, c.closed ? 1u : 0u);
        }
        finish();
        quit = false;
        ticks = 0;
    }
}

TEST_F(TxwSaveTest, SaveChangeLoadGivesTheSameFrameAndOneEntryPerReference) {
    ASSERT_TRUE(startapp(windowmodule("decl Number", 400, 100, 0, 0, true, R"(
        invokem mod:0, 15, "ab"
        invokem mod:0, 7, 248, 0, 0
        invokem mod:0, 24, ref, 0
        invokem mod:0, 16, "\x81\xa1"
        invokem mod:0, 25
        invokem mod:0, 7, 255, 255, 255
        invokem mod:0, 23, "ef", "r"
        invokem mod:0, 20
        invokef save, 1
        assign mod:2, g:0
        eqf mod:2, 2
        jz mod:2, fresh
        setf g:0, 0
        invokem mod:0, 3, 0
        invokef trace, 7
        jmp hold
fresh:  invokem mod:1, 1, 2
        invokem mod:0, 17
        invokem mod:0, 15, "zz"
        invokem mod:0, 20
        invokem mod:1, 1, 1
        setf g:0, 2
        invokef load, 1
)") + tracer("ref", 100),
                         "decl Number\nend\n"));
    auto refentries = [&] {
        int n = 0;
        for (EventEntry* e = process()->events; e; e = static_cast<EventEntry*>(e->next)) n += e->kind == 0 && e->data;
        return n;
    };
    EXPECT_EQ(refentries(), 1);
    tick();
    const std::vector<uint16_t> saved = frame();
    EXPECT_GT(screencount(8 + width("ab"), 8, 8 + width("ab") + 16, 8 + lineheight(), rgb565(0xF8, 0, 0)), 0);
    tick(2);
    EXPECT_NE(frame(), saved);
    for (int i = 0; i < 3 && traces().empty(); ++i) tick();
    ASSERT_EQ(traces(), (std::vector<float>{7}));
    EXPECT_EQ(frame(), saved);
    EXPECT_EQ(refentries(), 1);
    EXPECT_EQ(kinds(window(0)), (std::vector<uint32_t>{0, 2, 7, 1, 8, 2, 6}));
    clearprobe();
    moveto(8 + width("ab") + 4, 12);
    tick();
    press();
    EXPECT_EQ(traces(), (std::vector<float>{100, 1, 100, 0}));
}
