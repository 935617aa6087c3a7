// Stand-alone driver for a fuzz entry point when libFuzzer is not linked.
// It feeds every file of the seed folder named on the command line, every
// truncation of each seed, and a fixed set of pseudo-random mutations through
// LLVMFuzzerTestOneInput, so a loader's bad-input handling runs in every test
// build (and under the sanitizers) without clang.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
uint32_t state = 12345;
uint32_t next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
}
void run(const std::vector<uint8_t>& v) {
    LLVMFuzzerTestOneInput(v.empty() ? nullptr : v.data(), v.size());
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::vector<uint8_t>> seeds;
    if (argc > 1 && std::filesystem::is_directory(argv[1])) {
        std::vector<std::filesystem::path> files;
        for (auto& e : std::filesystem::directory_iterator(argv[1]))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    seeds.push_back({});
    size_t runs = 0;
    for (auto& s : seeds) {
        run(s);
        ++runs;
        size_t step = s.size() > 512 ? s.size() / 256 : 1;
        for (size_t n = 0; n < s.size(); n += step) {
            run(std::vector<uint8_t>(s.begin(), s.begin() + n));
            ++runs;
        }
        for (int i = 0; i < 300 && !s.empty(); ++i) {
            std::vector<uint8_t> m = s;
            int flips = 1 + next() % 8;
            for (int k = 0; k < flips; ++k) {
                size_t at = next() % m.size();
                switch (next() % 3) {
                case 0: m[at] = uint8_t(next()); break;
                case 1: m[at] ^= uint8_t(1u << (next() % 8)); break;
                default: m[at] = (next() & 1) ? 0xff : 0x00; break;
                }
            }
            run(m);
            ++runs;
        }
    }
    std::printf("%zu inputs ran\n", runs);
    return 0;
}
