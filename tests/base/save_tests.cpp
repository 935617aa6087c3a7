// Saving into a slot and loading it back in a running app: the frame after
// the load is the saved one, and the slot file's Image, String and
// sprite-event records hold what the objects held.
#include "apptest.h"
#include "common/scriptstring.h"
#include "engine/bytes.h"
#include "engine/events.h"

namespace {

const char* savingapp = R"(
        decl Image              ; 0
        decl String             ; 1
        decl Waiter             ; 2
        decl Clickable          ; 3
        invokem mod:0, 1, "a.bmp", 0, 0
        invokem mod:0, 2, "al.bmp"
        invokem mod:0, 8, "f.fnt"
        invokem mod:0, 9, 1, 2, 3
        invokem mod:0, 4, 10, 20
        invokem mod:0, 10, 1, 20
        invokem mod:0, 5, 0
        invokem mod:3, 0, "hot", 30, 20, 0, 0
        invokem mod:3, 2, 300, 300
        invokem mod:3, 3, 1
        invokem mod:3, 8, h, 9
        sets mod:1, "abc"
        invokem mod:0, 14, h, 5
        invokem mod:0, 16, h, 6
        invokef setevent, 12, rel
        invokem mod:2, 1, 1
        invokef save, 1
        invokef trace, 1
        invokem mod:2, 1, 2
        invokem mod:0, 4, 200, 200
        sets mod:1, "xyz"
        invokem mod:0, 10, 0, 31
        invokem mod:2, 1, 2
        invokef load, 1
        invokef trace, 2
hold:   invokem mod:2, 1, 0
        jmp hold
h:      decl Number
        pop 0:0
        invokef trace, 0:0
        end
rel:    decl Number
        pop 0:0
        pop 0:0
        end
)";

// Reads the fields of a slot file in order.
struct slotreader {
    ByteReader in;
    explicit slotreader(const std::vector<uint8_t>& b) : in(b.data(), b.size()) {}
    uint32_t u32() {
        uint32_t v = 0;
        EXPECT_TRUE(in.u32(v));
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    uint16_t u16() {
        uint16_t v = 0;
        EXPECT_TRUE(in.u16(v));
        return v;
    }
    uint8_t u8() {
        uint8_t v = 0;
        EXPECT_TRUE(in.u8(v));
        return v;
    }
    float f32() {
        float v = 0;
        EXPECT_TRUE(in.f32(v));
        return v;
    }
    std::string text(size_t n) {
        std::string s;
        EXPECT_TRUE(in.text(s, n));
        return s;
    }
};

}  // namespace

