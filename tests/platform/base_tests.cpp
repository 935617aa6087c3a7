// Message boxes, the clock, CPU features, resources and the shell record.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/msgbox.h"
#include "platform/resources.h"
#include "platform/shell.h"

// The record list and the answer queue are shared by the whole process, so the test clears the
// list at both ends. With no answer queued, a plain box returns idok and a yes/no box idno; a
// queued answer serves one box, after which the default is back.
TEST(MessageBox, HeadlessBoxesAreRecordedAndAnswered) {
    plat::clearmessageboxes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::messagebox("zbpBase.Dllが見つかりません。", "TQCpl"), plat::idok);
    EXPECT_EQ(plat::messagebox("もう一度送信してみますか?", "ころころDASH", plat::mb_yesno), plat::idno);
    plat::queuemessageboxanswer(plat::idyes);
    EXPECT_EQ(plat::messagebox("again?", "Q", plat::mb_yesno), plat::idyes);
    EXPECT_EQ(plat::messagebox("again?", "Q", plat::mb_yesno), plat::idno);  // the queue is used up
    std::string err = testing::internal::GetCapturedStderr();
    // stderr gets "caption: text" in UTF-8.
    EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"TQCpl: zbpBase.Dllが見つかりません。\n")), std::string::npos);
    // Four calls give four records; queuing an answer adds none.
    auto rec = plat::messageboxes();
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[0].text, "zbpBase.Dllが見つかりません。");  // as given, CP932
    EXPECT_EQ(rec[0].caption, "TQCpl");
    EXPECT_EQ(rec[1].type, unsigned(plat::mb_yesno));
    plat::clearmessageboxes();
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST(Clock, HeadlessClockIsSetAndAdvancedAndWraps) {
    plat::setclock(1000);
    EXPECT_EQ(plat::timegettime(), 1000u);
    EXPECT_EQ(plat::timegettime(), 1000u);  // stands still
    plat::advanceclock(17);
    EXPECT_EQ(plat::timegettime(), 1017u);
    plat::setclock(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which 32 bits cut to 0x10.
    plat::advanceclock(0x20);
    EXPECT_EQ(plat::timegettime(), 0x10u);
    // Differences across the wrap come out right in unsigned arithmetic.
    EXPECT_EQ(plat::timegettime() - 0xFFFFFFF0u, 0x20u);
}

TEST(Cpu, OverrideKeepsOnlyRealFeatures) {
    unsigned real = plat::cpufeatures();
#if defined(__x86_64__)
    EXPECT_TRUE(real & plat::cpu_sse2);  // every x86-64 processor has SSE2
#endif
    plat::setcpuoverride(0);
    EXPECT_EQ(plat::cpufeatures(), 0u);
    EXPECT_FALSE(plat::hascpufeature(plat::cpu_mmx));
    // The override acts as a mask over the detected features: a flag the processor lacks stays off
    // although it is asked for. The equality below also needs the detected set to hold nothing
    // beyond these three flags.
    plat::setcpuoverride(plat::cpu_mmx | plat::cpu_sse2 | plat::cpu_avx2);
    EXPECT_EQ(plat::cpufeatures(), real);
    plat::clearcpuoverride();
    EXPECT_EQ(plat::cpufeatures(), real);
}

TEST(Resources, LookupByIdAndName) {
    plat::clearresources();
    const uint8_t icon[] = {1, 2, 3};
    const uint8_t logo[] = {4, 5};
    plat::registerresource(plat::rt_icon, 101, icon);
    plat::registerresource(plat::rt_bitmap, "LOGO", logo);
    auto r = plat::findresource(plat::rt_icon, 101);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2], 3);
    // "#101" is the Windows way to write a numeric id as a string, so it finds the same three
    // bytes as the number. The type may likewise be given by name.
    EXPECT_EQ(plat::findresource(plat::rt_icon, "#101").size(), 3u);
    EXPECT_EQ(plat::findresource("icon", 101).size(), 3u);
    EXPECT_TRUE(plat::findresource(plat::rt_bitmap, 101).empty());  // another type
    EXPECT_EQ(plat::findresource(plat::rt_bitmap, "logo").size(), 2u);
    EXPECT_TRUE(plat::findresource(plat::rt_bitmap, "other").empty());
    // Names match without regard to case, so this takes the place of "LOGO": the size found goes
    // from 2 to 3 bytes.
    plat::registerresource(plat::rt_bitmap, "logo", icon);  // replaces
    EXPECT_EQ(plat::findresource(plat::rt_bitmap, "LOGO").size(), 3u);
    plat::clearresources();
    EXPECT_TRUE(plat::findresource(plat::rt_icon, 101).empty());
}

TEST(Shell, HeadlessRequestsAreRecorded) {
    plat::clearshellrequests();
    EXPECT_EQ(plat::shellopen("https://example.com/?a=1&b=$(x)"), 1);
    EXPECT_EQ(plat::shellopen("apps\\demo\\readme.txt"), 1);
    // An empty target is refused and leaves no record, so three calls give two entries. The & and
    // $(x) of the first come back unchanged.
    EXPECT_EQ(plat::shellopen(""), 0);
    EXPECT_EQ(plat::shellrequests(),
              (std::vector<std::string>{"https://example.com/?a=1&b=$(x)", "apps\\demo\\readme.txt"}));
    plat::clearshellrequests();
    EXPECT_TRUE(plat::shellrequests().empty());
}
