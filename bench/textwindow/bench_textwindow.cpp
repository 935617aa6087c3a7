// The text window's speed.
//
//   BM_ShowallPage      a 2,000-byte page of mixed full-width and ASCII text
//                       with line feeds, typed at once by showall into a
//                       600 x 460 window
//   BM_TextoutPerLine   the same page drawn into a sprite of the same size
//                       with one textout per line, as a page drawn whole
//                       would be
//   BM_ReplayFiftyPages the restore of a message window whose list holds
//                       fifty such pages, all run (a page loop that showed
//                       them with showall): the replay types every one
//
// The goal: typing a page costs at most twice drawing it whole, and the
// replay of fifty pages stays under one tick (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/textwindow.h"
#include "engine/bytes.h"
#include "jz3/renderlist.h"
#include "jz3/sprite.h"
#include "messagewindow/messagewindow.h"
#include "platform/init.h"
#include "platform/surface.h"

namespace {

constexpr int W = 600, H = 460;

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    plat::init(plat::backend::headless);
    jz3DXGBase::s_d3dpp.backbufferformat = plat::fmt_r5g6b5;
    jz3DXGBase::s_screenwidth = 640;
    jz3DXGBase::s_screenheight = 480;
    jz3DXGBase::s_backbuffer = plat::surface::create(640, 480, plat::fmt_r5g6b5);
}

// Lines of about 60 bytes (they fit the window's width in the default
// font), full-width text with some ASCII, up to 2,000 bytes.
std::vector<std::string> pagelines() {
    const std::string kana = "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x8a\xbf\x8e\x9a\x82\xa9\x82\xc8";
    std::vector<std::string> lines;
    size_t total = 0;
    for (int i = 0; total < 2000; ++i) {
        std::string line;
        while (line.size() < 56) line += (line.size() % 20 == 0) ? std::string("Page ") + char('0' + i % 10) : kana;
        line.resize(56);
        if (total + line.size() + 1 > 2000) line.resize(2000 - total - 1);
        lines.push_back(line);
        total += line.size() + 1;
    }
    return lines;
}

std::string page() {
    std::string s;
    for (const std::string& l : pagelines()) s += l + "\n";
    return s;
}

void BM_ShowallPage(benchmark::State& state) {
    setup();
    const std::string text = page();
    TextWindowSprite w;
    w.create("bench", W, H, 0, 0);
    for (auto _ : state) {
        w.settext(text.c_str(), 1);
        w.showall();
        benchmark::DoNotOptimize(w.cursory);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    jz3Sprite::s_texmanager.freeall();
}
BENCHMARK(BM_ShowallPage)->Unit(benchmark::kMicrosecond);

void BM_TextoutPerLine(benchmark::State& state) {
    setup();
    const std::vector<std::string> lines = pagelines();
    size_t bytes = 0;
    for (const std::string& l : lines) bytes += l.size() + 1;
    jz3Sprite s;
    s.create("lines", W, H, 1, 0);
    plat::textsize line;
    s.gettextsize("a", &line, 1);
    for (auto _ : state) {
        s.fill(uint16_t(0));
        int y = 8;
        for (const std::string& l : lines) {
            s.textout(8, y, l.c_str(), int(l.size()), nullptr);
            y += line.cy;
        }
        benchmark::DoNotOptimize(y);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    jz3Sprite::s_texmanager.freeall();
}
BENCHMARK(BM_TextoutPerLine)->Unit(benchmark::kMicrosecond);

// The saved record of a created window "bench" whose list holds the pages,
// every one of them run.
std::vector<uint8_t> fiftypages() {
    const std::string text = page();
    std::string rec;
    putu16(rec, 5);
    rec += "bench";
    putu16(rec, 0);
    putu32(rec, 0);
    puti32(rec, 0);
    puti32(rec, 0);
    puti32(rec, W);
    puti32(rec, H);
    for (int i = 0; i < 4; ++i) putf32(rec, 0);
    puti32(rec, 0);
    puti32(rec, 0);
    putf32(rec, 16);
    puti32(rec, 1);
    putf32(rec, 0);
    putf32(rec, 0);
    putu16(rec, 0);
    putu8(rec, 255), putu8(rec, 255), putu8(rec, 255);
    putu32(rec, 0);
    putu32(rec, 1);
    putf64(rec, double(text.size()));
    putf32(rec, 2);
    puti32(rec, 0);
    puti32(rec, 0);
    putu8(rec, 64), putu8(rec, 64), putu8(rec, 64);
    putu32(rec, 50);
    for (int i = 0; i < 50; ++i) {
        putu32(rec, cmdsettext);
        putu32(rec, uint32_t(text.size()));
        rec += text;
    }
    putu32(rec, 50);
    return std::vector<uint8_t>(rec.begin(), rec.end());
}

void BM_ReplayFiftyPages(benchmark::State& state) {
    setup();
    const std::vector<uint8_t> rec = fiftypages();
    for (auto _ : state) {
        MessageWindow w;
        const uint8_t* end = w.loadstate(rec.data(), rec.data() + rec.size());
        if (end != rec.data() + rec.size()) state.SkipWithError("the record did not restore");
        benchmark::DoNotOptimize(end);
    }
    jz3Sprite::s_texmanager.freeall();
}
BENCHMARK(BM_ReplayFiftyPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
