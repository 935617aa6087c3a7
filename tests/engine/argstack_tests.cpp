// The argument stack: push, pop with its type and reference checks, the
// argument-count check, and clearing.
#include <gtest/gtest.h>
#include <string>
#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/process.h"
#include "platform/msgbox.h"

namespace {
// The messages are compared in full, so the line breaks, including the last one, are part of what
// is expected.
const char* const typemsg =
    "オブジェクトの型が違うのにpopしようとしました\n関数に渡す引数の型が合ってるか確認してください\n";
const char* const constmsg = "参照体に定数をpopしようとしました\n参照体の引数に定数を渡してないか確認してください\n";
const char* const cyclemsg = "参照体を自分自身にpopしようとしました\n参照体の引数を確認してください\n";

// Objects that tell when they are deleted.
struct TrackedNumber : Number {
    // Points to a flag of the test, which has to outlive the object because the destructor writes
    // through it.
    bool* gone;
    TrackedNumber(float v, bool* gone) : gone(gone) { value = v; }
    ~TrackedNumber() override { *gone = true; }
};
struct TestString : Object {
    bool* gone = nullptr;
    // The type name makes this a String to the type check, so that popping it into a Number fails.
    TestString() { typename_ = "String"; }
    ~TestString() override {
        if (gone) *gone = true;
    }
};

class ArgStack : public ::testing::Test {
protected:
    // push and pop take no process and work on the current one. The tests use them without calling
    // setprocess first, so constructing this member has to make it current.
    Process process;
    void SetUp() override { plat::clearmessageboxes(); }
    // stuck points to the head of the node list, and that head is null while the stack is empty,
    // so it is checked before the list is used.
    int depth() { return *process.stuck ? (*process.stuck)->count(0) : 0; }
    StackNode* top() { return *process.stuck ? static_cast<StackNode*>((*process.stuck)->last()) : nullptr; }
    void expectmessage(const char* text) {
        auto boxes = plat::messageboxes();
        // Exactly one box is demanded, so a test that checks several failures has to clear the
        // boxes in between. On failure this leaves only the helper, not the test.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, "ソラン言語");
    }
};
}  // namespace

TEST_F(ArgStack, PushAppendsAndPopTakesTheLastNode) {
    Number a, b;
    a.value = 1;
    b.value = 2;
    // stackvariable leaves the object with its owner; the other kinds would have pop delete these
    // local variables.
    EXPECT_EQ(push(&a, stackvariable), 1);
    EXPECT_EQ(push(&b, stackvariable), 1);
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(top()->object, &b);
    Number t;
    EXPECT_EQ(pop(&t), 1);
    EXPECT_EQ(t.value, 2.0f);
    EXPECT_EQ(pop(&t), 1);
    EXPECT_EQ(t.value, 1.0f);
    EXPECT_EQ(*process.stuck, nullptr);
}

