// The argument stack through which the interpreter and the plug-in handlers
// pass arguments and results.
//
// The stack is a list of StackNode whose head lives in a separately allocated
// cell (Process::stuck points at it).  The top is the last node: push appends,
// pop takes the last node.  An empty stack is a cell holding null.
//
// Calling convention: the caller pushes the arguments first to last
// (variables as kind 2, constants and copies as temporaries), then the
// argument count as a temporary Number.  The handler pops the count, checks
// it, then pops the arguments last to first, each into a fresh object of the
// parameter's type (for a by-reference parameter with isref set to 1 first,
// so that pop binds it to the caller's variable).  A result is pushed as a
// temporary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include "engine/export.h"
#include "engine/object.h"
#include "jz3/listnode.h"

class Process;

// Kinds of stack nodes.
enum : int32_t {
    stacknumber = 0,    // a temporary Number owned by the stack
    stackstring = 1,    // a temporary String owned by the stack
    stackvariable = 2,  // a live variable, not owned by the stack
};

class StackNode : public jz3ListNode {
public:
    int32_t kind = 0;
    Object* object = nullptr;

    StackNode() = default;
    StackNode(Object* object, int32_t kind) : kind(kind), object(object) {}
    // Deleting a node never deletes its object.
    ~StackNode() override;

    // Nodes are made and dropped for every argument: their memory is kept
    // for the next one.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, size_t size);
};

// The top of a non-empty stack (its last node) and the node below it, null
// when the top is the only node: one walk serves the look and the unlink.
struct StackTop {
    StackNode* below;
    StackNode* node;
};
inline StackTop stacktop(StackNode* head) {
    StackNode* below = nullptr;
    while (head->next) {
        below = head;
        head = static_cast<StackNode*>(head->next);
    }
    return {below, head};
}

// Unlinks the top found by stacktop from the stack in cell; its node and
// object are the caller's to delete.
inline void unlinktop(StackNode** cell, StackTop top) {
    if (top.below) top.below->next = nullptr;
    else *cell = nullptr;
}

// This deliverable's copy of the engine works on the Process and the stack
// cell that setprocess and setstuck handed it (the program's own copy gets
// them from the Process constructor).  Each copy keeps its own.
extern Process* currentprocess;
extern StackNode** stackcell;

PLUGIN_EXPORT void setstuck(StackNode** cell);
PLUGIN_EXPORT void setprocess(Process* process);

// Appends a node with that object and kind to the stack of this copy's
// Process.  1; 0 only when no Process has been handed over yet.
int push(Object* object, int32_t kind);

// Moves the top of the stack into target, with the type and reference checks
// of the calling convention.  1 on success or on an empty stack (target keeps
// its value); 0 after a message, with the stack unchanged.
int pop(Object* target);
template <class T>
inline int pop(T** target) {
    return pop(static_cast<Object*>(*target));
}

// 1 when the counts are equal; otherwise shows
// "引数の数が違います(type.method)" captioned with the method name and
// returns 0.
int checkargcount(int actual, int expected, const char* type, const char* method);

// Deletes every node of the stack in cell, and the objects of every node
// that is not a variable reference; the cell then holds null.
void clearstack(StackNode** cell);
