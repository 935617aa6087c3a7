// The argument stack, and this copy's Process and stack cell.
#include <cstdio>
#include "engine/argstack.h"
#include "engine/process.h"
#include "platform/msgbox.h"
#include "recordpool.h"

// Arguments travel as nodes on a list whose cell the process holds in stuck: push appends at the
// top, pop copies or binds the top node into a target and then unlinks it. The functions here
// reach that list through currentprocess, so setprocess has to run first; until then push returns
// 0 and pop returns 1 without doing anything.
Process* currentprocess = nullptr;
StackNode** stackcell = nullptr;

PLUGIN_EXPORT void setstuck(StackNode** cell) { stackcell = cell; }
PLUGIN_EXPORT void setprocess(Process* process) { currentprocess = process; }

// Deleting a node leaves its object alone; pop and clearstack delete the object themselves unless
// the kind is stackvariable.
StackNode::~StackNode() = default;
TQ_POOLED_RECORD(StackNode)

int push(Object* object, int32_t kind) {
    Process* p = currentprocess;
    // On 0 nothing was stored, so a temporary still belongs to the caller.
    if (!p || !p->stuck || !object) return 0;
    jz3listappend(*p->stuck, new StackNode(object, kind));
    return 1;
}

int pop(Object* target) {
    Process* p = currentprocess;
    // An empty stack yields 1 with the target untouched, so 1 does not prove that a value arrived.
    // The refusals below return 0 and leave the node on the stack.
    if (!target || !p || !p->stuck || !*p->stuck) return 1;
    StackNode** cell = p->stuck;
    const auto [below, node] = stacktop(*cell);
    Object* source = node->object;
    int32_t kind = node->kind;

    if (!sametypename(source->typename_, target->typename_) && !sametypename(target->typename_, "Object")) {
        plat::messagebox("オブジェクトの型が違うのにpopしようとしました\n関数に渡す引数の型が合ってるか確認してください\n",
                         "ソラン言語");
        return 0;
    }
    if (target->isref) {
        if (target->referent) {
            // A bound reference is written through: its referent changes, not the binding. An
            // unbound one is bound to the variable below.
            target->resolve()->assign(source->resolve());
            if (kind != stackvariable) delete source;
        } else if (kind != stackvariable) {
            plat::messagebox("参照体に定数をpopしようとしました\n参照体の引数に定数を渡してないか確認してください\n",
                             "ソラン言語");
            return 0;
        } else if (!target->bind(source)) {
            // The variable is the reference itself, or is bound to it: binding
            // would make a reference that denotes itself.
            plat::messagebox("参照体を自分自身にpopしようとしました\n参照体の引数を確認してください\n", "ソラン言語");
            return 0;
        }
    } else {
        target->assign(source->resolve());
        if (kind != stackvariable) delete source;
    }
    // A destructor that ran meanwhile may have changed the stack: the node
    // is taken out wherever it is now.
    if (below && below->next == node) {
        below->next = nullptr;
        delete node;
    } else if (*cell == node) {
        *cell = nullptr;
        delete node;
    } else {
        jz3listremove(*cell, node);
    }
    return 1;
}

int checkargcount(int actual, int expected, const char* type, const char* method) {
    if (actual == expected) return 1;
    char text[256];
    // Overlong names are cut to fit the buffer.
    std::snprintf(text, sizeof text, "引数の数が違います(%s.%s)", type ? type : "", method ? method : "");
    plat::messagebox(text, method ? method : "");
    return 0;
}

void clearstack(StackNode** cell) {
    if (!cell) return;
    // Temporaries go first, while the nodes still lead to them.
    for (StackNode* n = *cell; n; n = static_cast<StackNode*>(n->next)) {
        if (n->kind != stackvariable) {
            delete n->object;
            n->object = nullptr;
        }
    }
    jz3listdeleteall(*cell);
}
