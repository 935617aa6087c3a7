// The base plug-in loaded through the engine's real plug-in scan: its
// registries, its exports and object creation by type name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apptest.h"
#include "common/scriptstring.h"
#include "engine/bytes.h"
#include "engine/events.h"
#include "engine/image.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "pluginfolder.h"

namespace {

// Each test starts from a freshly bound plug-in, then either walks the engine's merged lists node
// by node or looks an export up in the plug-in's module and calls it. Lists are compared whole and
// in order, so an extra, missing or moved entry fails. The state tests turn objects or hand-made
// fields into bytes and read them back between a start and an end pointer. What the factory
// returns belongs to the test, which deletes it.
class PluginTest : public PluginFolderTest {
protected:
    void SetUp() override {
        bind({{TQ_BASE_PLUGIN, "zbpBase.Dll"}});
        // A fatal failure in SetUp keeps the test body from running, so tests can use
        // pluginlist->module without a check of their own.
        ASSERT_NE(pluginlist, nullptr);
    }
    // The cast is unchecked: F has to match the export's real signature, since a wrong one still
    // compiles and goes wrong only at the call.
    template <class F>
    F exported(const char* name) {
        return reinterpret_cast<F>(plat::getprocaddress(pluginlist->module, name));
    }
    // T must be the list's real node type, because next is cast back to it at every step, and it
    // needs a name member. Type entries carry typename_ instead, so they are walked by hand.
    template <class T>
    static std::vector<std::string> names(T* head) {
        std::vector<std::string> out;
        for (T* n = head; n; n = static_cast<T*>(n->next)) out.push_back(n->name);
        return out;
    }
};

// A null head gives an empty vector, which is what the Number and String rows of MethodLists
// expect.
std::vector<std::string> methodnames(MethodDescriptor* m) {
    std::vector<std::string> out;
    for (; m; m = static_cast<MethodDescriptor*>(m->next)) out.push_back(m->name);
    return out;
}

// The match is exact and case-sensitive. An unknown name gives null, so callers assert on the
// result before they touch its methods.
ObjectTypeEntry* findtype(const char* name) {
    for (ObjectTypeEntry* t = mergedtypes; t; t = static_cast<ObjectTypeEntry*>(t->next))
        if (std::strcmp(t->typename_, name) == 0) return t;
    return nullptr;
}

}  // namespace

TEST_F(PluginTest, TypesAndFunctionsAreRegisteredInOrder) {
    std::vector<std::string> types;
    for (ObjectTypeEntry* t = mergedtypes; t; t = static_cast<ObjectTypeEntry*>(t->next)) {
        types.push_back(t->typename_);
        EXPECT_EQ(t->module, pluginlist->module);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"Number", "String", "Module", "Waiter", "Image", "Clickable", "Edit",
                                               "Display"}));
    // These are the names scripts use, and some differ from the export names: rand, strcmp and
    // exit here are random, strcompare and exitscript in ExportsByName.
    EXPECT_EQ(names(mergedfunctions),
              (std::vector<std::string>{"setevent", "save", "getsavedate", "load", "initdata", "lockspriteevent",
                                        "setdisplaymode", "getdisplaymode", "checkwindowmode", "rand", "strcmp",
                                        "tostring", "getkeystate", "exit", "flip"}));
    for (FunctionDescriptor* f = mergedfunctions; f; f = static_cast<FunctionDescriptor*>(f->next)) {
        EXPECT_NE(f->handler, nullptr) << f->name;
        // A function without parameters has a null list and passes this loop untouched.
        for (ParamTypeNode* n = f->params; n; n = static_cast<ParamTypeNode*>(n->next))
            EXPECT_EQ(n->byref, 0) << f->name;
    }
}

