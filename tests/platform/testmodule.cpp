// A library for the module tests: one exported function and one hidden.
extern "C" __attribute__((visibility("default"))) int plat_testanswer() { return 42; }
extern "C" int plat_testhidden() { return 7; }
