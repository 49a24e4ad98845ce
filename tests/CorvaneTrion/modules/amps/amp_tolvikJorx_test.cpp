// The complete Jorx amplifier is the Jorx preamp's circuit under its own
// name: its record differs in one word, its output is the preamp's sample for
// sample, its board is the preamp's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikJorx.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

// Compares the amplifier module with the preamp module by building both on one bench and checking
// record bytes, rendered samples and board lines. Records link the two: what one module saves is
// loaded into the other, so both hold the same state before they are prepared and rendered. Each
// test runs once for every engine type listed in Engines.
template <typename E>
class JorxAmp : public qvxModuleHarness::BenchAt48k<E> {};
TYPED_TEST_SUITE(JorxAmp, Engines);

}  // namespace

TYPED_TEST(JorxAmp, IdentityAndRecord)
{
    auto& b = this->bench;
    auto m = b.create("amp_tolvikJorx");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_tolvikJorx");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2720);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Tolvik Collection/Jorx 4x12/bo bmx3 (b).ewav");
    Image golden = tolvikImages::jorx(Image(2720));
    // Word 1500 (1444 + 56) is the one place where the amplifier's image departs from the
    // preamp's, so only that float is overwritten before the comparison.
    golden.putFloat(1444 + 56, 0.99f);
    EXPECT_EQ(firstDifference(b.record(*m), golden.bytes), -1);
    // Against the preamp's defaults: the output pair's class word alone.
    auto pre = b.create("pre_tolvikJorx");
    std::vector<uint8_t> amp = b.record(*m), preamp = b.record(*pre);
    EXPECT_EQ(firstDifference(amp, preamp), 1500);
    // Once the four bytes of the word at 1500 are made equal, comparing the whole vectors shows
    // that no later byte differs; firstDifference alone stops at the first.
    amp[1500] = preamp[1500], amp[1501] = preamp[1501], amp[1502] = preamp[1502], amp[1503] = preamp[1503];
    EXPECT_EQ(amp, preamp);

    // The preamp's record loads byte for byte and reads back unchanged.
    b.setFloat(*pre, pre_tolvikJorxIds::kAmpPresence, 3.5f);
    b.setBool(*pre, pre_tolvikJorxIds::kSelectClean, true);
    const std::vector<uint8_t> saved = b.record(*pre);
    ASSERT_EQ(b.load(*m, saved), 1);
    EXPECT_EQ(b.record(*m), saved);
    // Prepared first, so the value read back has also survived the preparation.
    b.prepare(*m);
    EXPECT_EQ(b.getFloat(*m, amp_tolvikJorxIds::kAmpPresence), 3.5f);
}

TYPED_TEST(JorxAmp, PlaysThePreampsCircuitSampleForSample)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.05), rate);
    for (int32_t channel : {amp_tolvikJorxIds::kUltra, amp_tolvikJorxIds::kCrunch, amp_tolvikJorxIds::kClean}) {
        auto amp = b.create("amp_tolvikJorx");
        auto pre = b.create("pre_tolvikJorx");
        b.setBool(*amp, channel, true);
        b.setFloat(*amp, amp_tolvikJorxIds::kAmpPresence, 7.0f);
        // Loading the amplifier's record carries over the channel, the presence and the word at
        // 1500, which differs by default. It has to happen before both are prepared.
        ASSERT_EQ(b.load(*pre, b.record(*amp)), 1);
        b.prepare(*amp);
        b.prepare(*pre);
        const std::vector<double> ya = b.render(*amp, x, 256);
        // Two silent outputs would also compare equal, so the level is checked first.
        EXPECT_GT(rms(ya), 1e-4) << channel;
        EXPECT_EQ(ya, b.render(*pre, x, 256)) << channel;
    }
}

TYPED_TEST(JorxAmp, TheBoardIsThePreamps)
{
    auto& b = this->bench;
    RecordingBoard amp, pre;
    // Both boards start at the same column, since the column shows up in the recorded lines.
    amp.m_column = pre.m_column = 1;
    EXPECT_EQ(b.create("amp_tolvikJorx")->fillTweakDialog(&amp), 1);
    b.create("pre_tolvikJorx")->fillTweakDialog(&pre);
    EXPECT_EQ(amp.lines(), pre.lines());
    EXPECT_EQ(amp.lines().size(), 30u);
    EXPECT_EQ(amp.lines().front(), "15:Triode (V1A)@1");
}
