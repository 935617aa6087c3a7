// The flush of a typical visual-novel frame: a full-screen background, three
// 300 x 450 character sprites with alpha maps and a translucent 600 x 150
// message window, drawn by the full flush; the same scene with one 64 x 64
// sprite moving, drawn incrementally; and pixman composing the full frame
// with the equivalent operations (565 source, a8 mask, 565 destination).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "jz3/imagefile.h"
#include "jz3/renderlist.h"
#include "jz3/sprite.h"
#include "platform/surface.h"

namespace {

constexpr int W = 640, H = 480;
constexpr int CW = 300, CH = 450;        // character sprites
constexpr int MW = 600, MH = 150;        // message window
constexpr int windowalpha = 20;          // of 32
// The first figure starts 20 pixels left of the screen and the third ends at 360 + 300 = 660, 20
// past the right edge, so both need clipping. Neighbours overlap: the first reaches 280, the
// second starts at 170.
const int charx[3] = {-20, 170, 360};

// Packs red, green and blue into 5, 6 and 5 bits; the masks keep each sum inside its field. For x
// = 1, y = 2, seed = 1 the parts are 8, 8 and 7, giving 0x4107.
uint16_t pattern(int x, int y, int seed) {
    return uint16_t(((x * 7 + seed) & 31) << 11 | ((y * 3 + x + seed) & 63) << 5 | ((y + seed * 5) & 31));
}

// A figure: opaque inside an ellipse, soft at its edge, clear outside.
std::vector<uint8_t> figuremap() {
    std::vector<uint8_t> m(size_t(CW) * CH);
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) {
            // Distances are scaled by the half axes, 126 and 225 pixels, so d is 1 on the edge of
            // the ellipse.
            double dx = (x - CW / 2.0) / (CW * 0.42), dy = (y - CH / 2.0) / (CH * 0.5);
            double d = std::sqrt(dx * dx + dy * dy);
            // Weights run from 0 to 32. Between 0.9 and 1.0 they fall linearly: d = 0.96 gives
            // 12.8, cut to 12. At 0.9 the slope meets the full weight, so there is no visible
            // step.
            int a = d < 0.9 ? 32 : d < 1.0 ? int((1.0 - d) * 320) : 0;
            m[size_t(y) * CW + x] = uint8_t(a > 32 ? 32 : a);
        }
    return m;
}

// Owns the sprites and sets the library's static screen state, so only one Scene may exist at a
// time. Each call of frame queues every sprite and flushes once; lastframe carries over from one
// flush to the next.
class Scene {
public:
    std::vector<std::unique_ptr<jz3Sprite>> sprites;
    // Borrowed from sprites; null unless the constructor was asked for a moving sprite.
    jz3Sprite* mover = nullptr;
    std::unique_ptr<jz3SpriteRender> blitters;
    RenderNode* lastframe = nullptr;
    // Used by all three figures. As a member it lasts until the destructor's body, which clears
    // the sprites, has finished.
    std::vector<uint8_t> map = figuremap();

    explicit Scene(bool withmover) {
        jz3DXGBase::s_d3dpp.backbufferformat = plat::fmt_r5g6b5;
        jz3DXGBase::s_screenwidth = W;
        jz3DXGBase::s_screenheight = H;
        jz3DXGBase::s_backbuffer = plat::surface::create(W, H, plat::fmt_r5g6b5);
        blitters = std::make_unique<jz3SpriteRender>(jz3blitselect());
        // Sprites are added back to front, since frame renders them in this order: background,
        // figures, window and, if wanted, the mover on top.
        add(W, H, 0, 0, 1);
        for (int i = 0; i < 3; ++i) {
            jz3Sprite* c = add(CW, CH, charx[i], H - CH, 2 + i);
            c->alphamap = new jz3AlphaMap();
            c->alphamap->set(CW, CH, map.data());
        }
        jz3Sprite* w = add(MW, MH, (W - MW) / 2, H - MH - 10, 9);
        w->setblend(jz3alphaop_translucent, windowalpha);
        if (withmover) mover = add(64, 64, 0, 40, 11);
    }
    // Takes the static state down again so that the next Scene starts afresh: the last frame's
    // nodes first, then the sprites, then the pooled nodes and textures. The back buffer pointer
    // is cleared so that it does not dangle between benchmarks.
    ~Scene() {
        jz3listdeleteall(lastframe);
        sprites.clear();
        jz3SpriteRender::freelists();
        jz3DXGClear::freelist();
        jz3Sprite::s_texmanager.freeall();
        delete jz3DXGBase::s_backbuffer;
        jz3DXGBase::s_backbuffer = nullptr;
    }
    // Fills the texture row by row through its pitch, which counts bytes and may exceed w * 2. The
    // returned pointer stays valid as the vector grows, because the vector moves only the owning
    // pointers.
    jz3Sprite* add(int w, int h, int x, int y, int seed) {
        auto s = std::make_unique<jz3Sprite>();
        s->create("bench", w, h, 0, 0);
        plat::lockedrect lr;
        s->texture->lock(&lr, 0, nullptr);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + size_t(r) * lr.pitch)[c] = pattern(c, r, seed);
        s->texture->unlock();
        s->setposition(float(x), float(y));
        sprites.push_back(std::move(s));
        return sprites.back().get();
    }
    // A nonzero argument asks for a full redraw, 0 for an incremental one.
    int frame(int full) {
        for (auto& s : sprites) s->render(nullptr, 0);
        int fullredraw = full;
        int r = blitters->flush(lastframe, fullredraw);
        // Comes after the flush, so that textures filled before this frame do not still count as
        // modified in the next.
        jz3Sprite::s_texmanager.clearmodified();
        return r;
    }
};

