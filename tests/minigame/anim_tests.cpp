// Actor animation files: the reader's line rules, the animation step, the
// records kept while a loop runs, switches to other files, leading and
// self-referencing continues; the circle hit test and the game folder.
#include <fstream>

#include "gamefixture.h"
#include "minigame/actor.h"
#include "minigame/datapath.h"

namespace {

using Anim = GameTest;

std::vector<ActorAnimRecord> parse(const std::string& text) {
    std::vector<ActorAnimRecord> out;
    parseanimfile(text, out);
    return out;
}

// An animation file in the fixture tree (not below the game folder).
void writeanim(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

}  // namespace

TEST(AnimParse, ValueLinesReadLikeAtoi) {
    struct Case {
        const char* line;
        int32_t value;
    } cases[] = {
        {"  -5x", -5}, {"", 0}, {"abc", 0}, {"+12", 12}, {"\t 7 8", 7}, {"-", 0},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases) {
        std::string text = std::string("0\n") + c.line + "\n0\n0\n0\n0\n0\n0\n0\n\n";
        auto r = parse(text);
        ASSERT_EQ(r.size(), 1u) << c.line;
        EXPECT_EQ(r[0].values[0], c.value) << c.line;
    }
}

TEST(AnimParse, OnlyTheFirstCharacterStartsARecord) {
    auto r = parse("0junk\n1\n2\n3\n4\n5\n6\n7\n8\nskipped\n2 ignored\n1xyz\nnext.txt\nplain\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, actorpicture);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r[0].values[i], i + 1);
    EXPECT_EQ(r[1].kind, actorcontinue);
    EXPECT_EQ(r[1].name, "next.txt");
}

TEST(AnimParse, TheLineAfterTheValuesIsSkippedWhateverItHolds) {
    // "1" after the eighth value does not start a continue record.
    auto r = parse("0\n0\n0\n0\n32\n48\n0\n0\n10\n1\nnot a path\n");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].values[7], 10);
}

TEST(AnimParse, LongLinesArriveInPiecesOf259) {
    // A continue path of 300 characters: its first 259 are the path, the
    // rest a line of its own, which starts with "0" and so begins a record.
    std::string path(259, 'a');
    std::string text = "1\n" + path + "0" + std::string(40, 'b') + "\n1\n2\n3\n4\n5\n6\n7\n8\n";
    auto r = parse(text);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].name, path);
    EXPECT_EQ(r[1].kind, actorpicture);
    EXPECT_EQ(r[1].values[0], 1);
    // 259 characters then the line feed: the feed arrives as an empty line.
    auto s = parse("1\n" + std::string(259, 'c') + "\n");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].name.size(), 259u);
}

TEST(AnimParse, RecordsCutOffByTheEndAreDropped) {
    EXPECT_TRUE(parse("").empty());
    EXPECT_TRUE(parse("0\n1\n2\n").empty());
    EXPECT_TRUE(parse("1\n").empty());
    // The skipped line may be missing at the very end.
    EXPECT_EQ(parse("0\n1\n2\n3\n4\n5\n6\n7\n8").size(), 1u);
    EXPECT_EQ(parse("1\nloop.txt").at(0).name, "loop.txt");
}

TEST_F(Anim, ALoopShowsItsFrameTenTicksAndKeepsItsRecordsWhenTheFileChanges) {
    writeanim("loop.txt", "0\n1\n0\n0\n32\n48\n0\n0\n10\n\n1\nloop.txt\n");
    Actor a;
    ASSERT_EQ(a.readanimfile("loop.txt"), 1);
    ActorAnimFrame* first = a.frames;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(a.curframe, first);
    EXPECT_EQ(first->rect().right, 32);
    EXPECT_EQ(first->rect().bottom, 48);
    // The file is replaced on disk: the loop never reads it again.
    writeanim("loop.txt", "0\n0\n5\n5\n6\n6\n0\n0\n1\n\n");
    for (int tick = 1; tick <= 35; ++tick) {
        a.stepanimation();
        EXPECT_EQ(a.curframe, first) << tick;
        EXPECT_EQ(a.animcounter, tick % 10) << tick;
    }
    EXPECT_EQ(a.frames->rect().right, 32);
}

