// Movies whose conversion wrote past the frame buffer: every heap block of
// this program is followed by a guard of known bytes, checked when the block
// is freed, so a write past the end shows without an outside memory checker
// (the converting library is not instrumented by the sanitizers).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/movie.h"

namespace {

constexpr size_t headbytes = 16;   // the block's size and a pattern before it
constexpr size_t guardbytes = 64;  // a pattern after it
constexpr unsigned char headmark = 0x5A, guardmark = 0xA5;
std::atomic<int> damaged{0};

void* guardedalloc(size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + headbytes + guardbytes));
    if (!p) return nullptr;
    std::memcpy(p, &n, sizeof n);
    std::memset(p + sizeof n, headmark, headbytes - sizeof n);
    std::memset(p + headbytes + n, guardmark, guardbytes);
    return p + headbytes;
}

void guardedfree(void* q) {
    if (!q) return;
    auto* p = static_cast<unsigned char*>(q) - headbytes;
    size_t n;
    std::memcpy(&n, p, sizeof n);
    bool whole = true;
    for (size_t i = sizeof n; i < headbytes; ++i) whole = whole && p[i] == headmark;
    for (size_t i = 0; i < guardbytes; ++i) whole = whole && p[headbytes + n + i] == guardmark;
    if (!whole) ++damaged;
    std::free(p);
}

}  // namespace

void* operator new(size_t n) {
    if (void* p = guardedalloc(n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { guardedfree(p); }
void operator delete(void* p, size_t) noexcept { guardedfree(p); }

namespace {

std::vector<uint8_t> readbytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(MovieGuard, TheGuardSeesAWritePastABlock) {
    int before = damaged;
    void* block = ::operator new(6);
    // Through a pointer the compiler cannot follow, as the converting
    // library's writes are.
    unsigned char* volatile bytes = static_cast<unsigned char*>(block);
    bytes[6] = 0;
    ::operator delete(block);
    EXPECT_EQ(damaged - before, 1);
}

// Small damaged MPEG streams whose frames once made the conversion write
// past the end of the frame buffer.
TEST(MovieGuard, ConversionStaysInsideTheFrameBuffer) {
    const char* const seeds[] = {"overrun-a.mpg", "overrun-b.mpg", "overrun-c.mpg"};
    for (const char* name : seeds) {
        std::vector<uint8_t> bytes = readbytes(std::filesystem::path(TQ_MOVIE_SEEDS) / name);
        ASSERT_FALSE(bytes.empty()) << name;
        int before = damaged;
        plat::setclock(1000);
        plat::movie* m = plat::openmoviememory(bytes, 23);
        ASSERT_NE(m, nullptr) << name;
        for (uint32_t t : {1000u, 1034u, 1100u, 1500u, 60000u}) {
            plat::setclock(t);
            plat::updatemovie(m);
        }
        plat::closemovie(m);
        EXPECT_EQ(damaged - before, 0) << name;
    }
}

}  // namespace
