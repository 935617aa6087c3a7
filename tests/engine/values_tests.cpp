// Script values: the Object base, references, Number and the float-to-integer
// conversion.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <limits>
#include <vector>
#include "engine/convert.h"
#include "engine/object.h"
#include "platform/files.h"

TEST(Values, FreshObjectAndNumber) {
    Object o;
    EXPECT_STREQ(o.typename_, "Object");
    EXPECT_EQ(o.busy, 0);
    EXPECT_EQ(o.isref, 0);
    EXPECT_EQ(o.referent, nullptr);
    Number n;
    EXPECT_STREQ(n.typename_, "Number");
    EXPECT_EQ(n.value, 0.0f);
}

TEST(Values, BaseSlotsDoNothing) {
    Object o, other;
    EXPECT_EQ(o.callmethod(0), 0);
    EXPECT_EQ(o.setvalue("x"), 1);
    EXPECT_EQ(o.assign(&other), 0);
    uint8_t buf[8] = {};
    EXPECT_EQ(o.loadstate(buf, buf + 8), nullptr);
    Number n;
    EXPECT_EQ(n.callmethod(0), 0);
}

TEST(Values, ResolveFollowsTheWholeChain) {
    Object a, b, c;
    EXPECT_EQ(a.resolve(), &a);  // unbound
    a.isref = b.isref = 1;
    // a is bound before b has a referent, yet a.resolve() below reaches c: the chain is walked on
    // each call and not stored at binding time.
    ASSERT_TRUE(a.bind(&b));
    ASSERT_TRUE(b.bind(&c));
    EXPECT_EQ(a.resolve(), &c);
    EXPECT_EQ(b.resolve(), &c);
    EXPECT_EQ(a.referent, &b);  // bound to b itself, not to its end
}

TEST(Values, BindingThatWouldMakeACycleIsRefused) {
    // Each case binds objects 0..n-1 in a chain, then tries to bind the last
    // one back to `back`; every such binding would close a cycle.
    struct Case {
        int length;
        int back;
    };
    // {1, 0} binds an object to itself. {3, 1} has 0 to 1 to 2 and then tries 2 to 1, a cycle that
    // leaves out object 0.
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{3, 1}, Case{3, 2}}) {
        SCOPED_TRACE(testing::Message() << c.length << " back to " << c.back);
        // Sized once and never grown, because the objects point at each other and a move would
        // break the chain.
        std::vector<Object> objs(c.length);
        for (auto& o : objs) o.isref = 1;
        for (int i = 0; i + 1 < c.length; ++i) ASSERT_TRUE(objs[i].bind(&objs[i + 1]));
        Object& last = objs[c.length - 1];
        EXPECT_EQ(last.bind(&objs[c.back]), 0);
        EXPECT_EQ(last.referent, nullptr);
        // The refusal leaves the existing chain whole: it still ends at the last object.
        EXPECT_EQ(objs[0].resolve(), &last);
    }
}

TEST(Values, NumberValueSlots) {
    Number n, m;
    float raw = -2.25f;
    EXPECT_EQ(n.setvalue(&raw), 1);
    EXPECT_EQ(n.value, -2.25f);
    EXPECT_EQ(m.assign(&n), 1);
    EXPECT_EQ(m.value, -2.25f);
    // Only a Number has a value to copy from.
    Object other;
    EXPECT_EQ(m.assign(&other), 0);
    EXPECT_EQ(m.value, -2.25f);
}

TEST(Values, NumberStateIsFourLittleEndianBytes) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("enginevalues." + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "number.bin").string();
    Number n;
    n.value = 1.5f;  // 0x3FC00000
    plat::file* f = plat::openfile(path, "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(n.savestate(f), 1);
    EXPECT_EQ(plat::closefile(f), 1);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(plat::readall(path, bytes), 1);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x00, 0xC0, 0x3F}));

    Number back;
    // The return value is the position after the bytes read, so a caller can go on with the next
    // record from there.
    EXPECT_EQ(back.loadstate(bytes.data(), bytes.data() + 4), bytes.data() + 4);
    EXPECT_EQ(back.value, 1.5f);
    // A short record is refused and changes nothing.
    Number shortrec;
    shortrec.value = 7.0f;
    EXPECT_EQ(shortrec.loadstate(bytes.data(), bytes.data() + 3), nullptr);
    EXPECT_EQ(shortrec.value, 7.0f);
    fs::remove_all(dir);
}

TEST(Values, FloatToIntegerTruncatesAndSaturates) {
    struct Case {
        double in;
        int32_t out;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // -0.5 gives 0 and not -1, so the cut is toward zero. 3e9 is above the largest int32_t and
    // stops at 2147483647. The minimum is written as -2147483647 - 1 because 2147483648 does not
    // fit an int. NaN has no nearest integer and gives 0.
    for (const Case& c : {Case{2.9, 2}, Case{-0.5, 0}, Case{-2.9, -2}, Case{0.0, 0}, Case{-0.0, 0},
                          Case{2147483647.0, 2147483647}, Case{3e9, 2147483647}, Case{-3e9, -2147483647 - 1},
                          Case{inf, 2147483647}, Case{-inf, -2147483647 - 1},
                          Case{std::nan(""), 0}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ftoi(c.in), c.out);
    }
    // Negative input stops at 0 and does not wrap round to a large unsigned number.
    EXPECT_EQ(ftou(-1.0), 0u);
    EXPECT_EQ(ftou(7.9), 7u);
    EXPECT_EQ(ftou(1e12), 0xFFFFFFFFu);
    EXPECT_EQ(ftou(std::nan("")), 0u);
}
