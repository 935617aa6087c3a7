// Draws the mini-game's shaped data at build time: the blast brushes, the
// ring and fire sheets, the stage pictures, the sound effects and the
// music, into the game folder given:
//   hibari_minigameart <game folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "imagetools/imagetools.h"

namespace {

// Set by main before the first save; relative names are joined to it.
std::filesystem::path out;

bool save(const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::filesystem::path file = out / relative;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Empty bytes count as a failure too, so a picture that gave no data stops the build instead
    // of passing as an empty file.
    if (!f || bytes.empty()) {
        std::fprintf(stderr, "hibari_minigameart: cannot write %s\n", file.string().c_str());
        return false;
    }
    return true;
}

struct rgb {
    double r, g, b;  // 0 to 1
};

// A CMP picture from a colour function.
bool picture(const std::string& relative, int w, int h, const std::function<rgb(int, int)>& f) {
    tqimg::cmpsource s;
    s.width = w;
    s.height = h;
    // Clamping lets the colour functions overshoot, as the sun, moon and stars do when added to
    // the sky. A value of 0.5 becomes 15.5 and rounds to 16 of 31.
    auto five = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 31)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb c = f(x, y);
            s.red.push_back(five(c.r));
            s.green.push_back(five(c.g));
            s.blue.push_back(five(c.b));
        }
    return save(relative, tqimg::writecmp(s));
}

// Adding 0.5 measures from the pixel's centre, so a whole-numbered centre lies on the corner
// between four pixels and discs come out symmetrical.
double distance(int x, int y, double cx, double cy) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy); }

// Rings of a blast: row k of 288 lines; the left half a disc of diameter
// 32 (k + 1), the right half its rim.
rgb ring(int x, int y, rgb tint) {
    const int k = y / 288, ly = y % 288, lx = x % 256;
    const double r = 16.0 * (k + 1), d = distance(lx, ly, 128, 157);
    double v = 0;
    // Brightness falls from 0.7 at the centre to 0.15 just inside the edge, then drops to 0.
    if (x < 256) v = d < r ? 0.55 * (1.0 - d / r) + 0.15 : 0;
    else v = std::max(0.0, 1.0 - std::fabs(d - r + 4) / 6.0);
    return {tint.r * v, tint.g * v, tint.b * v};
}

// A wave of 16-bit mono samples at 22050 Hz.
std::vector<uint8_t> wave(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    // Bytes are pushed lowest first by shifting, so the file is the same whatever the byte order
    // of the building machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    const uint32_t data = uint32_t(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The size counts all that follows these four bytes: 36 bytes of headers and the samples. A
    // tone of 0.25 seconds has 5512 samples, so data is 11024 and this field 11060.
    u32(36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // Bytes a second, 22050 samples of 2 bytes; it has to change together with the rate above, and
    // tone uses the same rate for its length and pitch.
    u32(44100);
    u16(2);
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (int16_t s : samples) u16(uint16_t(s));
    return b;
}

// A tone sliding from one pitch to another, fading out; noise mixed in.
std::vector<int16_t> tone(double seconds, double from, double to, double noise) {
    std::vector<int16_t> s;
    const int n = int(seconds * 22050);
    double phase = 0;
    uint32_t seed = 1;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        // The phase is summed step by step, so the pitch can slide without a jump in the wave,
        // which would be heard as a click.
        phase += 2 * M_PI * (from + (to - from) * t) / 22050;
        // A fixed seed and unsigned wrap-around give the same noise in every build.
        seed = seed * 1103515245u + 12345u;
        // The 15 bits taken from the seed are mapped to -1 up to just below 1, then scaled by the
        // noise share.
        const double hiss = (double((seed >> 16) & 0x7FFF) / 16384.0 - 1.0) * noise;
        // The shares of sine and hiss add up to 1, so a sample stays within 9000 either way and
        // fits 16 bits; the factor 1 - t fades it towards silence.
        s.push_back(int16_t((std::sin(phase) * (1 - noise) + hiss) * (1 - t) * 9000));
    }
    return s;
}

