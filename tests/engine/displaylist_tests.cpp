// The display list and the registered displayable objects, with displayable
// objects of the tests' own that log the slots the engine calls.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/image.h"
#include "engine/process.h"
#include "jz3/sprite.h"

namespace {
std::vector<std::string> calls;

struct Shown : Image {
    std::string id;
    int result = 1;
    explicit Shown(std::string id) : id(std::move(id)) {}
    int render(int param) override {
        calls.push_back("render " + id + " " + std::to_string(param));
        return result;
    }
    int clear() override {
        calls.push_back("clear " + id);
        return 1;
    }
};

class DisplayList : public ::testing::Test {
protected:
    Process p;
    Shown a{"a"}, b{"b"}, c{"c"};
    void SetUp() override { calls.clear(); }
    std::vector<std::string> order() {
        std::vector<std::string> v;
        for (auto* e = p.display; e; e = static_cast<DisplayEntry*>(e->next)) v.push_back(static_cast<Shown*>(e->object)->id);
        return v;
    }
};
}  // namespace

TEST_F(DisplayList, AddingAgainMovesToTheEnd) {
    p.adddisplay(&a, 1, 0);
    p.adddisplay(&b, 1, 0);
    p.adddisplay(&c, 0, 5);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(calls.empty());
    p.adddisplay(&a, 1, 2);
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(calls, std::vector<std::string>{"clear a"});
    EXPECT_EQ(static_cast<DisplayEntry*>(p.display->last())->param, 2);
}

TEST_F(DisplayList, RemovingClearsOnlyListedObjects) {
    p.adddisplay(&a, 1, 0);
    p.removedisplay(&b);  // not listed: no slot is called
    EXPECT_TRUE(calls.empty());
    p.removedisplay(&a);
    EXPECT_EQ(calls, std::vector<std::string>{"clear a"});
    EXPECT_EQ(p.display, nullptr);
}

TEST_F(DisplayList, RenderDrawsVisibleEntriesInOrder) {
    p.adddisplay(&a, 1, 0);
    p.adddisplay(&b, 0, 1);  // hit tests only
    p.adddisplay(&c, 1, 1);
    EXPECT_EQ(p.render(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"render a 0", "render c 1"}));
    EXPECT_EQ(p.rendered, 1);
}

TEST_F(DisplayList, RenderStopsAtTheFirstFailure) {
    p.adddisplay(&a, 1, 0);
    p.adddisplay(&b, 1, 0);
    p.adddisplay(&c, 1, 0);
    b.result = 0;
    EXPECT_EQ(p.render(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"render a 0", "render b 0"}));
    EXPECT_EQ(p.rendered, 0);
}

TEST_F(DisplayList, ObjectRecordsOnePerObject) {
    ObjectRecord* ra = p.addobject(&a);
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra->object, &a);
    EXPECT_EQ(ra->hover, 0);
    EXPECT_EQ(ra->lastx, -1);
    EXPECT_EQ(ra->lasty, -1);
    for (const HandlerSlot& s : ra->slots) {
        EXPECT_EQ(s.module, nullptr);
        EXPECT_EQ(s.address, 0u);
    }
    ObjectRecord* rb = p.addobject(&b);
    EXPECT_EQ(p.addobject(&a), ra);
    EXPECT_EQ(p.objects->count(0), 2);
    EXPECT_EQ(p.findobject(&b), rb);
    EXPECT_EQ(p.findobject(&c), nullptr);
}