TEST_F(Anim, AContinueSwitchesToTheOtherFilesFirstFrameWhenTheFrameRunsOut) {
    writeanim("one.txt", "0\n0\n0\n0\n1\n1\n0\n0\n3\n\n1\ntwo.txt\n");
    writeanim("two.txt", "0\n0\n7\n7\n9\n9\n0\n0\n2\n\n1\ntwo.txt\n");
    Actor a;
    ASSERT_EQ(a.readanimfile("one.txt"), 1);
    a.stepanimation();
    a.stepanimation();
    EXPECT_EQ(a.curframe->rect().left, 0);
    a.stepanimation();  // the third frame of the first picture ran out
    ASSERT_NE(a.curframe, nullptr);
    EXPECT_EQ(a.curframe->rect().left, 7);
    EXPECT_STREQ(a.animfile, "two.txt");
    EXPECT_EQ(a.animcounter, 0);
}

TEST_F(Anim, DurationsOfZeroOrLessShowOneFrameAndTheLastPictureHolds) {
    writeanim("short.txt", "0\n0\n1\n1\n2\n2\n0\n0\n0\n\n0\n0\n2\n2\n3\n3\n0\n0\n-4\n\n0\n0\n3\n3\n4\n4\n0\n0\n1\n\n");
    Actor a;
    ASSERT_EQ(a.readanimfile("short.txt"), 1);
    EXPECT_EQ(a.curframe->rect().left, 1);
    a.stepanimation();
    EXPECT_EQ(a.curframe->rect().left, 2);
    a.stepanimation();
    EXPECT_EQ(a.curframe->rect().left, 3);
    // No record after the last picture: it stays.
    for (int i = 0; i < 5; ++i) a.stepanimation();
    EXPECT_EQ(a.curframe->rect().left, 3);
}

TEST_F(Anim, LeadingContinuesAreFollowedAndSelfReferencesEnd) {
    writeanim("lead.txt", "1\ntarget.txt\n");
    writeanim("target.txt", "0\n0\n4\n4\n8\n8\n0\n0\n5\n\n");
    writeanim("self.txt", "1\nself.txt\n");
    writeanim("empty.txt", "");
    Actor a;
    ASSERT_EQ(a.readanimfile("lead.txt"), 1);
    ASSERT_NE(a.curframe, nullptr);
    EXPECT_EQ(a.curframe->kind, actorpicture);
    EXPECT_EQ(a.curframe->rect().left, 4);
    EXPECT_STREQ(a.animfile, "target.txt");

    Actor b;
    EXPECT_EQ(b.readanimfile("self.txt"), 1);
    EXPECT_EQ(b.frames, nullptr);
    EXPECT_EQ(b.curframe, nullptr);
    b.stepanimation();
    EXPECT_EQ(b.curframe, nullptr);

    Actor c;
    EXPECT_EQ(c.readanimfile("empty.txt"), 1);
    EXPECT_EQ(c.frames, nullptr);
    EXPECT_EQ(c.readanimfile("missing.txt"), 0);
    EXPECT_EQ(c.frames, nullptr);
}

TEST_F(Anim, AnActorWithoutRecordsDrawsNothingOnceItAskedForAnAnimation) {
    writeanim("empty.txt", "");
    Actor a;
    ASSERT_EQ(a.load(dataPath("Images\\action\\chars\\soran\\soran.cmp").c_str(), 1, 1), 1);
    a.draw(0);
    EXPECT_NE(jz3SpriteRender::s_back, nullptr);  // never asked: the whole image
    jz3SpriteRender::freelists();
    a.readanimfile("empty.txt");
    a.draw(0);
    EXPECT_EQ(jz3SpriteRender::s_back, nullptr);
}

TEST_F(Anim, CircleHitTestIsStrict) {
    Actor a;
    a.hitsize = 36;
    a.hitx = 24;
    a.hity = 48;
    a.setposition(100, 100);
    EXPECT_EQ(a.circlehittest(124, 148, 0), 1);
    EXPECT_EQ(a.circlehittest(141, 148, 0), 1);
    EXPECT_EQ(a.circlehittest(142, 148, 0), 0);  // 18 is not less than 18
    EXPECT_EQ(a.circlehittest(146, 148, 5), 1);
    EXPECT_EQ(a.circlehittest(147, 148, 5), 0);
    // Far points do not overflow.
    EXPECT_EQ(a.circlehittest(INT32_MAX, INT32_MIN, 16), 0);
    EXPECT_EQ(a.hitTest(124, 148, 0), 0);  // the base class never hits
}

TEST(DataPath, IsTheFixedGameFolderFollowedByTheName) {
    EXPECT_EQ(dataPath("BGM\\act01.sgt"), "apps\\雲雀草\\BGM\\act01.sgt");
    std::string first = dataPath("a");
    std::string second = dataPath("b");
    EXPECT_EQ(first, "apps\\雲雀草\\a");
    EXPECT_EQ(second, "apps\\雲雀草\\b");
}
