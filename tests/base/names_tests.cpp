// Files that scripts name, through every loader: a name may reach another
// folder under the runtime tree, but one that leaves the tree (by ".." or a
// link) or reaches a pipe or a device is a file that cannot be opened, with
// that loader's own failure and message, and never holds the script up.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "apptest.h"
#include "engine/image.h"
#include "jz3/imagefile.h"
#include "jz3/music.h"
#include "jz3/sound.h"
#include "soundtools/soundtools.h"
#include "sound/sound.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

struct box {
    std::string text, caption;
    bool operator==(const box&) const = default;
};

class NamedFiles;

// One loader: the script type and call (NAME stands for the name, OBJ for
// the object's variable), the fixture file it reads, whether object i holds
// what a file gave it, and the messages a file that cannot be opened gives.
struct loader {
    std::string label;
    std::string type;
    std::string ext;  // added to every name; empty when the loader adds its own
    std::function<bytes(NamedFiles&)> fixture;
    std::string call;
    std::function<bool(NamedFiles&, int)> loaded;
    std::function<std::vector<box>(NamedFiles&, const std::string&)> failed;
};

void PrintTo(const loader& l, std::ostream* os) { *os << l.label; }

class NamedFiles : public AppTest, public ::testing::WithParamInterface<loader> {
protected:
    NamedFiles() : AppTest(basevocabulary().with({"Sound", "CD", "DMusic"}, {}, {{TQ_SOUND_PLUGIN, "tqpSound.dll"}})) {}