TEST_F(PluginTest, MethodLists) {
    struct row {
        const char* type;
        std::vector<std::string> methods;
    };
    // The position of a name in its row is its method index, counted from 0: in Image, loadanim is
    // 3, copy is 19 and savebmp is 20. A name inserted in the middle shifts every index after it.
    const row rows[] = {
        {"Number", {}},
        {"String", {}},
        {"Module", {"loadmodule", "exitmodule"}},
        {"Waiter", {"cancel", "sleep", "waitobject"}},
        {"Image", {"create", "load", "loadalpha", "loadanim", "setposition", "render", "clear", "textout", "setfont",
                   "settextcolor", "setblend", "fill", "fade", "move", "onLclick", "onRclick", "onmouseover",
                   "onmouseleave", "screenshot", "copy", "savebmp"}},
        {"Clickable", {"create", "load", "setposition", "render", "clear", "textout", "settextcolor", "setblend",
                       "onLclick", "onRclick", "onmouseover", "onmouseleave"}},
        {"Edit", {"create", "load", "setposition", "render", "clear", "settextcolor", "setblend", "fill", "onLclick",
                  "onRclick", "onmouseover", "onmouseleave", "gettext"}},
        {"Display", {"shake"}},
    };
    for (const row& r : rows) {
        ObjectTypeEntry* t = findtype(r.type);
        ASSERT_NE(t, nullptr) << r.type;
        EXPECT_EQ(methodnames(t->methods), r.methods) << r.type;
        int i = 0;
        for (auto* m = t->methods; m; m = static_cast<MethodDescriptor*>(m->next), ++i) EXPECT_EQ(m->index, i);
    }
    // Only the source of Image's copy is taken by reference.
    ObjectTypeEntry* image = findtype("Image");
    // nth counts from 0, so this number has to follow copy if the Image row above changes.
    auto* copy = static_cast<MethodDescriptor*>(image->methods->nth(19));
    ASSERT_NE(copy->params, nullptr);
    EXPECT_STREQ(copy->params->typename_, "Image");
    EXPECT_EQ(copy->params->byref, 1);
}

