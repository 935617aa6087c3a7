// tqsnd: writes the demo app's sounds at build time.
//   tqsnd chime OUT.wav     a short chime (wave file)
//   tqsnd tune OUT.sgt      a looping background tune (music segment)
//   tqsnd seeds DIR         fuzz seeds: DIR/wave, DIR/smf, DIR/segment, DIR/stream
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "soundtools/soundtools.h"

namespace {

// Builds sounds in memory with the library and stores them through write, which reports a failure
// once per file. The chime and tune commands store one file, while seeds takes a directory and
// fills it with small wave, MIDI and segment files that each exercise different fields. main
// returns 2 for a bad command line and 1 when something could not be written.
bool write(const std::string& path, const tqsnd::bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // The file is closed even after a short write, and a failing close counts as a failed write.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "tqsnd: cannot write %s\n", path.c_str());
    return ok;
}

int seeds(const std::string& dir) {
    // Creates missing parents too and accepts directories that already exist.
    for (const char* sub : {"wave", "smf", "segment", "stream"}) std::filesystem::create_directories(dir + "/" + sub);
    bool ok = true;
    tqsnd::wavsource w;
    w.samples = {0, 1000, -1000, 32767, -32768, 5};
    // With &= the write on the right runs whatever ok holds, so one failure does not stop the
    // later seeds.
    ok &= write(dir + "/wave/mono16.wav", tqsnd::writewav(w));
    tqsnd::wavsource s8 = w;
    s8.bits = 8;
    s8.channels = 2;
    s8.rate = 11025;
    s8.samples = {0, 255, 128, 64, 1, 200};
    s8.fmtsize = 18;
    s8.middlechunk = "LIST";
    s8.middlechunkdata = {'I', 'N', 'F', 'O'};
    ok &= write(dir + "/wave/stereo8.wav", tqsnd::writewav(s8));
    ok &= write(dir + "/wave/chime.wav", tqsnd::chimewav());
    ok &= write(dir + "/stream/mono16.wav", tqsnd::writewav(w));
    ok &= write(dir + "/stream/stereo8.wav", tqsnd::writewav(s8));

    tqsnd::smfsource smf;
    smf.format = 1;
    smf.division = 96;
    smf.tracks.push_back({{tqsnd::tempo(0, 400000), {0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}}}, true});
    // {62, 80} has no status byte and relies on the note-on before it (running status). The delta
    // times add up to 48 + 10 + 38 = 96 ticks, one quarter note at this division.
    smf.tracks.push_back({{tqsnd::program(0, 0, 5), tqsnd::noteon(0, 0, 60, 90), {48, {62, 80}},
                           {0, {0xB0, 7, 100}}, {0, {0xE0, 0, 64}}, {10, {0xF0, 2, 0x7E, 0xF7}},
                           tqsnd::noteoff(38, 0, 60), tqsnd::noteoff(0, 0, 62)},
                          true});
    tqsnd::bytes mid = tqsnd::writesmf(smf);
    ok &= write(dir + "/smf/two.mid", mid);
    ok &= write(dir + "/smf/two.rmi", tqsnd::writermid(mid));
    tqsnd::smfsource smpte;
    // The high byte 0xE7 is -25 and the low byte 0x28 is 40, giving 1000 ticks a second, so the
    // note below lasts 20 ms.
    smpte.division = uint16_t(0xE728);  // 25 frames of 40 ticks
    smpte.tracks.push_back({{tqsnd::noteon(0, 9, 42, 100), tqsnd::noteoff(20, 9, 42)}, true});
    ok &= write(dir + "/smf/timecode.mid", tqsnd::writesmf(smpte));

    ok &= write(dir + "/segment/tune.sgt", tqsnd::tunesgt());
    tqsnd::sgtsource seg;
    seg.length = 768 * 2;
    seg.repeats = 3;
    // The loop covers 1152 - 384 = 768 ticks, one quarter note, and the tempo change at 768 falls
    // inside it.
    seg.loopstart = 384;
    seg.loopend = 1152;
    seg.tempos = {{0, 140}, {768, 70}};
    seg.timesigs = {{0, 3, 4, 4}};
    seg.items = {{0, 300, 0, 0, 0x90, 64, 100}, {10, 0, 0, 0, 0xB0, 10, 30}, {400, 200, 9, 5, 0x90, 38, 120}};
    seg.curves = {{0, 768, 100, 0, 0, 0, 16383, 8192, 3, 0, 0, 1}, {100, 500, 0, 1, 0, 0, 127, 0, 4, 2, 11, 0}};
    seg.bands = {{0, {{0x80000000u, 9, 0x1 | 0x20, 30, 100, 0, ""}, {4, 0, 0x1 | 0x80, 64, 100, 12, "inst.dls"}}}};
    seg.chordtrack = true;
    ok &= write(dir + "/segment/loop.sgt", tqsnd::writesgt(seg));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqsnd chime|tune|seeds OUT\n");
        return 2;
    }
    if (std::strcmp(argv[1], "seeds") == 0) return seeds(argv[2]);
    tqsnd::bytes b;
    if (std::strcmp(argv[1], "chime") == 0) b = tqsnd::chimewav();
    else if (std::strcmp(argv[1], "tune") == 0) b = tqsnd::tunesgt();
    else {
        std::fprintf(stderr, "tqsnd: unknown sound %s\n", argv[1]);
        return 2;
    }
    return write(argv[2], b) ? 0 : 1;
}