TEST_F(ArgStack, PopFromAnEmptyStackKeepsTheTarget) {
    Number t;
    t.value = 5;
    // An empty stack counts as success and shows no message, so the result of pop does not reveal
    // a missing argument.
    EXPECT_EQ(pop(&t), 1);
    EXPECT_EQ(t.value, 5.0f);
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_F(ArgStack, TemporaryIsCopiedAndDeletedVariableStaysAlive) {
    struct Case {
        int32_t kind;
        bool deleted;
    };
    // The kind given to push decides whether pop deletes the object, not the object's own type: a
    // Number pushed as stackstring is copied and deleted as well.
    for (const Case& c : {Case{stacknumber, true}, Case{stackstring, true}, Case{stackvariable, false}}) {
        SCOPED_TRACE(c.kind);
        bool gone = false;
        auto* s = new TrackedNumber(3.5f, &gone);
        push(s, c.kind);
        Number t;
        EXPECT_EQ(pop(&t), 1);
        EXPECT_EQ(t.value, 3.5f);
        EXPECT_EQ(gone, c.deleted);
        EXPECT_EQ(depth(), 0);
        if (!c.deleted) {
            EXPECT_EQ(s->value, 3.5f);
            delete s;
        }
    }
}

TEST_F(ArgStack, TypeMismatchFailsWithTheStackUnchanged) {
    auto* s = new TestString;
    push(s, stackstring);
    Number t;
    t.value = 9;
    EXPECT_EQ(pop(&t), 0);
    expectmessage(typemsg);
    // A refused pop leaves the node and its object in place, so the value can still be popped or
    // cleared.
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(top()->object, s);
    EXPECT_EQ(t.value, 9.0f);
}

TEST_F(ArgStack, ObjectTargetTakesAnyTypeAndDropsTheValue) {
    bool gone = false;
    auto* s = new TestString;
    s->gone = &gone;
    push(s, stackstring);
    Object sink;
    EXPECT_EQ(pop(&sink), 1);
    EXPECT_TRUE(gone);
    EXPECT_EQ(depth(), 0);
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_F(ArgStack, ConstantIntoAnUnboundReferenceFails) {
    push(new Number, stacknumber);
    Number ref;
    // A reference with no referent is unbound, and pop would have to bind it. A temporary is
    // deleted when popped, so there is nothing lasting to bind to.
    ref.isref = 1;
    EXPECT_EQ(pop(&ref), 0);
    expectmessage(constmsg);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(ref.referent, nullptr);
}

TEST_F(ArgStack, VariableBindsAnUnboundReferenceToItself) {
    // The variable pushed is itself a bound reference: the target is bound to
    // that variable, not to what it denotes.
    Number end, var;
    end.value = 4;
    var.isref = 1;
    ASSERT_TRUE(var.bind(&end));
    push(&var, stackvariable);
    Number ref;
    ref.isref = 1;
    EXPECT_EQ(pop(&ref), 1);
    // pop binds to the pushed variable alone, while resolve() follows the whole chain: ref to var
    // to end.
    EXPECT_EQ(ref.referent, &var);
    EXPECT_EQ(ref.resolve(), &end);
    EXPECT_EQ(depth(), 0);
}

TEST_F(ArgStack, BoundReferencesAreFollowedOnBothSides) {
    Number dest, mid;
    mid.isref = 1;
    ASSERT_TRUE(mid.bind(&dest));
    Number target;
    target.isref = 1;
    ASSERT_TRUE(target.bind(&mid));

    Number value, srcref;
    value.value = 6.5f;
    srcref.isref = 1;
    ASSERT_TRUE(srcref.bind(&value));
    push(&srcref, stackvariable);
    // Both chains are followed to their ends: srcref gives 6.5 from value, and target passes it
    // through mid to dest. mid keeps its own 0, and target stays bound to mid.
    EXPECT_EQ(pop(&target), 1);
    EXPECT_EQ(dest.value, 6.5f);
    EXPECT_EQ(mid.value, 0.0f);
    EXPECT_EQ(target.referent, &mid);

    // A temporary through a bound reference: assigned, then deleted.
    bool gone = false;
    push(new TrackedNumber(1.25f, &gone), stacknumber);
    EXPECT_EQ(pop(&target), 1);
    EXPECT_EQ(dest.value, 1.25f);
    EXPECT_TRUE(gone);
}

TEST_F(ArgStack, BindingAReferenceToItselfIsRefused) {
    struct Case {
        const char* name;
        bool throughanother;  // the pushed variable is bound to the target
    };
    for (const Case& c : {Case{"itself", false}, Case{"through another reference", true}}) {
        SCOPED_TRACE(c.name);
        plat::clearmessageboxes();
        Number target, other;
        target.isref = 1;
        other.isref = 1;
        Object* pushed = &target;
        // In the second case other already refers to target, so binding target to other would
        // close a loop that resolve() could not get out of.
        if (c.throughanother) {
            ASSERT_TRUE(other.bind(&target));
            pushed = &other;
        }
        push(pushed, stackvariable);
        EXPECT_EQ(pop(&target), 0);
        expectmessage(cyclemsg);
        EXPECT_EQ(target.referent, nullptr);
        EXPECT_EQ(depth(), 1);
        // The refused pop left its node behind, and that node points to a local object of this
        // pass. It has to go before the object does, and before the next pass expects a depth of
        // 1.
        process.clearstack();
    }
}

TEST_F(ArgStack, PushWithoutAProcessFails) {
    Number n;
    setprocess(nullptr);
    EXPECT_EQ(push(&n, stackvariable), 0);
    // The process is made current again before the depth check; the failed push must have left its
    // stack empty.
    setprocess(&process);
    EXPECT_EQ(depth(), 0);
}

TEST_F(ArgStack, CountCheck) {
    struct Case {
        int actual, expected;
        const char *type, *method;
        int result;
        std::string text;
    };
    // Must outlive the table, which keeps only the pointer from c_str(). The nine Japanese
    // characters and the bracket take 19 bytes in CP932, so 255 - 19 = 236 letters fit before the
    // terminator, and the rest, with the method name, is cut off.
    const std::string longtype(300, 'a');
    for (const Case& c : {Case{2, 2, "Image", "setposition", 1, ""},
                          Case{3, 2, "Image", "setposition", 0, "引数の数が違います(Image.setposition)"},
                          Case{0, 1, "Waiter", "sleep", 0, "引数の数が違います(Waiter.sleep)"},
                          // The message is bounded to its 256-byte buffer.
                          Case{1, 0, longtype.c_str(), "m", 0, "引数の数が違います(" + std::string(255 - 19, 'a')}}) {
        SCOPED_TRACE(c.method);
        plat::clearmessageboxes();
        EXPECT_EQ(checkargcount(c.actual, c.expected, c.type, c.method), c.result);
        auto boxes = plat::messageboxes();
        if (c.result) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.text);
            // The caption here is the method name, unlike the fixed caption of the messages from
            // pop.
            EXPECT_EQ(boxes[0].caption, c.method);
        }
    }
}

TEST_F(ArgStack, CountsAreTruncatedTowardZero) {
    // The handler's side of the calling convention: the count float becomes
    // an integer before it is compared.
    struct Case {
        float count;
        int expected;
    };
    for (const Case& c : {Case{2.9f, 2}, Case{-0.5f, 0}, Case{2.0f, 2}}) {
        SCOPED_TRACE(c.count);
        // Allocated with new because stacknumber makes pop delete it.
        auto* n = new Number;
        n->value = c.count;
        push(n, stacknumber);
        Number got;
        ASSERT_EQ(pop(&got), 1);
        // The expected count is the truncated one: 2.9 has to pass as 2 and -0.5 as 0, where
        // rounding down would give -1.
        EXPECT_EQ(checkargcount(ftoi(got.value), c.expected, "T", "m"), 1);
    }
}

TEST_F(ArgStack, ClearingDeletesTemporariesButNotVariables) {
    bool tempgone = false, strgone = false, vargone = false;
    auto* var = new TrackedNumber(1, &vargone);
    auto* str = new TestString;
    str->gone = &strgone;
    push(new TrackedNumber(1, &tempgone), stacknumber);
    push(str, stackstring);
    push(var, stackvariable);
    // Follows the same ownership as pop: temporaries are deleted with their nodes, while a
    // variable only loses its node and stays with the test, which deletes it at the end.
    process.clearstack();
    EXPECT_TRUE(tempgone);
    EXPECT_TRUE(strgone);
    EXPECT_FALSE(vargone);
    EXPECT_EQ(*process.stuck, nullptr);
    delete var;
}