    fs::path outside;  // a folder beside the runtime tree
    void SetUp() override {
        AppTest::SetUp();
        std::string tmpl = (root.parent_path() / "outside-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        outside = tmpl;
    }
    void TearDown() override {
        AppTest::TearDown();
        std::error_code ec;
        fs::remove_all(outside, ec);
    }

public:
    // The app folder's path as the loaders join it.
    std::string joined(const std::string& name) const { return plat::getcurrentdirectory() + "\\" + folder + name; }
    Image* img(int i) const { return image(1, i); }
    Sound* snd(int i) const { return static_cast<Sound*>(var(1, i)); }
    DMusic* music(int i) const { return static_cast<DMusic*>(var(1, i)); }
    std::vector<uint8_t> bytesof(const std::string& file) { return readfile(file); }
    void writemodule(const std::string& file, const std::string& body) { module(file, body); }
    void writebmp(const std::string& file, int w, int h) { bmp(file, w, h, 0x808080); }
};

void put(const fs::path& p, const bytes& b) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::string quoted(const std::string& s) {
    std::string q;
    for (char c : s) {
        if (c == '\\') q += '\\';
        q += c;
    }
    return q;
}

std::string replaced(std::string s, const std::string& what, const std::string& with) {
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.replace(at, what.size(), with);
    return s;
}

bytes bitmap(NamedFiles& t) {
    t.writebmp("shape.bmp", 5, 3);
    return t.bytesof("shape.bmp");
}

bool shaped(NamedFiles& t, int i) { return t.img(i) && t.img(i)->sprite && t.img(i)->sprite->getwidth() == 5; }

std::vector<box> cannotopen(NamedFiles& t, const std::string& name) {
    return {{t.joined(name) + "が開けません。", "jz3DXGDLL"}};
}
std::vector<box> nomessage(NamedFiles&, const std::string&) { return {}; }

const loader loaders[] = {
    {"bitmap", "Image", ".bmp", bitmap, "invokem OBJ, 1, NAME, 0, 0", shaped, cannotopen},
    {"cmp", "Image", ".cmp",
     [](NamedFiles&) {
         tqimg::cmpsource c;
         c.width = 5;
         c.height = 3;
         c.red.assign(15, 1);
         c.green.assign(15, 2);
         c.blue.assign(15, 3);
         return tqimg::writecmp(c);
     },
     "invokem OBJ, 1, NAME, 0, 0", shaped, cannotopen},
    // A movie that cannot be opened is a one-pixel picture, without a word.
    {"movie", "Image", ".mpg",
     [](NamedFiles&) {
         std::ifstream in(std::string(TQ_MOVIE_SEEDS) + "/mpeg1.mpg", std::ios::binary);
         return bytes(std::istreambuf_iterator<char>(in), {});
     },
     "invokem OBJ, 1, NAME, 0, 0",
     [](NamedFiles& t, int i) { return t.img(i) && t.img(i)->sprite && t.img(i)->sprite->getwidth() > 1; },
     nomessage},
    {"alpha map", "Image", ".bmp",
     [](NamedFiles& t) {
         t.writebmp("pic.bmp", 4, 4);
         return tqimg::writealphabmp(4, 4, bytes(16, 200));
     },
     "invokem OBJ, 1, \"pic.bmp\", 0, 0\ninvokem OBJ, 2, NAME",
     [](NamedFiles& t, int i) {
         return t.img(i) && t.img(i)->sprite && t.img(i)->sprite->alphamap && t.img(i)->sprite->alphamap->map;
     },
     nomessage},
    {"animation", "Image", ".txt",
     [](NamedFiles& t) {
         t.writebmp("pic.bmp", 4, 4);
         std::string a = "header\n0\npic.bmp\n0\n0\n0\n2\n2\n0\n0\n600\n\n";
         return bytes(a.begin(), a.end());
     },
     "invokem OBJ, 3, NAME", [](NamedFiles& t, int i) { return t.img(i) && t.img(i)->anim != nullptr; },
     [](NamedFiles&, const std::string& name) {
         return std::vector<box>{{"アニメーションファイルの読み込みに失敗しました。", name}};
     }},
    {"font", "Image", ".fnt",
     [](NamedFiles& t) {
         t.writebmp("pic.bmp", 4, 4);
         tqimg::fntsource f;
         f.height = -23;
         f.facename = "TestFace";
         return tqimg::writefnt(f);
     },
     "invokem OBJ, 1, \"pic.bmp\", 0, 0\ninvokem OBJ, 8, NAME",
     [](NamedFiles& t, int i) {
         return t.img(i) && t.img(i)->sprite && t.img(i)->sprite->font &&
                t.img(i)->sprite->font->logfont.lfHeight == -23;
     },
     nomessage},
    {"wave", "Sound", ".wav",
     [](NamedFiles&) {
         tqsnd::wavsource w;
         w.samples.assign(200, 1000);
         return tqsnd::writewav(w);
     },
     "invokem OBJ, 0, NAME", [](NamedFiles& t, int i) { return t.snd(i) && t.snd(i)->buffer && t.snd(i)->buffer->wave; },
     nomessage},
    {"music", "DMusic", ".mid",
     [](NamedFiles&) {
         tqsnd::smfsource s;
         s.tracks.push_back({{tqsnd::noteon(0, 0, 60, 100), tqsnd::noteoff(480, 0, 60)}});
         return tqsnd::writesmf(s);
     },
     "invokem OBJ, 0, NAME",
     [](NamedFiles& t, int i) { return t.music(i) && t.music(i)->music && t.music(i)->music->segment; },
     [](NamedFiles& t, const std::string& name) {
         return std::vector<box>{{"DMUS_E_LOADER_FAILEDOPEN", "OK"},
                                 {"セグメントファイルが読み込めませんでした。", t.joined(name)}};
     }},
    // A module that runs traces 100 before the caller goes on.
    {"module", "Module", "",
     [](NamedFiles& t) {
         t.writemodule("shape", "invokef trace, 100\nend\n");
         return t.bytesof("shape.bin");
     },
     "invokem OBJ, 0, NAME", nullptr, nomessage},
};

TEST_P(NamedFiles, OnlyRegularFilesInsideTheTreeAreRead) {
    const loader& l = GetParam();
    const std::string ext = l.ext.empty() ? ".bin" : l.ext;
    const bytes good = l.fixture(*this);
    ASSERT_FALSE(good.empty());
    const fs::path app = root / "apps" / name;
    put(app / ("good" + ext), good);
    put(root / "apps" / "sib" / ("x" + ext), good);
    put(outside / ("f" + ext), good);
    fs::create_symlink(outside / ("f" + ext), app / ("out" + ext));
    fs::create_symlink("/dev/zero", app / ("zero" + ext));
    ASSERT_EQ(::mkfifo((app / ("pipe" + ext)).c_str(), 0600), 0);

    struct row {
        std::string name;
        bool read;
    };
    const std::string up = "..\\..\\..\\" + outside.filename().string() + "\\f";
    const row rows[] = {
        {"good", true},
        {"..\\sib\\x", true},  // another folder under the tree
        {up, false},           // out of the tree
        {"out", false},        // a link to a file out of the tree
        {"pipe", false},       // a pipe: opening it would wait for a writer
        {"zero", false},       // a device that never ends
        {"missing", false},
    };
    // Each name in an app of its own (one movie plays at a time): the call,
    // then a trace that shows the script went on.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = r.name + l.ext;
        std::string body = "decl " + l.type + "\ndecl Waiter\ninvokem mod:1, 1, 1\n";
        body += replaced(replaced(l.call, "OBJ", "mod:0"), "NAME", "\"" + quoted(file) + "\"");
        body += "\ninvokef trace, 1\nhold: invokem mod:1, 1, 0\njmp hold\n";
        ASSERT_TRUE(startapp(body));
        tick(3);
        std::vector<float> traced{1};
        if (!l.loaded && r.read) traced.insert(traced.begin(), 100);
        EXPECT_EQ(traces(), traced);
        if (l.loaded) {
            EXPECT_EQ(l.loaded(*this, 0), r.read);
        }
        std::vector<box> expected = r.read ? std::vector<box>{} : l.failed(*this, file);
        std::vector<box> shown;
        for (auto& b : boxes()) shown.push_back({b.text, b.caption});
        EXPECT_EQ(shown.size(), expected.size());
        for (size_t i = 0; i < shown.size() && i < expected.size(); ++i) {
            EXPECT_EQ(shown[i].text, expected[i].text) << i;
            EXPECT_EQ(shown[i].caption, expected[i].caption) << i;
        }
        finish();
        plat::clearmessageboxes();
    }
}

