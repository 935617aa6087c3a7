// Export marker of the library's classes and functions.
#pragma once
#define JZ3_API __attribute__((visibility("default")))