// A Standard MIDI File of one track: a melody of quarter notes.
std::vector<uint8_t> midi(const std::vector<int>& notes, int program) {
    std::vector<uint8_t> track;
    // Writes a variable-length number: groups of 7 bits are collected lowest first and pushed in
    // reverse, with the high bit set on all but the last byte. 460 is 3 * 128 + 76 and becomes
    // 0x83 0x4C.
    auto delta = [&](uint32_t v) {
        uint8_t buf[4];
        int n = 0;
        buf[n++] = v & 0x7F;
        while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
        while (n) track.push_back(buf[--n]);
    };
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 120 beats a minute
    track.insert(track.end(), {0x00, 0xC0, uint8_t(program)});
    for (int note : notes) {
        delta(0);
        track.insert(track.end(), {0x90, uint8_t(note), 90});
        delta(460);
        track.insert(track.end(), {0x80, uint8_t(note), 0});
    }
    // The end-of-track event has to be the last one, and its bytes count towards the track length
    // below.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    // The header gives format 0, one track and 0x01E0, that is 480, ticks to a quarter note.
    std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const uint32_t n = uint32_t(track.size());
    // The length is known only once the track is built, and MIDI wants it highest byte first,
    // unlike the wave files.
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(n >> (8 * i)));
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hibari_minigameart <game folder>\n");
        return 2;
    }
    out = argv[1];
    // Each step runs only while ok holds, so after the first failure nothing more is drawn or
    // saved, and one message is printed.
    bool ok = true;
    // Eight masks with diameters from 32 to 256, centred like the rings: mask96 has radius 48, the
    // same as row 2 of the burst sheets.
    for (int d = 32; d <= 256; d += 32)
        ok = ok && picture("Images/action/BallMask/mask" + std::to_string(d) + ".cmp", 256, 288, [d](int x, int y) {
            return distance(x, y, 128, 157) < d / 2.0 ? rgb{1, 1, 1} : rgb{0, 0, 0};
        });
    ok = ok && picture("Images/action/effect/burst.cmp", 512, 288 * 8, [](int x, int y) { return ring(x, y, {1, 0.8, 0.35}); });
    ok = ok && picture("Images/action/effect/burst2.cmp", 512, 288 * 8, [](int x, int y) { return ring(x, y, {0.35, 0.5, 1}); });
    ok = ok && picture("Images/action/effect/fire.cmp", 576, 192, [](int x, int y) {
        // Cells are numbered along two rows of six, 0 to 11: the point 200, 100 is in cell 8.
        const int cell = (y / 96) * 6 + x / 96;
        // The flame grows from radius 10 in cell 0 to 40 in cell 6 and shrinks to about 18 in cell
        // 11.
        const double r = 10 + 30 * std::sin(M_PI * std::min(cell, 11) / 12.0);
        const double d = distance(x % 96, y % 96, 48, 52);
        if (d >= r) return rgb{0, 0, 0};
        const double v = 1 - d / r;
        return rgb{0.6 + 0.4 * v, 0.2 + 0.6 * v * v, 0.05};
    });
    // Stage pictures: the first an evening sky over hills, the second a
    // night with its moon; each stage in its own hue.
    const rgb hues[4] = {{1, 0.6, 0.4}, {0.5, 0.9, 0.6}, {0.6, 0.7, 1}, {1, 0.8, 0.9}};
    for (int s = 0; s < 4; ++s) {
        const rgb h = hues[s];
        const std::string n = std::to_string(s + 1);
        ok = ok && picture("Images/action/hcg/stg" + n + "_fst.cmp", 640, 480, [h, s](int x, int y) {
            const double hill = 300 + 40 * std::sin(x / 70.0 + s) + 20 * std::sin(x / 23.0);
            if (y > hill) return rgb{0.15 * h.r, 0.35 * h.g, 0.15};
            const double t = y / 480.0;
            // A glow that fades to nothing 60 pixels from its centre, which moves left by 60 a
            // stage: 460, 400, 340, 280.
            const double sun = std::max(0.0, 1 - distance(x, y, 460 - 60 * s, 180) / 60);
            return rgb{h.r * (0.5 + 0.5 * t) + sun, h.g * (0.3 + 0.4 * t) + sun * 0.8, h.b * (0.7 - 0.4 * t) + sun * 0.3};
        });
        ok = ok && picture("Images/action/hcg/stg" + n + "_lst.cmp", 640, 480, [h, s](int x, int y) {
            const double moon = distance(x, y, 180 + 80 * s, 130) < 40 ? 1 : 0;
            // The remainder test scatters single bright pixels, about one in 997, without random
            // numbers, so they fall on the same places in every build.
            const double star = ((x * 73 + y * 151 + s) % 997) == 0 ? 1 : 0;
            const double t = y / 480.0;
            return rgb{0.1 * h.r + t * 0.2 + moon + star, 0.1 * h.g + t * 0.15 + moon + star, 0.3 * h.b + t * 0.3 + moon * 0.8 + star};
        });
    }
    struct effect {
        const char* name;
        double seconds, from, to, noise;
    };
    const effect effects[] = {{"ora1", 0.25, 300, 900, 0.1}, {"ora2", 0.5, 500, 520, 0.2},  {"ballup", 0.15, 800, 1600, 0},
                              {"kick", 0.08, 200, 80, 0.5},  {"bound", 0.06, 600, 400, 0.2}, {"fall", 0.1, 300, 150, 0.3},
                              {"burst", 0.4, 200, 60, 0.8},  {"spread", 0.2, 1200, 400, 0.4}, {"bom01", 0.6, 120, 40, 0.9},
                              {"explos", 0.7, 90, 30, 0.95}};
    // These names are bare and get their folder and ending here; the names in the next list are
    // whole relative paths and are used as they stand.
    for (const effect& e : effects)
        ok = ok && save(std::string("SE/") + e.name + ".wav", wave(tone(e.seconds, e.from, e.to, e.noise)));
    // The enemies' sounds and voices: short rising or falling calls.
    const effect enemysounds[] = {{"SE/panda.WAV", 0.2, 700, 500, 0.1},
                                  {"SE/siro.WAV", 0.3, 400, 1200, 0.2},
                                  {"SE/ice.wav", 0.25, 2000, 1500, 0.6},
                                  {"Voice/hemu/STG_01G_03A.wav", 0.3, 600, 300, 0.05},
                                  {"Voice/hemu/STG_01G_04A.wav", 0.3, 400, 700, 0.05},
                                  {"Voice/hemu/STG_01G_05A.wav", 0.4, 500, 900, 0.05},
                                  {"Voice/hemu/STG_01G_06A.wav", 0.3, 300, 800, 0.05},
                                  {"Voice/hemu/STG_04G_01A.wav", 0.4, 900, 500, 0.05},
                                  {"Voice/temiro/STG_02G_02C.wav", 0.3, 700, 350, 0.05},
                                  {"Voice/temiro/STG_02G_03C.wav", 0.3, 500, 800, 0.05},
                                  {"Voice/temiro/STG_02G_04C.wav", 0.4, 600, 1000, 0.05},
                                  {"Voice/temiro/STG_04G_01C.wav", 0.4, 1000, 600, 0.05},
                                  {"Voice/sawo_stg3/STG_03G_02B.wav", 0.3, 800, 400, 0.05},
                                  {"Voice/sawo_stg3/STG_03G_03B.WAV", 0.3, 450, 900, 0.05},
                                  {"Voice/sawo_stg3/STG_03G_04B.WAV", 0.4, 550, 1100, 0.05},
                                  {"Voice/sawo_stg3/STG_03G_05B.WAV", 0.3, 1200, 1500, 0.1}};
    for (const effect& e : enemysounds) ok = ok && save(e.name, wave(tone(e.seconds, e.from, e.to, e.noise)));
    // Enemy B's sparkle: a small bright star, a bitmap drawn without a colour key.
    std::vector<uint32_t> star(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The product term is small along the two axes and grows quickly off them, which gives
            // the star its four points. Pixel 7, 3 still has about 0.36, while 3, 3 is already 0.
            const double v = std::max(0.0, 1 - (std::fabs(x - 7.5) * std::fabs(y - 7.5)) / 12.0 - distance(x, y, 8, 8) / 10);
            const uint32_t c = uint32_t(std::lround(v * 255));
            // Red and green get three quarters of blue for a bluish light: the brightest pixels
            // have c 232 and so 174, 174, 232.
            star[size_t(y) * 16 + x] = tqimg::rgb(uint8_t(c * 3 / 4), uint8_t(c * 3 / 4), uint8_t(c));
        }
    ok = ok && save("Images/action/chars/b/mg.bmp", tqimg::writebmp24(16, 16, star));
    // The bytes are a Standard MIDI File whatever the ending says. Twelve notes of 460 ticks at
    // 120 beats a minute last 5.75 seconds.
    ok = ok && save("BGM/act01.sgt", midi({60, 64, 67, 72, 67, 64, 62, 65, 69, 74, 69, 65}, 0));
    ok = ok && save("BGM/act02.sgt", midi({57, 60, 64, 69, 64, 60, 59, 62, 65, 71, 65, 62}, 48));
    ok = ok && save("BGM/win.sgt", midi({72, 76, 79, 84, 79, 84}, 56));
    return ok ? 0 : 1;
}