INSTANTIATE_TEST_SUITE_P(Loaders, NamedFiles, ::testing::ValuesIn(loaders), [](const auto& info) {
    std::string s;
    for (char c : info.param.label) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return s;
});

}  // namespace

namespace {

// An animation file is a few hundred bytes; one longer than any text file
// the system reads is not one, whatever it holds after its records.
TEST_F(AppTest, AnAnimationFileLongerThanAnyIsNotRead) {
    bmp("pic.bmp", 4, 4, 0x808080);
    const std::string records = "header\n0\npic.bmp\n0\n0\n0\n2\n2\n0\n0\n600\n\n";
    writetext("ok.txt", records + std::string(1000, 'x') + "\n");
    std::string padded = records;
    while (padded.size() <= plat::maxtextfile) padded += std::string(1023, 'x') + "\n";
    writetext("long.txt", padded);
    ASSERT_TRUE(startapp(R"(
        decl Image              ; 0
        decl Image              ; 1
        decl Waiter             ; 2
        invokem mod:2, 1, 1
        invokem mod:0, 3, "ok.txt"
        invokem mod:1, 3, "long.txt"
        invokef trace, 1
hold:   invokem mod:2, 1, 0
        jmp hold
)"));
    tick(3);
    EXPECT_NE(image(1, 0)->anim, nullptr);
    EXPECT_EQ(image(1, 1)->anim, nullptr);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "アニメーションファイルの読み込みに失敗しました。");
    EXPECT_EQ(boxes()[0].caption, "long.txt");
}

}  // namespace