TEST_F(AppTest, SaveChangeLoadGivesTheSavedFrameAndRecords) {
    bmp("a.bmp", 16, 16, 0xF8FC00, 4, 4, 8, 8, 0x0000F8);
    writefile("al.bmp", tqimg::writealphabmp(16, 16, std::vector<uint8_t>(256, 16)));
    tqimg::fntsource font;
    font.height = 12;
    font.facename = "IPAGothic";
    writefile("f.fnt", tqimg::writefnt(font));
    ASSERT_TRUE(startapp(savingapp));
    const std::string base = plat::getcurrentdirectory() + "\\" + folder;

    tick();
    ASSERT_TRUE(exists("data001.dat"));
    const std::vector<uint16_t> saved = frame();
    EXPECT_EQ(timed(), (std::vector<std::pair<int, float>>{{1, 1}}));
    tick(4);
    EXPECT_NE(frame(), saved);
    // Tick 5 asked for the load; tick 6 restores and goes on after the save.
    tick();
    EXPECT_EQ(frame(), saved);
    EXPECT_EQ(timed(), (std::vector<std::pair<int, float>>{{1, 1}, {6, 1}}));
    // Nothing of the load request is left on the restored stack.
    EXPECT_EQ(*process()->stuck, nullptr);

    Image* i = image(1, 0);
    EXPECT_EQ(i->x, 10.0f);
    EXPECT_EQ(i->blend, 1);
    EXPECT_EQ(i->alphaname, base + "al.bmp");
    EXPECT_STREQ(static_cast<String*>(var(1, 1))->text, "abc");
    ASSERT_NE(i->sprite, nullptr);
    EXPECT_EQ(i->sprite->textcolor.b, 3);
    // The sprite events came back with their data (a click is polled before
    // a mouse over).
    clearprobe();
    click(12, 22);
    click(305, 305);
    EXPECT_EQ(traces(), (std::vector<float>{5, 6, 9}));

    // The slot file, field by field.
    const std::vector<uint8_t> slot = readfile("data001.dat");
    slotreader r(slot);
    r.u32();                     // time
    EXPECT_EQ(r.u16(), 1);       // frames after frame 0: main's
    uint16_t modules = r.u16();  // general, main
    ASSERT_EQ(modules, 2);
    for (int m = 0; m < modules; ++m) {
        r.text(r.u8());
        r.u16();
    }
    uint16_t calls = r.u16();
    for (int c = 0; c < calls; ++c) {
        r.u32();
        r.u16();
        r.u32();
    }
    ASSERT_EQ(r.u32(), 4u);  // main's variables
    // Image.
    EXPECT_EQ(r.u16(), 4);   // type number of Image
    EXPECT_EQ(r.u32(), 0u);  // not a reference
    ASSERT_EQ(r.u16(), 5);
    EXPECT_EQ(r.text(5), "a.bmp");
    std::string alpha = base + "al.bmp";
    ASSERT_EQ(r.u16(), alpha.size());
    EXPECT_EQ(r.text(alpha.size()), alpha);
    EXPECT_EQ(r.u32(), 1u);  // fromfile
    EXPECT_EQ(r.i32(), 0);   // share
    EXPECT_EQ(r.i32(), 0);   // colour key
    EXPECT_EQ(r.f32(), 10.0f);
    EXPECT_EQ(r.f32(), 20.0f);
    EXPECT_EQ(r.f32(), 10.0f);  // move target
    EXPECT_EQ(r.f32(), 20.0f);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.f32(), 20.0f);  // alpha
    EXPECT_EQ(r.i32(), 1);      // blend
    EXPECT_EQ(r.f32(), 0.0f);
    EXPECT_EQ(r.f32(), 0.0f);
    std::string fontpath = base + "f.fnt";
    ASSERT_EQ(r.u16(), fontpath.size());
    EXPECT_EQ(r.text(fontpath.size()), fontpath);
    EXPECT_EQ(r.u8(), 1);
    EXPECT_EQ(r.u8(), 2);
    EXPECT_EQ(r.u8(), 3);
    EXPECT_EQ(r.u32(), 0u);  // no animation: the record ends here
    // String: the length and the inverted bytes.
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 3u);
    EXPECT_EQ(r.u8(), 0x9E);
    EXPECT_EQ(r.u8(), 0x9D);
    EXPECT_EQ(r.u8(), 0x9C);
    // Waiter: sleeping 1 tick more, no awaited object, the waiting call.
    EXPECT_EQ(r.u16(), 3);
    EXPECT_EQ(r.u32(), 0u);
    r.f32();
    EXPECT_EQ(r.u16(), 65535);
    r.u16();
    // Clickable: a made image, with its size.
    EXPECT_EQ(r.u16(), 5);
    EXPECT_EQ(r.u32(), 0u);
    ASSERT_EQ(r.u16(), 3);
    EXPECT_EQ(r.text(3), "hot");
    EXPECT_EQ(r.u16(), 0);
    EXPECT_EQ(r.u32(), 0u);  // fromfile 0
    EXPECT_EQ(r.i32(), 0);   // share: never kept
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.i32(), 30);  // width
    EXPECT_EQ(r.i32(), 20);  // height
    r.text(4 * 10);
    EXPECT_EQ(r.u16(), 0);   // no font
    r.text(3);
    EXPECT_EQ(r.u32(), 0u);
    // The stack, the object records, the display list.
    uint16_t stack = r.u16();
    EXPECT_EQ(stack, 0);
    ASSERT_EQ(r.u16(), 2);  // object records: the image, then the Clickable
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.i32(), 3);
    ASSERT_EQ(r.u16(), 2);  // display entries
    for (int d = 0; d < 2; ++d) {
        r.u16();
        r.i32();
        r.i32();
        r.i32();
    }
    // Events: the Clickable's click, the image's click and mouse over, the
    // release entry without data.
    ASSERT_EQ(r.u16(), 4);
    struct ev {
        uint16_t kind;
        uint32_t object;
        uint16_t value;
    };
    for (ev e : {ev{SpriteLeftClick, 1, 9}, ev{SpriteLeftClick, 0, 5}, ev{SpriteMouseOver, 0, 6}}) {
        EXPECT_EQ(r.u16(), e.kind);
        EXPECT_EQ(r.u16(), 1);  // module main
        r.u32();                // handler address
        EXPECT_EQ(r.i32(), e.kind == SpriteMouseOver ? 0 : 1);
        EXPECT_STREQ(r.text(256).c_str(), "zbpBase.Dll");
        EXPECT_EQ(r.u32(), 1u);  // present
        EXPECT_EQ(r.u32(), e.object);
        EXPECT_EQ(r.u16(), e.value);
        EXPECT_EQ(r.u32(), 1u);  // main's frame
        EXPECT_EQ(r.i32(), 0);
        EXPECT_EQ(r.i32(), 0);
    }
    EXPECT_EQ(r.u16(), LeftRelease);
    r.u16();
    r.u32();
    r.i32();
    EXPECT_STREQ(r.text(256).c_str(), "zbpBase.Dll");
    EXPECT_EQ(r.u32(), 0u);  // no data
    EXPECT_EQ(r.in.left(), 0u);
    EXPECT_TRUE(r.in.ok());
}

