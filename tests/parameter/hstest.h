// Whole-app tests of the parameter plug-in: the real program with the base,
// probe and parameter plug-ins, fixture apps assembled from text in
// apps\t\, and the game folder apps\雲雀草\ below the current directory
// written from the same data table the sample game is built from.
#pragma once
#include <filesystem>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "apptest.h"
#include "gameart.h"
#include "parameter/hsobject.h"

namespace hstest {

// Type 9 of the fixture apps is HS.
inline constexpr int hstype = 9;
namespace hs {
enum { schedule_run, schedule_setFlag, schedule_getStatus, parameter_setActing, parameter_setMaxActing,
       parameter_setCharm, parameter_setMaxCharm, parameter_setLove, parameter_setMaxLove, parameter_update,
       render };
}

inline std::string u8s(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

inline const gameart::table& art() { return gameart::parametertable(); }
// The 16-bit pixel of part n of a picture of the game folder.
inline uint16_t px(const char* path, int part = 0) { return gameart::pixel(art(), path, part); }

// A line of the body that holds the script for good (Waiter in variable w).
inline std::string hold(int w) {
    return "hold: invokem mod:" + std::to_string(w) + ", 1, 0\njmp hold\n";
}

class HSTest : public AppTest {
protected:
    HSTest() : AppTest(basevocabulary().with({"HS"}, {}, {{TQ_HS_PLUGIN, "tpqHS.dll"}})) {}

    std::filesystem::path game;  // host path of the game folder

    void SetUp() override {
        AppTest::SetUp();
        game = root / "apps" / u8s(u8"雲雀草");
        std::string error;
        ASSERT_TRUE(gameart::write(art(), game.string(), error)) << error;
    }

    // Files of the game folder by their host name below it.
    void putgame(const std::string& file, const std::string& bytes) {
        std::filesystem::path p = game / file;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string getgame(const std::string& file) const {
        std::ifstream in(game / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // "HH:MM:SS " at the start of a line.
    static bool isstamp(const std::string& line) {
        auto two = [&](size_t at, int max) {
            if (line.size() < at + 2 || !isdigit(uint8_t(line[at])) || !isdigit(uint8_t(line[at + 1]))) return false;
            return (line[at] - '0') * 10 + (line[at + 1] - '0') <= max;
        };
        return line.size() >= 9 && two(0, 23) && line[2] == ':' && two(3, 59) && line[5] == ':' && two(6, 59) &&
               line[8] == ' ';
    }

    // The messages of log.txt, each checked for its "HH:MM:SS " stamp and
    // its CR LF line end (the log is written in text mode).
    std::vector<std::string> logged() const {
        std::string text = getgame("log.txt");
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find("\r\n", pos);
            EXPECT_NE(end, std::string::npos) << "unterminated log line";
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            EXPECT_TRUE(isstamp(line)) << line;
            out.push_back(line.size() >= 9 ? line.substr(9) : line);
            pos = end + 2;
        }
        return out;
    }

    // An app whose HS object (variable 0) starts its calendar on a day, waits
    // for it, and traces 1 before the start and the result after it.
    bool startcalendar(float day) {
        return startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2
        invokem mod:0, 10, 0
        invokef trace, -1
        invokem mod:0, 0, )" + std::to_string(day) + R"(
        invokem mod:1, 2, mod:0
        invokem mod:0, 2, mod:2
        invokef trace, mod:2
    )" + hold(1));
    }
    // Ticks until the calendar takes input; the ticks taken, or -1.
    int toinput(CHSObject* o = nullptr) {
        if (!o) o = hsobject();
        return ticksuntil([&] { return o->schedule.state == 4; }, 400);
    }

    // The HS object in a variable of main's frame.
    CHSObject* hsobject(int index = 0) const { return static_cast<CHSObject*>(var(1, index)); }

    // The tick of the first trace of a value, or -1.
    int tickof(float value) const {
        for (auto& [t, v] : timed())
            if (v == value) return t;
        return -1;
    }
    // Ticks until a condition holds (at most n); the number taken, or -1.
    template <class F>
    int ticksuntil(F done, int n = 1000) {
        for (int i = 1; i <= n; ++i) {
            tick();
            if (done()) return i;
        }
        return -1;
    }
};

}  // namespace hstest