TEST_F(PluginTest, CreateObjectByExactTypeName) {
    auto create = exported<createobjectproc>("createobject");
    ASSERT_NE(create, nullptr);
    for (const char* name : {"Number", "String", "Module", "Waiter", "Image", "Clickable", "Edit", "Display"}) {
        Object* o = create(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_STREQ(o->typename_, name);
        EXPECT_EQ(o->busy, 0);
        EXPECT_EQ(o->isref, 0);
        delete o;
    }
    // Wrong case, a trailing space and an empty name are all refused, so the factory compares the
    // whole string.
    for (const char* name : {"number", "Image ", "", "Object", "Sprite"}) EXPECT_EQ(create(name), nullptr) << name;

    // A new Image: opaque, everything else zero or null.
    auto* i = static_cast<Image*>(create("Image"));
    EXPECT_EQ(i->alpha, 31.0f);
    EXPECT_EQ(i->sprite, nullptr);
    EXPECT_EQ(i->filename, nullptr);
    EXPECT_EQ(i->anim, nullptr);
    EXPECT_EQ(i->blend, 0);
    EXPECT_EQ(i->hover, 0u);
    // No sprite yet: no object record, nothing drawn.
    EXPECT_EQ(i->render(0), 1);
    delete i;
    EXPECT_EQ(p.objects, nullptr);
}

TEST_F(PluginTest, ExportsByName) {
    for (const char* name : {"getfunclist", "getobjectlist", "createobject", "setstuck", "setprocess", "checkevent",
                             "saveeventdata", "loadeventdata", "deleteeventdata", "setevent", "save", "getsavedate",
                             "load", "initdata", "lockspriteevent", "setdisplaymode", "getdisplaymode",
                             "checkwindowmode", "random", "strcompare", "tostring", "getkeystate", "exitscript", "flip"})
        EXPECT_NE(plat::getprocaddress(pluginlist->module, name), nullptr) << name;
}

TEST_F(PluginTest, ValuesAndRecordsThroughTheirSlots) {
    auto create = exported<createobjectproc>("createobject");
    // A String holding abc is saved as its length and the inverted bytes,
    // and a String that never had a value as length 0.
    Object* s = create("String");
    ASSERT_EQ(s->setvalue("abc"), 1);
    const std::string path = "rec.bin";
    {
        // The inner block ends the file pointer's life before readall opens the same path, so the
        // record is completely written by then.
        plat::fileptr f = plat::openfileptr(path, "wb");
        Object* empty = create("String");
        ASSERT_EQ(s->savestate(f.get()), 1);
        ASSERT_EQ(empty->savestate(f.get()), 1);
        delete empty;
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::readall(path, bytes));
    // The length 3 takes four bytes, low byte first. Then each character has its bits flipped: 'a'
    // is 0x61 and becomes 0x9E. The last four zeros are the empty String's length, with no text
    // after it.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 0, 0, 0, 0x9E, 0x9D, 0x9C, 0, 0, 0, 0}));
    Object* back = create("String");
    const uint8_t* end = bytes.data() + bytes.size();
    // loadstate returns the position just past its record, here 4 + 3 = 7 bytes on, so the next
    // call can start there. The end pointer is its only limit: with 5 bytes, the length promises
    // three characters and one is there.
    const uint8_t* at = back->loadstate(bytes.data(), end);
    ASSERT_EQ(at, bytes.data() + 7);
    EXPECT_STREQ(static_cast<String*>(back)->text, "abc");
    at = back->loadstate(at, end);
    EXPECT_EQ(at, end);
    // Loading a length of 0 replaces the earlier abc with an empty string, not with a null
    // pointer.
    EXPECT_STREQ(static_cast<String*>(back)->text, "");
    // A short record is refused.
    EXPECT_EQ(back->loadstate(bytes.data(), bytes.data() + 5), nullptr);
    // String assignment copies the other String's text; other types are refused.
    EXPECT_EQ(back->assign(s), 1);
    EXPECT_STREQ(static_cast<String*>(back)->text, "abc");
    Object* n = create("Number");
    EXPECT_EQ(back->assign(n), 0);
    // No methods: every call returns 0.
    EXPECT_EQ(s->callmethod(0), 0);
    // An Image that was never created or loaded is the two bytes 00 00, and
    // cannot be assigned; a method index past its list returns 0.
    Object* i = create("Image");
    {
        // Opening with "wb" empties the file, so the two bytes read below are the Image's alone.
        plat::fileptr f = plat::openfileptr(path, "wb");
        ASSERT_EQ(i->savestate(f.get()), 1);
    }
    ASSERT_TRUE(plat::readall(path, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0}));
    Object* other = create("Image");
    EXPECT_EQ(i->assign(other), 0);
    delete other;
    // Image has 21 methods, 0 to 20, so 21 is the first index past the end.
    EXPECT_EQ(i->callmethod(21), 0);
    EXPECT_EQ(i->callmethod(-1), 0);
    delete s;
    delete back;
    delete n;
    delete i;
}

// The generator of rand and of the screen shake: state := state * 214013 +
// 2531011, result (state >> 16) & 32767, from state 1 at every load.
TEST_F(PluginTest, RandomSequenceStartsAfreshAtEveryLoad) {
    auto expected = [] {
        std::vector<float> out;
        uint32_t s = 1;
        for (int i = 0; i < 5; ++i) {
            // Unsigned arithmetic wraps at 32 bits, as the formula needs. From state 1 the first
            // step gives 2745024, and shifted right by 16 that is 41.
            s = s * 214013u + 2531011u;
            // The divisor is slightly above the largest result, 32767, so the quotient stays below
            // 1. The floats are compared for equality, so the division has to be done in double
            // and narrowed afterwards, as here.
            out.push_back(static_cast<float>(((s >> 16) & 32767) / 32767.1));
        }
        return out;
    };
    for (int load = 0; load < 2; ++load) {
        // The export is looked up again on each pass, because bindplugins at the end of the loop
        // loads the module anew.
        auto rnd = exported<FunctionHandler>("random");
        ASSERT_NE(rnd, nullptr);
        std::vector<float> got;
        for (int i = 0; i < 5; ++i) {
            auto* count = new Number;
            push(count, stacknumber);
            ASSERT_EQ(rnd(), 1);
            Number out;
            ASSERT_EQ(pop(&out), 1);
            got.push_back(out.value);
            EXPECT_LT(out.value, 1.0f);
        }
        EXPECT_EQ(got, expected());
        bindplugins(&p, "apps\\t\\");  // a new app start loads the plug-in anew
    }
}

