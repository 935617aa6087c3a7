// Export marker of the platform layer's API.
#pragma once
#define PLAT_API __attribute__((visibility("default")))
