// Which backend the platform layer runs on, and its shutdown.
#include "platform/init.h"

#include "audio_internal.h"
#include "gdi_internal.h"

namespace plat {
namespace {
backend selected = backend::headless;
}

int init(backend b) {
    selected = b;
    return 1;
}

void shutdown() {
    audioshutdown();
    gdishutdown();
}

backend current() { return selected; }

}  // namespace plat
