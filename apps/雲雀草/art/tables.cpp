// The tables of the shipped game's data, one per plug-in.
#include "gameart.h"

namespace gameart {

std::span<const table* const> tables() {
    static const table* const all[] = {&parametertable(), &minigametable(), &ranktable()};
    return all;
}

}  // namespace gameart
