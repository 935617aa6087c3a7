// Per-frame cost of a playing movie at 320 x 240 and 640 x 480 (MPEG-1):
// the program's update (decode, convert to 16 bits bottom-up, flip into the
// texture) beside FFmpeg decoding the same frames alone, and decoding plus
// one sws_scale to RGB565.  Each iteration is one frame; the files loop.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "jz3/imagefile.h"
#include "jz3/movie.h"
#include "jz3/texture.h"
#include "movietools/movietools.h"
#include "platform/clock.h"
#include "platform/init.h"
#include "platform/surface.h"

namespace {

// Both the length of the written movies and the iteration count at which BM_MovieTextureUpdate
// opens its file again, so the two stay in step.
constexpr int framesperfile = 120;

// Returns the path of a movie of the given size, writing it only when no file of that name can be
// opened. The name holds just the size, so a movie left by an earlier run is used as it is, even
// if framesperfile or the spec has changed since.
std::string moviefile(int w, int h) {
    std::string path = "/tmp/bench_movie_" + std::to_string(w) + "x" + std::to_string(h) + ".mpg";
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path;
    }
    tqmov::moviespec spec;
    spec.container = tqmov::kind::mpeg1mp2;
    spec.width = w, spec.height = h, spec.frames = framesperfile;
    std::vector<uint8_t> bytes = tqmov::writemovie(spec);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// FFmpeg alone: read, decode and (with scale) convert each frame.
struct plaindecoder {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint16_t> out;
    int stream = -1;

    explicit plaindecoder(const std::string& path) {
        avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(fmt, nullptr);
        const AVCodec* dec = nullptr;
        stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
        codec = avcodec_alloc_context3(dec);
        avcodec_parameters_to_context(codec, fmt->streams[stream]->codecpar);
        // One thread keeps the decoding on the benchmark's own thread, so its CPU time covers the
        // whole work.
        codec->thread_count = 1;
        avcodec_open2(codec, dec, nullptr);
        out.resize(size_t(codec->width) * size_t(codec->height));
    }
    ~plaindecoder() {
        sws_freeContext(sws);
        avcodec_free_context(&codec);
        avformat_close_input(&fmt);
        av_packet_free(&pkt);
        av_frame_free(&frame);
    }
    // Leaves exactly one new picture in frame. The decoder is asked first, because one packet need
    // not give one frame; a packet is read only when no frame is ready, and the loop then asks
    // again.
    void next(bool scale) {
        for (;;) {
            if (avcodec_receive_frame(codec, frame) == 0) break;
            if (av_read_frame(fmt, pkt) < 0) {
                // At the end of the file the demuxer goes back to the start. The flush must follow
                // the seek, since the decoder still holds state and reference pictures from the
                // end of the stream.
                av_seek_frame(fmt, stream, 0, AVSEEK_FLAG_BACKWARD);
                avcodec_flush_buffers(codec);
                continue;
            }
            // Packets of other streams are dropped, yet the unref below runs for them too: every
            // successful av_read_frame hands over a reference that has to be released.
            if (pkt->stream_index == stream) avcodec_send_packet(codec, pkt);
            av_packet_unref(pkt);
        }
        if (scale) {
            // The context is built on the first frame and handed back unchanged while sizes and
            // formats stay the same, so its setup is not paid per frame.
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), codec->width,
                                       codec->height, AV_PIX_FMT_RGB565LE, SWS_POINT, nullptr, nullptr, nullptr);
            uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr, nullptr};
            // RGB565 takes two bytes a pixel: 640 bytes a row at a width of 320. The stride is
            // positive, so rows go into out from the top down.
            int stride[4] = {codec->width * 2, 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        }
        benchmark::DoNotOptimize(frame->data[0]);
    }
};

// The decoder is built before the timed loop, which keeps writing and opening the file out of the
// result.
void decode(benchmark::State& state, bool scale) {
    int w = int(state.range(0)), h = int(state.range(1));
    plaindecoder d(moviefile(w, h));
    for (auto _ : state) d.next(scale);
    state.SetItemsProcessed(state.iterations());
}

void BM_Decode(benchmark::State& state) { decode(state, false); }
void BM_DecodeAndScale(benchmark::State& state) { decode(state, true); }

// The program's path: the movie texture's update with the clock one frame
// period on each time.
void BM_MovieTextureUpdate(benchmark::State& state) {
    int w = int(state.range(0)), h = int(state.range(1));
    std::string path = moviefile(w, h);
    jz3DXGBase::s_d3dpp.backbufferformat = plat::fmt_r5g6b5;
    uint32_t now = 1000;
    // The clock is set before loadmovie, here and at each reopening, so every pass over the file
    // starts from the same time.
    plat::setclock(now);
    auto* t = static_cast<jz3MovieTexture*>(loadmovie(path.c_str(), 1));
    int k = 0;
    for (auto _ : state) {
        // The test comes before the update, so each opening serves 119 updates: k runs from 1 to
        // 119, and the 120th iteration reopens.
        if (++k == framesperfile) {
            // Past the end: open the file again.
            state.PauseTiming();
            delete t;
            now = 1000;
            plat::setclock(now);
            t = static_cast<jz3MovieTexture*>(loadmovie(path.c_str(), 1));
            // Not 0, because this same iteration goes on to update the new texture once.
            k = 1;
            state.ResumeTiming();
        }
        // A step of 33 would fall short of the 33.3 ms period, and some updates would then find no
        // new frame due.
        now += 34;  // one 30 fps frame period, rounded up
        plat::setclock(now);
        t->update();
    }
    delete t;
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Each pair reaches the benchmark as range(0) and range(1), width first.
BENCHMARK(BM_Decode)->Args({320, 240})->Args({640, 480});
BENCHMARK(BM_DecodeAndScale)->Args({320, 240})->Args({640, 480});
BENCHMARK(BM_MovieTextureUpdate)->Args({320, 240})->Args({640, 480});

int main(int argc, char** argv) {
    plat::init(plat::backend::headless);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