// An animation saved in the middle of a frame comes back with every record
// and the tick count of the frame shown.
TEST_F(AppTest, AnimationRecordsSurviveASaveAndLoad) {
    bmp("f1.bmp", 8, 8, 0xF80000);
    bmp("f2.bmp", 8, 8, 0x00FC00);
    writetext("a.txt", "anim\n0\nf1.bmp\n1\n1\n2\n5\n6\n1\n20\n30\n-\n0\nf2.bmp\n0\n0\n0\n8\n8\n0\n31\n2\n-\n1\na.txt\n");
    ASSERT_TRUE(startapp(R"(
        decl Image              ; 0
        decl Waiter             ; 1
        invokem mod:0, 3, "a.txt"
        invokem mod:0, 5, 0
        invokem mod:1, 1, 4
        invokef save, 2
        invokef trace, 1
        invokem mod:1, 1, 2
        invokem mod:0, 3, "a.txt"
        invokef load, 2
hold:   invokem mod:1, 1, 0
        jmp hold
)"));
    tick(4);
    Image* before = image(1, 0);
    ASSERT_NE(before->anim, nullptr);
    EXPECT_EQ(before->animcount, 4);
    tick(3);
    Image* i = image(1, 0);
    ASSERT_NE(i->anim, nullptr);
    EXPECT_EQ(i->animcount, 4);
    ASSERT_EQ(i->anim->count(), 3);
    AnimFrame* a = i->anim;
    EXPECT_EQ(a->kind, 0u);
    EXPECT_STREQ(a->name, "f1.bmp");
    EXPECT_EQ(a->colorkey, 1);
    EXPECT_EQ(a->left, 1);
    EXPECT_EQ(a->top, 2);
    EXPECT_EQ(a->right, 5);
    EXPECT_EQ(a->bottom, 6);
    EXPECT_EQ(a->blend, 1);
    EXPECT_EQ(a->alpha, 20);
    EXPECT_EQ(a->duration, 30);
    auto* c = static_cast<AnimFrame*>(a->next->next);
    EXPECT_EQ(c->kind, 1u);
    EXPECT_STREQ(c->name, "a.txt");
    EXPECT_EQ(c->duration, 0);
    EXPECT_EQ(timed(), (std::vector<std::pair<int, float>>{{4, 1}, {7, 1}}));
}
