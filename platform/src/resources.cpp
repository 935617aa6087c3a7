// The registry of resources built into the program.
#include "platform/resources.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "strings_internal.h"

namespace plat {
namespace {

// Stores copies of byte blocks in one map under this mutex and finds them again by a folded type
// and name. The integer overloads build "#<id>" and leave locking to the string overloads, as the
// mutex is not recursive.
std::mutex lock;
// Key: upper-cased type, then "#<id>" or the folded name.
std::map<std::pair<std::string, std::string>, std::vector<uint8_t>> registry;

std::string foldkey(std::string_view name) {
    std::string k = asciilower(name);
    // "#0101" and "#101" name the same id.
    if (k.size() > 1 && k[0] == '#' && k.find_first_not_of("0123456789", 1) == std::string::npos) {
        // Stops before the last digit, so "#000" becomes "#0", not a bare "#".
        size_t i = 1;
        while (i + 1 < k.size() && k[i] == '0') i++;
        k = "#" + k.substr(i);
    }
    return k;
}

std::pair<std::string, std::string> key(std::string_view type, std::string_view name) {
    return {asciilower(type), foldkey(name)};
}

}  // namespace

void registerresource(std::string_view type, std::string_view name, std::span<const uint8_t> data) {
    std::lock_guard<std::mutex> g(lock);
    // Replaces any block already stored under the same folded key.
    registry[key(type, name)] = std::vector<uint8_t>(data.begin(), data.end());
}

void registerresource(std::string_view type, int id, std::span<const uint8_t> data) {
    registerresource(type, "#" + std::to_string(id), data);
}

std::span<const uint8_t> findresource(std::string_view type, std::string_view name) {
    std::lock_guard<std::mutex> g(lock);
    auto it = registry.find(key(type, name));
    if (it == registry.end()) return {};
    // The span points into the stored vector and outlives the lock: adding other keys keeps it
    // valid, but registering this key again or clearing the registry ends it.
    return it->second;
}

std::span<const uint8_t> findresource(std::string_view type, int id) {
    return findresource(type, "#" + std::to_string(id));
}

void clearresources() {
    std::lock_guard<std::mutex> g(lock);
    registry.clear();
}

}  // namespace plat
