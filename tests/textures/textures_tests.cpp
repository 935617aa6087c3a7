// Textures, the texture manager and the device-reset round trip.
#include <cstring>

#include "gfxfixture.h"
#include "jz3/gditext.h"

namespace {

using Textures = GfxTest;

// ---------------------------------------------------------------------------
// Pixel packing

struct ColorCase {
    // Channels go in as 8 bits each, and the two words are the expected results in 5-6-5 and
    // 5-5-5. For (8, 4, 8) the 5-6-5 word keeps 8>>3 = 1, 4>>2 = 1 and 8>>3 = 1, giving 0x0821.
    // With five green bits 4>>3 is 0, which leaves 0x0401.
    uint8_t r, g, b;
    uint16_t r565, x555;
};

TEST_F(Textures, GetcolorPacksForTheBackBufferFormat) {
    const ColorCase cases[] = {
        {255, 255, 255, 0xFFFF, 0x7FFF},
        {8, 8, 8, 0x0841, 0x0421},
        {8, 4, 8, 0x0821, 0x0401},
        {0, 0, 0, 0x0000, 0x0000},
        {255, 0, 0, 0xF800, 0x7C00},
    };
    for (const ColorCase& c : cases) {
        // getcolor goes by this setting on each call, so the loop can switch formats without
        // making a new back buffer.
        jz3DXGBase::s_d3dpp.backbufferformat = plat::fmt_r5g6b5;
        EXPECT_EQ(jz3DXGBase::getcolor(c.r, c.g, c.b), c.r565) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        jz3DXGBase::s_d3dpp.backbufferformat = plat::fmt_x1r5g5b5;
        EXPECT_EQ(jz3DXGBase::getcolor(c.r, c.g, c.b), c.x555) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // With a format that is neither of the two, even white packs to 0. SetUp puts R5G6B5 back
    // before the next test.
    jz3DXGBase::s_d3dpp.backbufferformat = 0;
    EXPECT_EQ(jz3DXGBase::getcolor(255, 255, 255), 0);
}

// ---------------------------------------------------------------------------
// Creation, lock, fill, line

TEST_F(Textures, NewTextureHasTheDocumentedDefaults) {
    jz3ImageTexture t;
    EXPECT_EQ(t.type, 0);
    EXPECT_EQ(t.surface, nullptr);
    EXPECT_EQ(t.name, nullptr);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
    EXPECT_EQ(t.format, 0);
    EXPECT_EQ(t.fmodified, 1);
    EXPECT_EQ(t.alphamap, nullptr);
    EXPECT_EQ(t.backupbits, nullptr);
}

TEST_F(Textures, CreateTakesTheBackBufferFormatAndClears) {
    jz3ImageTexture t;
    // Format 0 asks for the back buffer's format, which SetUp made R5G6B5; an explicit format, as
    // for u below, takes precedence.
    ASSERT_EQ(t.create(3, 2, 1, 0), 1);
    EXPECT_EQ(t.width, 3);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.type, 1);
    EXPECT_EQ(t.format, plat::fmt_r5g6b5);
    ASSERT_NE(t.surface, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(at(&t, x, y), 0);

    jz3ImageTexture u;
    ASSERT_EQ(u.create(4, 4, 1, plat::fmt_x1r5g5b5), 1);
    EXPECT_EQ(u.format, plat::fmt_x1r5g5b5);
    EXPECT_EQ(messagecount(), 0);
}

TEST_F(Textures, FailedCreateShowsTheMessageOfItsTypeAndKeepsTheSize) {
    struct Case {
        int type;
        const char* text;
    } cases[] = {{1, "テクスチャの作成に失敗しました。"}, {0, "テクスチャサーフェイスの作成に失敗しました。"}};
    for (const Case& c : cases) {
        plat::clearmessageboxes();
        jz3ImageTexture t;
        // The good create comes first so that there is a size to keep: the zero-width one after it
        // drops the surface but leaves 5 x 6 in place.
        ASSERT_EQ(t.create(5, 6, c.type, 0), 1);
        EXPECT_EQ(t.create(0, 10, c.type, 0), 0);
        EXPECT_EQ(t.surface, nullptr);
        EXPECT_EQ(t.width, 5);
        EXPECT_EQ(t.height, 6);
        auto boxes = plat::messageboxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "jz3DXGDLL");
    }
}

TEST_F(Textures, LockWithoutSurfaceFailsSilentlyAndFailedLocksNameTheKind) {
    jz3ImageTexture none;
    plat::lockedrect lr;
    EXPECT_EQ(none.lock(&lr, 0, nullptr), 0);
    EXPECT_EQ(none.fill(0x1234), 0);
    EXPECT_EQ(none.line(0, 0, 1, 1, 255, 255, 255), 1);  // an empty box on a 0 x 0 texture
    EXPECT_EQ(messagecount(), 0);

    struct Case {
        // The lock texts pair with the types differently from the creation texts: here type 1
        // names the surface and type 0 the texture.
        int type;
        const char* text;
    } cases[] = {{1, "サーフェイスのロックに失敗しました。"}, {0, "テクスチャのロックに失敗しました。"}};
    for (const Case& c : cases) {
        plat::clearmessageboxes();
        jz3ImageTexture t;
        ASSERT_EQ(t.create(4, 4, c.type, 0), 1);
        // The surface exists but refuses its lock. That is the case that shows a message, unlike
        // the missing surface above, which fails without one.
        t.surface->setlockfailure(true);
        EXPECT_EQ(t.fill(0x1234), 0);
        auto boxes = plat::messageboxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "jz3DXGDLL");
    }
}

