// utl_multi_tuner on the module bench with a stand-in panel attached: its
// record, its decimation and hop, the band-centre readings on pure tones
// against 1200 log2(f / F), targets and their texts, mute, and bad targets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/tools/utl_multi_tuner.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;

namespace {

template <typename T, int Q>
struct PanelledMultiTuner : utl_multi_tuner<T, Q> {
    explicit PanelledMultiTuner(qvxcGenericNative<T, Q>* engine) : utl_multi_tuner<T, Q>(engine) {}
    ~PanelledMultiTuner() override { this->forgetGUI(); }
    void attach() { this->m_pGUI.store(qvxPanelHandle(&m_standIn)); }
    int m_standIn = 0;
};

template <typename E>
class MultiTuner : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    std::unique_ptr<PanelledMultiTuner<T, Q>> make(float rate, bool panel = true)
    {
        // The rate asked for is the one the tuner runs at. An engine with Q = 1 multiplies the
        // bench's rate by four, so it is given a quarter.
        bench.setRate(Q == 1 ? rate / 4 : rate);
        auto m = std::make_unique<PanelledMultiTuner<T, Q>>(&bench.engine());
        if (panel)
            m->attach();
        bench.prepare(*m);
        return m;
    }
    static std::vector<double> tone(double f, double fs, double seconds)
    {
        std::vector<double> x(size_t(seconds * fs));
        // Rounding through T leaves values that the engine's sample type holds exactly, so the
        // tests can demand bit-equal audio behind the tuner.
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = double(T(0.5 * std::sin(2 * M_PI * f * double(i) / fs)));
        return x;
    }
    static float cents(utl_multi_tuner<T, Q>& m, int string)
    {
        // No reading expected here is near -1000, so an unanswered parameter fails the comparisons
        // with a number.
        float c = -1000;
        m.getParameterFloat(utl_multi_tunerIds::kCents[string], &c);
        return c;
    }
};
TYPED_TEST_SUITE(MultiTuner, Engines);

}  // namespace

TEST(MultiTunerRecord, DefaultsAndLongerRecords)
{
    Bench<float, 0> bench;
    auto m = bench.create("utl_multi_tuner");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 68);
    EXPECT_EQ(m->getDefaultProcessChannels(), 1);
    Image golden(68);
    // The double starts at offset 0, so its high word lands at offset 4.
    golden.putInt(4, 0x407b8000);  // 440.0 as a little-endian double: low word 0
    // Targets count semitones, with 24 as 110 Hz: 19 is 110 x 2^(-5/12) = 82.407 Hz, and 43 is
    // 329.6 Hz.
    const int32_t targets[6] = {19, 24, 29, 34, 38, 43};
    for (int k = 0; k < 6; ++k)
        golden.putInt(12 + 4 * size_t(k), targets[k]);
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);
    EXPECT_TRUE(m->hasStateSize(72));
    EXPECT_FALSE(m->hasStateSize(73));
    std::vector<uint8_t> longer = golden.bytes;
    // Four extra bytes are accepted but not kept: the record comes back with its own 68. One more,
    // at 73, is refused.
    longer.resize(72, 0xee);
    EXPECT_EQ(bench.load(*m, longer), 1);
    EXPECT_EQ(bench.record(*m), golden.bytes);
}

TYPED_TEST(MultiTuner, DecimationAndHopFollowTheRate)
{
    struct Row {
        float fs;
        int32_t d, hop;
    };
    // The rows fit d = fs / 5000 and hop = 2048 / d, both rounded down: 48000 gives 9.6, so 9, and
    // 2048 / 9 = 227.6, so 227.
    for (const Row& r : {Row{44100, 8, 256}, Row{48000, 9, 227}, Row{96000, 19, 107}, Row{192000, 38, 53}}) {
        auto m = this->make(r.fs);
        EXPECT_EQ(m->m_decimation, r.d) << r.fs;
        EXPECT_EQ(m->m_hop, r.hop) << r.fs;
    }
}

