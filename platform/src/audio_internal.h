// Inside the layer: the audio group's part of shutdown.
#pragma once

namespace plat {

// Closes an SDL audio device still open and stops the feeder thread.
void audioshutdown();

}  // namespace plat