TEST_F(Textures, FillSetsEveryPixelAndMarksModified) {
    jz3ImageTexture t;
    ASSERT_EQ(t.create(7, 3, 1, 0), 1);  // 7 pixels: the pitch is wider than a row
    // A new texture starts out marked, so the mark is cleared first to show that fill sets it.
    t.fmodified = 0;
    ASSERT_EQ(t.fill(0xABCD), 1);
    EXPECT_EQ(t.fmodified, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(at(&t, x, y), 0xABCD);
}

TEST_F(Textures, LineFillsTheInclusiveBoxClampedToTheTexture) {
    struct Case {
        // Both corners given to line are inclusive, while the expected box excludes its right and
        // bottom. Hence (10, 5) to (10, 20) becomes {10, 5, 11, 21}, one column of 16 rows.
        int x1, y1, x2, y2;
        plat::rect box;  // expected filled area; empty for nothing
    } cases[] = {
        {10, 5, 10, 20, {10, 5, 11, 21}},   // a column one pixel wide, 16 rows
        {10, 5, 9, 20, {0, 0, 0, 0}},       // right before left: nothing
        {3, 4, 6, 4, {3, 4, 7, 5}},         // a row
        {-5, -5, 2, 1, {0, 0, 3, 2}},       // clamped at the top-left
        {30, 28, 100, 100, {30, 28, 32, 32}},  // clamped at the bottom-right
        {40, 0, 50, 5, {0, 0, 0, 0}},       // entirely off the right
    };
    for (const Case& c : cases) {
        jz3ImageTexture t;
        ASSERT_EQ(t.create(32, 32, 1, 0), 1);
        t.fmodified = 0;
        // The result is 1 for every case, including those where clamping leaves nothing to draw.
        EXPECT_EQ(t.line(c.x1, c.y1, c.x2, c.y2, 255, 255, 255), 1);
        int count = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                bool inbox = x >= c.box.left && x < c.box.right && y >= c.box.top && y < c.box.bottom;
                EXPECT_EQ(at(&t, x, y), inbox ? 0xFFFF : 0) << x << "," << y;
                // Counts the pixels expected in the box, not those found, so it is 0 exactly for
                // the cases that draw nothing.
                count += inbox;
            }
        // A line that touches no pixel must leave the texture unmarked.
        EXPECT_EQ(t.fmodified, count > 0 ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Texture manager

TEST_F(Textures, SharedCreateFindsTheFirstTextureOfThatNameAndType) {
    // The manager is a static shared by all tests. The counts below can start from zero only
    // because TearDown empties it after each one.
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    jz3Texture* a = m.create("pic", 10, 20, 1, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->fill(0x1111), 1);
    jz3Texture* b = m.create("pic", 50, 60, 1, 1);
    EXPECT_EQ(a, b);  // the first size stays and the pixels are not cleared
    EXPECT_EQ(b->width, 10);
    EXPECT_EQ(b->height, 20);
    EXPECT_EQ(at(b, 0, 0), 0x1111);
    EXPECT_EQ(m.count(), 1);
    // Both shared calls hold the same entry, so it takes two releases to remove it.
    EXPECT_EQ(m.list->refcount, 2);

    // The last argument asks for sharing. Each of these three calls misses the first entry for a
    // different reason and adds its own, which makes 1 + 3 = 4.
    EXPECT_NE(m.create("pic", 10, 20, 1, 0), a);  // unshared: always new
    EXPECT_NE(m.create("Pic", 10, 20, 1, 1), a);  // names are case-sensitive
    EXPECT_NE(m.create("pic", 10, 20, 0, 1), a);  // another type
    EXPECT_EQ(m.count(), 4);
    EXPECT_STREQ(a->name, "pic");
}

TEST_F(Textures, UnsharedEntriesAreNotFoundAgain) {
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    // The unshared entry is made first, so a search by name and type alone would wrongly hand it
    // to the shared request that follows.
    jz3Texture* a = m.create("x", 4, 4, 1, 0);
    jz3Texture* b = m.create("x", 4, 4, 1, 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(m.create("x", 4, 4, 1, 1), b);
}

TEST_F(Textures, ReleaseDeletesWithTheLastHolder) {
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    jz3Texture* a = m.create("s", 4, 4, 1, 1);
    // Adds a second holder to the entry of a, not a second entry; with u the count is therefore 2.
    m.create("s", 4, 4, 1, 1);
    jz3Texture* u = m.create("u", 4, 4, 1, 0);
    EXPECT_EQ(m.count(), 2);
    m.release(a);
    EXPECT_EQ(m.count(), 2);  // one holder left
    m.release(u);             // unshared: removed at once
    EXPECT_EQ(m.count(), 1);
    // The last holder goes and the entry with it, so a must not be used after this call.
    m.release(a);
    EXPECT_EQ(m.count(), 0);
    jz3ImageTexture stranger;
    m.release(&stranger);  // held by no entry: ignored
    m.release(nullptr);
    EXPECT_EQ(m.count(), 0);
}

TEST_F(Textures, FailedCreationStillGivesATextureWithoutSurface) {
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    // The zero size makes the surface creation fail, yet the entry stays in the list. Callers must
    // look at the surface, as the returned pointer does not tell them of the failure.
    jz3Texture* t = m.create("bad", 0, 0, 1, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->surface, nullptr);
    EXPECT_EQ(m.count(), 1);
    EXPECT_EQ(messagecount(), 1);
}

TEST_F(Textures, LoadOfAMissingImageLeavesNoEntry) {
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    // An unrelated entry, to show that the failed load leaves the others alone: the count stays 1.
    m.create("other", 2, 2, 1, 1);
    EXPECT_EQ(m.load("no_such_file.bmp", 1, 1), nullptr);
    EXPECT_EQ(m.count(), 1);
}

TEST_F(Textures, SharedLoadReturnsTheTextureMarkedModifiedWithoutReading) {
    // A shared texture whose name is an image path is found by load without
    // the file being read (the file does not even exist).
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    jz3Texture* t = m.create("gone\\pic.bmp", 3, 3, 1, 1);
    t->fmodified = 0;
    EXPECT_EQ(m.load("gone\\pic.bmp", 1, 1), t);
    EXPECT_EQ(t->fmodified, 1);
    // Finding the texture through load adds a holder just as a shared create does.
    EXPECT_EQ(m.list->refcount, 2);
    EXPECT_EQ(messagecount(), 0);
}

// ---------------------------------------------------------------------------
// Device reset

TEST_F(Textures, BackupReleaseRestoreKeepsThePixels) {
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    jz3Texture* a = m.create("a", 3, 5, 1, 0);  // narrow: rows are packed in the backup
    jz3Texture* b = m.create("b", 16, 2, 1, 0);
    // Each value encodes its position, so a row or column put back in the wrong place shows up;
    // (2, 1) holds 201.
    paint(a, [](int x, int y) { return uint16_t(x * 100 + y); });
    paint(b, [](int x, int y) { return uint16_t(0x8000 | (y << 8) | x); });

    ASSERT_EQ(m.backupall(), 1);
    ASSERT_NE(a->backupbits, nullptr);
    // The backup is indexed by width, not by pitch: 1 * 3 + 2 = 5. Row padding carried into it
    // would shift every row after the first.
    EXPECT_EQ(a->backupbits[1 * 3 + 2], 2 * 100 + 1);  // row 1, column 2
    // Only the surfaces go here; the texture objects and their backups must survive until
    // restoreall.
    m.releaseall();
    EXPECT_EQ(a->surface, nullptr);
    EXPECT_EQ(b->surface, nullptr);
    // Cleared so that the marks checked below can only come from the restore.
    a->fmodified = b->fmodified = 0;
    ASSERT_EQ(m.restoreall(), 1);
    for (jz3Texture* t : {a, b}) {
        ASSERT_NE(t->surface, nullptr);
        // A successful restore gives up the backup, so another reset needs a new backupall first.
        EXPECT_EQ(t->backupbits, nullptr);
        EXPECT_EQ(t->fmodified, 1);
        EXPECT_EQ(t->type, 1);
        EXPECT_EQ(t->format, plat::fmt_r5g6b5);
    }
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(at(a, x, y), x * 100 + y);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(at(b, x, y), 0x8000 | (y << 8) | x);
}

TEST_F(Textures, RestoreNeedsABackup) {
    jz3ImageTexture t;
    ASSERT_EQ(t.create(2, 2, 1, 0), 1);
    // Without a backup, restore fails even though the texture has a surface.
    EXPECT_EQ(t.restore(), 0);
    jz3ImageTexture bare;
    EXPECT_EQ(bare.backup(), 1);  // no surface: nothing to keep
    EXPECT_EQ(bare.backupbits, nullptr);
}

TEST_F(Textures, ResetGoesOnPastATextureWhoseCreationFailed) {
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    jz3Texture* a = m.create("a", 4, 4, 1, 0);
    // The zero width leaves an entry without a surface between two good ones, where a walk that
    // stopped at it would lose c.
    jz3Texture* bad = m.create("bad", 0, 4, 1, 0);
    jz3Texture* c = m.create("c", 4, 4, 1, 0);
    ASSERT_EQ(a->fill(0x0A0A), 1);
    ASSERT_EQ(c->fill(0x0C0C), 1);
    ASSERT_EQ(m.backupall(), 1);
    m.releaseall();
    // The entry without a surface does not count as a failure in either walk.
    EXPECT_EQ(m.restoreall(), 1);
    EXPECT_EQ(bad->surface, nullptr);  // had none before the reset
    ASSERT_NE(c->surface, nullptr);    // the texture after it is back too
    EXPECT_EQ(at(c, 3, 3), 0x0C0C);
    EXPECT_EQ(at(a, 0, 0), 0x0A0A);
}

TEST_F(Textures, ABackupThatCannotLockCostsOnlyThatTexture) {
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    jz3Texture* a = m.create("a", 4, 4, 1, 0);
    jz3Texture* b = m.create("b", 4, 4, 1, 0);
    ASSERT_EQ(b->fill(0x0B0B), 1);
    a->surface->setlockfailure(true);
    // The 0 reports that one backup failed, but the walk still went on to b.
    EXPECT_EQ(m.backupall(), 0);
    EXPECT_EQ(a->backupbits, nullptr);
    ASSERT_NE(b->backupbits, nullptr);
    m.releaseall();
    // The result is not checked, since a has no backup to come back from; only b's pixels matter
    // here.
    m.restoreall();
    ASSERT_NE(b->surface, nullptr);
    EXPECT_EQ(at(b, 2, 2), 0x0B0B);
}

TEST_F(Textures, FreeallEmptiesTheList) {
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    m.create("a", 1, 1, 1, 1);
    m.create("b", 1, 1, 1, 0);
    m.freeall();
    EXPECT_EQ(m.count(), 0);
    // The head is null again, so the freeall in TearDown meets an empty list.
    EXPECT_EQ(m.list, nullptr);
}

TEST_F(Textures, PerFrameWalksUpdateAndUnmark) {
    // Counts the calls of the virtual update through a pointer to the test's local, which must
    // therefore still be alive when updateall runs.
    struct Counting : jz3ImageTexture {
        int* calls;
        explicit Counting(int* c) : calls(c) {}
        int update() override {
            ++*calls;
            return 1;
        }
    };
    jz3DXGTextureManager& m = jz3Sprite::s_texmanager;
    int calls = 0;
    // The entry is put together by hand because create takes no texture object from its caller.
    // Its holder count has to be set here too, and once appended it is removed by TearDown's
    // freeall with the rest.
    auto* e = new TextureEntry(0);
    e->refcount = 1;
    e->texture = new Counting(&calls);
    jz3listappend(m.list, e);
    jz3Texture* plain = m.create("p", 1, 1, 1, 0);
    m.updateall();
    // One walk calls update once for each entry's texture.
    EXPECT_EQ(calls, 1);
    m.clearmodified();
    EXPECT_EQ(plain->fmodified, 0);
    EXPECT_EQ(e->texture->fmodified, 0);
}

// ---------------------------------------------------------------------------
// The text surface's size

TEST_F(Textures, TextSurfaceGrowsWithTexturesUpToTheScreenAndNeverShrinks) {
    // This surface is static and keeps its size between tests, so an earlier test may have left it
    // larger than 100 x 50. That is why the first checks are lower bounds.
    jz3DXGDI& gdi = jz3Texture::s_gdi;
    jz3ImageTexture a, b, c;
    ASSERT_EQ(a.create(100, 50, 1, 0), 1);
    EXPECT_GE(gdi.width, 100);
    EXPECT_GE(gdi.height, 50);
    // A width of 2000 is cut to the 640 of the screen that SetUp chose.
    ASSERT_EQ(b.create(2000, 10, 1, 0), 1);
    EXPECT_EQ(gdi.width, 640);
    // The height depends on what ran before, so it is remembered and compared instead of being
    // written as a number.
    int h = gdi.height;
    ASSERT_EQ(c.create(5, 5, 1, 0), 1);
    EXPECT_EQ(gdi.width, 640);
    EXPECT_EQ(gdi.height, h);
    EXPECT_NE(gdi.dib, nullptr);
}

}  // namespace
