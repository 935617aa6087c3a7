// The intrusive singly linked list that every deliverable uses: the engine's
// records, the library's render lists, the plug-ins' own lists.  A node is
// always destroyed through its virtual destructor, so the deliverable that
// made it frees it.
#pragma once

class jz3ListNode {
public:
    jz3ListNode* next = nullptr;

    jz3ListNode() = default;
    jz3ListNode(const jz3ListNode&) = delete;
    jz3ListNode& operator=(const jz3ListNode&) = delete;
    virtual ~jz3ListNode() = default;

    // Links node behind the last node of this chain.
    void append(jz3ListNode* node) { last()->next = node; }

    // Unlinks node from the chain that starts here and deletes it; returns the
    // head of the chain without it (the chain is unchanged when node is not in it).
    jz3ListNode* remove(jz3ListNode* node) {
        if (node == this) {
            jz3ListNode* rest = next;
            next = nullptr;
            delete this;
            return rest;
        }
        for (jz3ListNode* p = this; p->next; p = p->next) {
            if (p->next == node) {
                p->next = node->next;
                node->next = nullptr;
                delete node;
                break;
            }
        }
        return this;
    }

    // Deletes this node and every node after it, the later ones first.
    void deleteall() {
        // Iterative rather than recursive so long lists cannot exhaust the
        // stack; reversing first keeps the later-first order.
        jz3ListNode* reversed = nullptr;
        for (jz3ListNode* p = this; p;) {
            jz3ListNode* n = p->next;
            p->next = reversed;
            reversed = p;
            p = n;
        }
        while (reversed) {
            jz3ListNode* n = reversed->next;
            reversed->next = nullptr;
            delete reversed;
            reversed = n;
        }
    }

    // The i-th node from this one; null for a negative i or past the end.
    jz3ListNode* nth(int i) {
        if (i < 0) return nullptr;
        jz3ListNode* p = this;
        while (p && i-- > 0) p = p->next;
        return p;
    }

    jz3ListNode* last() {
        jz3ListNode* p = this;
        while (p->next) p = p->next;
        return p;
    }

    // Adds the number of nodes of the chain from here to start.
    int count(int start = 0) {
        for (jz3ListNode* p = this; p; p = p->next) ++start;
        return start;
    }
};

// Typed helpers for lists kept as a head pointer that may be null.
template <class T>
inline void jz3listappend(T*& head, T* node) {
    if (!head) head = node;
    else head->append(node);
}
template <class T>
inline void jz3listremove(T*& head, T* node) {
    if (head) head = static_cast<T*>(head->remove(node));
}
template <class T>
inline void jz3listdeleteall(T*& head) {
    if (head) head->deleteall();
    head = nullptr;
}
