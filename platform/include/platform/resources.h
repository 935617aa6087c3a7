// Binary resources built into a program (its bitmaps and icon): the program
// registers each blob at start-up under a type and a numeric id or a name;
// the library looks them up.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include "platform/api.h"

namespace plat {

// Resource types.
inline constexpr std::string_view rt_bitmap = "BITMAP";
inline constexpr std::string_view rt_icon = "ICON";

// Registers a copy of data; a later registration of the same type and key
// replaces the earlier one.  Names compare with ASCII letters folded; the
// name "#101" is the same key as the id 101.
PLAT_API void registerresource(std::string_view type, int id, std::span<const uint8_t> data);
PLAT_API void registerresource(std::string_view type, std::string_view name, std::span<const uint8_t> data);
// The registered bytes (valid until that key is registered again or the
// registry cleared); empty when there is none.
PLAT_API std::span<const uint8_t> findresource(std::string_view type, int id);
PLAT_API std::span<const uint8_t> findresource(std::string_view type, std::string_view name);
PLAT_API void clearresources();

}  // namespace plat
