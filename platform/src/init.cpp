#include "platform/init.h"

namespace plat {
namespace {
backend selected = backend::headless;
}

int init(backend b) {
    selected = b;
    return 1;
}

void shutdown() {}

backend current() { return selected; }

}  // namespace plat