TEST_F(DisplayList, RemovingAnObjectTakesItOffEverything) {
    ObjectRecord* ra = p.addobject(&a);
    ObjectRecord* rb = p.addobject(&b);
    p.adddisplay(&a, 1, 0);
    p.adddisplay(&b, 1, 0);
    p.hover = ra;
    p.lasthover = ra;
    p.removeobject(&a);
    EXPECT_EQ(calls, std::vector<std::string>{"clear a"});
    EXPECT_EQ(order(), std::vector<std::string>{"b"});
    EXPECT_EQ(p.findobject(&a), nullptr);
    EXPECT_EQ(p.objects, rb);
    // The hover records never keep a record that is gone.
    EXPECT_EQ(p.hover, nullptr);
    EXPECT_EQ(p.lasthover, nullptr);

    p.hover = rb;
    p.removeobject(&c);  // neither listed nor registered
    EXPECT_EQ(p.hover, rb);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DisplayList, OnlyDisplayableObjectsAreListedOrRecorded) {
    // A Number handed over as if it were displayable, as a damaged slot file
    // could name one: it has none of the slots the render pass calls.
    Number n;
    auto* fake = static_cast<Image*>(static_cast<Object*>(&n));
    EXPECT_EQ(p.isdisplayable(&n), 0);
    EXPECT_EQ(p.isdisplayable(nullptr), 0);
    EXPECT_EQ(p.isdisplayable(&a), 1);
    p.adddisplay(fake, 1, 0);
    EXPECT_EQ(p.display, nullptr);
    EXPECT_EQ(p.addobject(fake), nullptr);
    EXPECT_EQ(p.objects, nullptr);
    EXPECT_EQ(p.render(), 1);
    EXPECT_TRUE(calls.empty());

    // An object is displayable from its construction to its destruction.
    const Object* gone;
    {
        Shown d{"d"};
        gone = &d;
        EXPECT_EQ(p.isdisplayable(&d), 1);
        p.adddisplay(&d, 1, 0);
        EXPECT_EQ(order(), std::vector<std::string>{"d"});
        p.removedisplay(&d);
    }
    EXPECT_EQ(p.isdisplayable(gone), 0);
    EXPECT_EQ(p.isdisplayable(&a), 1);
}

TEST_F(DisplayList, OldStyleHandlerSlots) {
    auto* m = new ModuleRecord;
    jz3listappend(p.modules, m);
    jz3listappend(p.callstack, new CallFrame(m, 0, 0));
    p.pushframe();
    VariableFrame* current = p.pushframe();
    EXPECT_EQ(p.sethandler(&a, 0, 40, 3), 1);  // no record yet: nothing to set
    ObjectRecord* r = p.addobject(&a);
    for (int slot : {4, -1, 100}) EXPECT_EQ(p.sethandler(&a, slot, 40, 3), 0);
    EXPECT_EQ(p.sethandler(&a, slotmouseleave, 40, 3), 1);
    const HandlerSlot& s = r->slots[slotmouseleave];
    EXPECT_EQ(s.module, m);
    EXPECT_EQ(s.address, 40u);
    EXPECT_EQ(s.value, 3);
    EXPECT_EQ(s.frame, current);
    EXPECT_EQ(r->slots[slotleftclick].module, nullptr);
}

namespace {
// A sprite that tells when it is deleted.
struct TestSprite : jz3Sprite {
    bool* gone;
    explicit TestSprite(bool* gone) : gone(gone) {}
    ~TestSprite() override { *gone = true; }
};
}  // namespace

TEST_F(DisplayList, ListingAnObjectRedrawsItsSpriteWhole) {
    bool gone = false;
    a.sprite = new TestSprite(&gone);
    a.sprite->fredraw = 0;
    p.adddisplay(&a, 1, 0);
    EXPECT_EQ(a.sprite->fredraw, 1);
    p.adddisplay(&b, 1, 0);  // no sprite: nothing to mark
    p.removeobject(&a);
    EXPECT_TRUE(gone);
}

TEST_F(DisplayList, RemovingAnObjectDeletesItsSprite) {
    // With a record, and without one (a restored object whose record was not
    // rebuilt): the sprite never outlives the object.
    for (bool registered : {true, false}) {
        SCOPED_TRACE(registered);
        bool gone = false;
        Shown d{"d"};
        d.sprite = new TestSprite(&gone);
        if (registered) p.addobject(&d);
        p.adddisplay(&d, 1, 0);
        p.removeobject(&d);
        EXPECT_TRUE(gone);
        EXPECT_EQ(d.sprite, nullptr);
        EXPECT_EQ(p.display, nullptr);
        EXPECT_EQ(p.objects, nullptr);
    }
}