// Sprite-event records read back from a slot file's image.
TEST_F(PluginTest, SpriteEventRecordsReadBack) {
    auto load = exported<int32_t (*)(const uint8_t*, const uint8_t*, EventEntry*)>("loadeventdata");
    ASSERT_NE(load, nullptr);
    auto create = exported<createobjectproc>("createobject");
    auto* object = static_cast<Image*>(create("Image"));
    // A record names its object by position in p.objects. This is the only entry, so index 0 finds
    // it and index 5 finds nothing.
    jz3listappend(p.objects, new ObjectRecord(object));
    // Frames are also stored by index. The first one is pushed only so that index 1 means f1.
    VariableFrame* f0 = p.pushframe();
    VariableFrame* f1 = p.pushframe();
    (void)f0;
    // A record that is present takes 4 + 4 + 2 + 4 + 4 + 4 = 22 bytes. An absent one is just its
    // 4-byte flag.
    auto record = [](uint32_t present, uint32_t objectindex, uint16_t value, uint32_t frame, int32_t x, int32_t y) {
        std::string r;
        putu32(r, present);
        if (present) {
            putu32(r, objectindex);
            putu16(r, value);
            putu32(r, frame);
            puti32(r, x);
            puti32(r, y);
        }
        return std::vector<uint8_t>(r.begin(), r.end());
    };
    auto run = [&](const std::vector<uint8_t>& bytes, int kind, EventEntry& e) {
        // The kind is set before the call because the loader reads it from the entry: the same
        // bytes give 22 for a sprite click and 0 for LeftPress.
        e.kind = uint16_t(kind);
        return load(bytes.data(), bytes.data() + bytes.size(), &e);
    };
    {
        EventEntry e;
        std::vector<uint8_t> b = record(1, 0, 7, 1, -3, 4);
        EXPECT_EQ(run(b, SpriteMouseOver, e), 22);
        auto* d = static_cast<SpriteEventData*>(e.data);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->object, object);
        EXPECT_EQ(d->value, 7);
        EXPECT_EQ(d->frame, f1);
        EXPECT_EQ(d->x, -3);
        EXPECT_EQ(d->y, 4);
        // The event data is released with free, not delete, and the pointer is cleared so that the
        // entry does not keep a dangling one.
        std::free(e.data);
        e.data = nullptr;
    }
    struct row {
        std::vector<uint8_t> bytes;
        int kind;
        int32_t used;
        bool data;
    };
    // A missing object still uses up all 22 bytes, which keeps a following record aligned, while a
    // missing frame only leaves frame null. The -1 rows end too early: one has 2 of the 18 bytes
    // due after its flag, the other only half a flag.
    const row rows[] = {
        {record(0, 0, 0, 0, 0, 0), SpriteLeftClick, 4, false},
        {record(1, 0, 1, 9, 0, 0), SpriteLeftClick, 22, true},    // frame past the end: none
        {record(1, 5, 1, 0, 0, 0), SpriteLeftClick, 22, false},   // no such object: no data
        {record(1, 0, 1, 0, 0, 0), LeftPress, 0, false},           // kinds 0-7 have no record
        {std::vector<uint8_t>{1, 0, 0, 0, 0, 0}, SpriteRightClick, -1, false},  // cut short
        {std::vector<uint8_t>{0, 0}, LeftRelease, -1, false},
    };
    for (const row& r : rows) {
        EventEntry e;
        EXPECT_EQ(run(r.bytes, r.kind, e), r.used);
        EXPECT_EQ(e.data != nullptr, r.data);
        if (e.data) {
            // This holds because the one row that yields data names frame 9, which does not exist.
            // A new row with a valid frame would need its own expectation.
            EXPECT_EQ(static_cast<SpriteEventData*>(e.data)->frame, nullptr);
        }
        std::free(e.data);
        e.data = nullptr;
    }
    // The list's records and the Image are released separately: freeing the list leaves the object
    // for the test to delete.
    freelist(p.objects);
    delete object;
}
