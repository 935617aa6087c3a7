// Writers for the app folder's object list, version file and description,
// and a file writer that never leaves a half-written file behind.
#include "tqasm/tqasm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tqasm {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool putnames(std::vector<uint8_t>& out, const std::vector<std::string>& names, const char* what,
              std::string& error) {
    if (names.size() > 255) {
        error = std::string("more than 255 ") + what;
        return false;
    }
    out.push_back(static_cast<uint8_t>(names.size()));
    for (const std::string& n : names) {
        if (n.empty()) {
            error = std::string("empty name among the ") + what;
            return false;
        }
        put32(out, static_cast<uint32_t>(n.size()));
        out.insert(out.end(), n.begin(), n.end());
    }
    return true;
}

bool hasspace(std::string_view s) {
    for (char c : s)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return true;
    return false;
}

}  // namespace

result objlst(const std::vector<std::string>& types, const std::vector<std::string>& functions) {
    result r;
    if (!putnames(r.bytes, types, "types", r.error) || !putnames(r.bytes, functions, "functions", r.error)) {
        r.bytes.clear();
        return r;
    }
    r.ok = true;
    return r;
}

std::vector<uint8_t> tqver(double version, uint32_t reserved) {
    std::vector<uint8_t> out;
    uint64_t bits;
    std::memcpy(&bits, &version, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    put32(out, reserved);
    return out;
}

result infotxt(std::string_view title, std::string_view text1, std::string_view text2, std::string_view url) {
    // The menu reads whitespace-separated tokens of at most 255 bytes, so a
    // token with a space in it or an empty one before a later token would
    // shift every field after it.
    result r;
    const std::string_view tokens[] = {title, text1, text2, url};
    const char* names[] = {"title", "first text", "second text", "url"};
    size_t count = 4;
    while (count > 0 && tokens[count - 1].empty()) --count;
    for (size_t i = 0; i < count; ++i) {
        if (tokens[i].empty()) {
            r.error = std::string("the ") + names[i] + " is empty but a later field is not";
            return r;
        }
        if (hasspace(tokens[i])) {
            r.error = std::string("the ") + names[i] + " contains white space";
            return r;
        }
        if (tokens[i].size() > 255) {
            r.error = std::string("the ") + names[i] + " is longer than 255 bytes";
            return r;
        }
        r.bytes.insert(r.bytes.end(), tokens[i].begin(), tokens[i].end());
        r.bytes.push_back('\r');
        r.bytes.push_back('\n');
    }
    if (count == 0) {
        r.error = "the title is empty";
        return r;
    }
    r.ok = true;
    return r;
}

bool writefile(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    // Written beside the target and renamed over it, so a failed write never
    // leaves a truncated file that a later build step would take as good.
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int saved = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = "cannot write " + path + ": " + std::strerror(saved);
    }
    return ok;
}

}  // namespace tqasm
