// Decoding a full-screen CMP image with an alpha plane.  Two images: smooth
// artwork (gradients and flat areas, the usual case, short codes) and noise
// (every symbol about equally likely, the longest average code).  Reported
// as decoded pixels per second and as output bytes per second (16-bit
// pixels plus one alpha byte per pixel); the counters also give the file's
// size against its output.
#include <benchmark/benchmark.h>
#include <vector>
#include "imagetools/imagetools.h"
#include "jz3/imagefile.h"

namespace {

constexpr int width = 640, height = 480;

std::vector<uint8_t> makeimage(bool noisy) {
    tqimg::cmpsource s;
    s.width = width;
    s.height = height;
    s.hasalpha = true;
    s.alphawidth = width;
    s.alphaheight = height;
    uint32_t seed = 1;
    auto rnd = [&]() {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 31;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (noisy) {
                s.red.push_back(uint8_t(rnd()));
                s.green.push_back(uint8_t(rnd()));
                s.blue.push_back(uint8_t(rnd()));
                s.alpha.push_back(uint8_t(rnd()));
            } else {
                bool box = x > 200 && x < 440 && y > 120 && y < 360;
                s.red.push_back(uint8_t(box ? 28 : x * 32 / width));
                s.green.push_back(uint8_t(box ? 4 : y * 32 / height));
                s.blue.push_back(uint8_t(box ? 9 : (x + y) * 32 / (width + height)));
                s.alpha.push_back(uint8_t(box ? 31 : (x / 20) % 2 ? 31 : 16));
            }
        }
    return tqimg::writecmp(s);
}

void decode(benchmark::State& state, bool noisy) {
    const auto file = makeimage(noisy);
    jz3CmpImage image;
    for (auto _ : state) {
        if (!decodecmp(file, jz3format_r5g6b5, image)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
    const double pixels = double(width) * height;
    const double outbytes = pixels * 2 + double(image.alpha.size());
    state.SetBytesProcessed(int64_t(outbytes) * state.iterations());
    state.counters["Mpixel/s"] = benchmark::Counter(pixels * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
    state.counters["file_bytes"] = double(file.size());
    state.counters["output_bytes"] = outbytes;
}

void BM_CmpDecodeArtwork(benchmark::State& state) { decode(state, false); }
void BM_CmpDecodeNoise(benchmark::State& state) { decode(state, true); }

}  // namespace

BENCHMARK(BM_CmpDecodeArtwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmpDecodeNoise)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