void report(benchmark::State& st, int64_t pixels) {
    st.counters["pixels/s"] = benchmark::Counter(double(pixels) * double(st.iterations()), benchmark::Counter::kIsRate);
}

// Pixels composed by one full frame.
constexpr int64_t framepixels = int64_t(W) * H + 3 * int64_t(CW) * CH + int64_t(MW) * MH;

void BM_FullFlush(benchmark::State& st) {
    Scene scene(false);
    for (auto _ : st) benchmark::DoNotOptimize(scene.frame(1));
    // 307200 + 3 x 135000 + 90000 = 802200 pixels a frame: whole rectangles, so a pixel under
    // several layers counts once for each.
    report(st, framepixels);
}

void BM_MovingSprite(benchmark::State& st) {
    Scene scene(true);
    // One full and two incremental frames run untimed, so that the loop does not measure the first
    // drawing of the scene.
    scene.frame(1);
    scene.frame(0);
    scene.frame(0);
    int step = 0;
    for (auto _ : st) {
        // One pixel right and down per frame, with x in 0 to 575 and y in 40 to 239, so the sprite
        // never leaves the screen. At a wrap it jumps, and the old and new places lie apart.
        scene.mover->setposition(float(step % (W - 64)), 40.0f + float(step % 200));
        ++step;
        benchmark::DoNotOptimize(scene.frame(0));
    }
    // A nominal count: the 64 x 64 place left and the one taken, without the layers beneath them.
    report(st, 2 * 64 * 64);
}

void BM_UnchangedFrame(benchmark::State& st) {
    Scene scene(false);
    scene.frame(1);
    scene.frame(0);
    scene.frame(0);
    for (auto _ : st) benchmark::DoNotOptimize(scene.frame(0));
    // Nothing is meant to be composed, so the rate is zero and the time per iteration is the
    // result.
    report(st, 0);
}

// pixman composing the same frame from the same pixels.
void BM_PixmanFullFrame(benchmark::State& st) {
    std::vector<uint16_t> back(size_t(W) * H), bg(size_t(W) * H), ch(size_t(CW) * CH), win(size_t(MW) * MH);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) bg[size_t(y) * W + x] = pattern(x, y, 1);
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) ch[size_t(y) * CW + x] = pattern(x, y, 2);
    for (int y = 0; y < MH; ++y)
        for (int x = 0; x < MW; ++x) win[size_t(y) * MW + x] = pattern(x, y, 9);
    // pixman wants row strides in multiples of four bytes, hence the rounding up; a width of 300
    // stays 300.
    std::vector<uint8_t> map = figuremap(), mask8(size_t(CW + 3) / 4 * 4 * CH);
    int maskstride = (CW + 3) / 4 * 4;
    // Scales weights of 0 to 32 up to 8 bits: 16 becomes 128, while 32 would give 256 and is held
    // at 255.
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) mask8[size_t(y) * maskstride + x] = uint8_t(std::min(255, map[size_t(y) * CW + x] * 8));
    // The image refers to the vector's memory without copying it, so the vector must outlive the
    // image and must not be resized.
    auto img565 = [](std::vector<uint16_t>& v, int w, int h) {
        return pixman_image_create_bits(PIXMAN_r5g6b5, w, h, reinterpret_cast<uint32_t*>(v.data()), w * 2);
    };
    pixman_image_t* dst = img565(back, W, H);
    pixman_image_t* bgi = img565(bg, W, H);
    pixman_image_t* chi = img565(ch, CW, CH);
    pixman_image_t* wini = img565(win, MW, MH);
    pixman_image_t* maski =
        pixman_image_create_bits(PIXMAN_a8, CW, CH, reinterpret_cast<uint32_t*>(mask8.data()), maskstride);
    // Only the alpha of the mask matters: 20 * 65535 / 32 = 40959, or 62.5 percent.
    pixman_color_t c = {0, 0, 0, uint16_t(windowalpha * 0xFFFF / 32)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&c);
    for (auto _ : st) {
        // The plain source copy overwrites the whole destination, so no iteration builds on the
        // one before.
        pixman_image_composite32(PIXMAN_OP_SRC, bgi, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        for (int i = 0; i < 3; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, chi, maski, dst, 0, 0, 0, 0, charx[i], H - CH, CW, CH);
        pixman_image_composite32(PIXMAN_OP_OVER, wini, solid, dst, 0, 0, 0, 0, (W - MW) / 2, H - MH - 10, MW, MH);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* i : {dst, bgi, chi, wini, maski, solid}) pixman_image_unref(i);
    report(st, framepixels);
}

}  // namespace

BENCHMARK(BM_FullFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovingSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanFullFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
