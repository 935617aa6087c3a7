// The intrusive list every engine record lives in.
#include <gtest/gtest.h>
#include <vector>
#include "jz3/listnode.h"

namespace {
// Ids of the nodes in the order their destructors ran. The tests share this log, so the fixture
// empties it before each one.
std::vector<int> deleted;

struct Node : jz3ListNode {
    int id;
    explicit Node(int id) : id(id) {}
    ~Node() override { deleted.push_back(id); }
};

// Builds a chain 1..n and returns its head.
Node* chain(int n) {
    Node* head = nullptr;
    // The helper takes head itself, so the first node becomes the head while head is still null;
    // later nodes go behind it.
    for (int i = 1; i <= n; ++i) jz3listappend(head, new Node(i));
    return head;
}

std::vector<int> ids(jz3ListNode* head) {
    std::vector<int> v;
    for (auto* p = head; p; p = p->next) v.push_back(static_cast<Node*>(p)->id);
    return v;
}

class ListNode : public ::testing::Test {
protected:
    void SetUp() override { deleted.clear(); }
};
}  // namespace

TEST_F(ListNode, AppendLinksBehindTheLastNode) {
    Node* head = chain(3);
    EXPECT_EQ(ids(head), (std::vector<int>{1, 2, 3}));
    head->append(new Node(4));
    EXPECT_EQ(ids(head), (std::vector<int>{1, 2, 3, 4}));
    head->deleteall();
}

TEST_F(ListNode, RemoveDeletesTheNodeAndReturnsTheChainWithoutIt) {
    struct Case {
        int remove;  // id to remove, 0: a node not in the chain
        std::vector<int> rest;
    };
    for (const Case& c : {Case{1, {2, 3}}, Case{2, {1, 3}}, Case{3, {1, 2}}, Case{0, {1, 2, 3}}}) {
        SCOPED_TRACE(c.remove);
        deleted.clear();
        Node* head = chain(3);
        // Lives on the stack and is never linked, so remove must leave it alone: deleting it would
        // be undefined. Its own destructor logs 0 only when the iteration ends, after the checks,
        // and the next iteration clears that entry.
        Node outside(0);
        // Positions start at 0 and ids at 1, so id 2 is found at nth(1).
        jz3ListNode* victim = c.remove ? head->nth(c.remove - 1) : &outside;
        jz3ListNode* rest = head->remove(victim);
        EXPECT_EQ(ids(rest), c.rest);
        EXPECT_EQ(deleted, c.remove ? std::vector<int>{c.remove} : std::vector<int>{});
        deleted.clear();
        if (rest) rest->deleteall();
    }
}

TEST_F(ListNode, DeleteAllDeletesTheLaterNodesFirst) {
    chain(4)->deleteall();
    EXPECT_EQ(deleted, (std::vector<int>{4, 3, 2, 1}));
}

TEST_F(ListNode, NthLastAndCount) {
    Node* head = chain(3);
    EXPECT_EQ(head->nth(0), head);
    EXPECT_EQ(static_cast<Node*>(head->nth(2))->id, 3);
    EXPECT_EQ(head->nth(3), nullptr);
    EXPECT_EQ(head->nth(-1), nullptr);
    EXPECT_EQ(static_cast<Node*>(head->last())->id, 3);
    EXPECT_EQ(static_cast<Node*>(head->nth(1)->last())->id, 3);
    EXPECT_EQ(head->count(0), 3);
    // The argument is a starting value that the nodes are added to: 5 + 3 = 8.
    EXPECT_EQ(head->count(5), 8);
    EXPECT_EQ(head->nth(2)->count(0), 1);
    head->deleteall();
}

TEST_F(ListNode, HeadHelpersHandleAnEmptyList) {
    Node* head = nullptr;
    jz3listremove(head, static_cast<Node*>(nullptr));
    EXPECT_EQ(head, nullptr);
    jz3listdeleteall(head);
    Node* one = new Node(7);
    jz3listappend(head, one);
    EXPECT_EQ(head, one);
    // Removing the only node also has to reset the caller's head, which would otherwise point at
    // deleted memory.
    jz3listremove(head, one);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(deleted, std::vector<int>{7});
}
