// The registration records that plug-ins publish, and method dispatch.
#include "engine/plugin.h"

// Function and method descriptors own their parameter lists and delete them when destroyed; a
// method is called by its position in its list.
ParamTypeNode::~ParamTypeNode() = default;
FunctionDescriptor::~FunctionDescriptor() { jz3listdeleteall(params); }
MethodDescriptor::~MethodDescriptor() { jz3listdeleteall(params); }
ObjectTypeEntry::~ObjectTypeEntry() = default;
UsedTypeNode::~UsedTypeNode() = default;
UsedFunctionNode::~UsedFunctionNode() = default;

// Returns 0 for an empty list, a position without a node or a null handler, so callers cannot tell
// these from a handler's own 0.
int callmethodin(MethodDescriptor* methods, int n, Object* object) {
    if (!methods) return 0;
    auto* m = static_cast<MethodDescriptor*>(methods->nth(n));
    if (!m || !m->handler) return 0;
    return m->handler(object);
}