TYPED_TEST(MultiTuner, BandCentresReadTheTones)
{
    const double fs = 44100;
    // On the note: within a cent. 83 Hz is 1200 log2(83 / 82.407) = +12.4
    // cents off; the fixed band's centre lags to about +11.6.
    auto on = this->make(fs);
    const std::vector<double> x = this->tone(82.407, fs, 3.0);
    // Unmuted, the tuner listens and passes the audio on unchanged.
    EXPECT_EQ(this->bench.render(*on, x, 512), x);
    EXPECT_NEAR(this->cents(*on, 0), 0.0, 1.0);
    auto off = this->make(fs);
    this->bench.render(*off, this->tone(83.0, fs, 3.0), 512);
    EXPECT_NEAR(1200 * std::log2(83.0 / 82.4069), 12.4, 0.05);
    EXPECT_NEAR(this->cents(*off, 0), 11.6, 0.3);
    float ratio = -1;
    off->getParameterFloat(utl_multi_tunerIds::kClarity[0], &ratio);
    EXPECT_GT(ratio, 1.0f);

    // Retarget string 6 to A 2 (110 Hz) and play 110 Hz: on the note; its
    // text names the new target.
    auto re = this->make(fs);
    re->setParameterInt(utl_multi_tunerIds::kTarget[5], 24);
    std::string text;
    re->getParameterTextLocked(utl_multi_tunerIds::kTarget[5], &text);
    EXPECT_EQ(text, "A 2");
    this->bench.render(*re, this->tone(110, fs, 3.0), 512);
    EXPECT_NEAR(this->cents(*re, 5), 0.0, 1.0);
    // The string at index 1 has 24 as its default target, so the same 110 Hz puts it on the note
    // as well.
    EXPECT_NEAR(this->cents(*re, 1), 0.0, 1.0);
}

TYPED_TEST(MultiTuner, TargetsMuteAndBadInput)
{
    auto m = this->make(48000);
    std::string text;
    for (int32_t bad : {97, -1, 1 << 30}) {
        m->setParameterInt(utl_multi_tunerIds::kTarget[0], bad);
        // Refilled each time, so that the dash has to be written by the call and cannot be left
        // over.
        text = "x";
        m->getParameterTextLocked(utl_multi_tunerIds::kTarget[0], &text);
        EXPECT_EQ(text, "-") << bad;
    }
    // 96 shows the dash too, and the next string's text is unaffected: 29 is five semitones above
    // A 2.
    m->setParameterInt(utl_multi_tunerIds::kTarget[1], 96);
    m->getParameterTextLocked(utl_multi_tunerIds::kTarget[1], &text);
    EXPECT_EQ(text, "-");
    m->getParameterTextLocked(utl_multi_tunerIds::kTarget[2], &text);
    EXPECT_EQ(text, "D 2");
    bool b = true;
    // This parameter can be read but not set. The flag starts as true so that the read has to
    // change it.
    EXPECT_FALSE(m->setParameterBool(utl_multi_tunerIds::kNoise, true));
    EXPECT_TRUE(m->getParameterBool(utl_multi_tunerIds::kNoise, &b));
    EXPECT_FALSE(b);

    const std::vector<double> x = this->tone(196, 48000, 1.0);
    this->bench.setBool(*m, utl_multi_tunerIds::kMute, true);
    EXPECT_EQ(this->bench.render(*m, x, 256), std::vector<double>(x.size(), 0.0));
    // The first string still has the last bad target from the loop above.
    EXPECT_EQ(this->cents(*m, 0), 0.0f);  // not tuned: 0 cents
    EXPECT_TRUE(std::isfinite(this->cents(*m, 3)));
    auto bare = this->make(48000, false);
    this->bench.setBool(*bare, utl_multi_tunerIds::kMute, true);
    EXPECT_EQ(this->bench.render(*bare, x, 256), x);
    // Without a panel the mute is ignored, and the write position shows that no sample was stored.
    EXPECT_EQ(bare->m_writePosition, 0);

    // A NaN reference or NaN audio leaves every reading finite.
    auto n = this->make(48000);
    this->bench.setFloat(*n, utl_multi_tunerIds::kReferenceA, std::numeric_limits<float>::quiet_NaN());
    std::vector<double> noisy = x;
    noisy[100] = std::numeric_limits<double>::quiet_NaN();
    this->bench.render(*n, noisy, 256);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(std::isfinite(this->cents(*n, k))) << k;
}

TYPED_TEST(MultiTuner, BlockSizesGiveTheSameReadings)
{
    const std::vector<double> x = this->tone(83.0, 44100, 2.0);
    std::vector<float> reference;
    // Exact equality means the analysis has to be timed by counted samples and not by block
    // boundaries. The first size, 1, supplies the reference.
    for (int32_t block : {1, 7, 256, 4096}) {
        auto m = this->make(44100);
        this->bench.render(*m, x, block);
        std::vector<float> readings;
        for (int k = 0; k < 6; ++k)
            readings.push_back(this->cents(*m, k));
        if (reference.empty())
            reference = readings;
        else
            EXPECT_EQ(readings, reference) << block;
    }
    // Guards against six zeros agreeing with each other: 83 Hz is sharp of the first string's
    // note.
    EXPECT_NE(reference[0], 0.0f);
}
