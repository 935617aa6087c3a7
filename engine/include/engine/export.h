// Marker of a plug-in export: a C name, visible in the shared object's
// dynamic symbol table, looked up by the host by name.  Everything else stays
// hidden, so each deliverable's copy of the engine binds to itself.
//
//   PLUGIN_EXPORT ObjectTypeEntry* getobjectlist() { ... }
#pragma once
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
