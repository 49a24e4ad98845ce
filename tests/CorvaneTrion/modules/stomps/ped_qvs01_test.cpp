// The tube distortion pedal: its 1144-byte record, the values its knobs
// derive, the inverted dry path, and its circuit on the module bench.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/stomps/ped_qvs01.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/CorvaneTrion/modules/stomps/stompTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;
using namespace stompTestSupport;
using tolvikImages::putStack;
using tolvikImages::putTube;

namespace {

// Checks the pedal from its stored bytes to its sound, with the typed cases repeated for each
// engine type in Engines. The image helpers build the expected record, which is compared byte by
// byte after a load, a prepare and a reset. Knob cases set a value by id on a prepared module and
// read the filter frequencies and gains it leads to. Rendering cases then look at the dry path, at
// block sizes and channels, and at extreme values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename E>
class PedQvs01 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Pedal = ped_qvs01<T, Q>;
    Bench<T, Q> bench;
    // The initialiser uses bench, so this member has to stay below it.
    typename Bench<T, Q>::Owned module = bench.create("ped_qvs01");

    Pedal& pedal() { return *dynamic_cast<Pedal*>(module.get()); }
    void prepare(float rate = 48000)
    {
        bench.setRate(rate);
        bench.prepare(*module);
    }
};
TYPED_TEST_SUITE(PedQvs01, Engines);

void putFilter(Image& image, size_t at, float hz, float bandDb, float q, int32_t type)
{
    image.putFloat(at, hz).putFloat(at + 4, bandDb).putFloat(at + 8, q).putFloat(at + 12, 0.0f).putInt(at + 16, type);
}

// Overlays the default words on the given image, so the same function serves for a fresh record
// and for a patterned one after a reset.
Image defaults(Image image = Image(1144))
{
    putFilter(image, 0, 723.0f, 0.0f, 0.5f, 5);
    image.putFloat(36, 3.0f);
    putFilter(image, 40, 2323.0f, 0.0f, 0.25f, 1);
    putFilter(image, 76, 5.0f, 0.0f, 0.5f, 5);
    putFilter(image, 112, 2340.0f, 4.0f, 0.25f, 1);
    putStack(image, 148, 5, 5, 5, 3);
    // Offset 160 lies inside the tone-stack record that starts at 148, so this write has to follow
    // putStack to decide the word's final value.
    image.putFloat(160, 0.0f).putFloat(296, 0.0f);
    image.putFloat(300, 1.5f).putFloat(304, 0.5f).putInt(308, 2);
    image.putFloat(376, 4.5f).putFloat(380, 0.5f).putInt(384, 0);
    image.putFloat(452, 2.0f).putFloat(456, 0.5f);
    // The three tube records are 180 bytes apart and start with their type. The pairs are an
    // offset within the record and the float to put there, so {40, 50.0f} lands at byte 500 here.
    putTube(image, 460, 2, {{40, 50.0f}, {84, 1.0f}, {116, -6.0f}});
    putTube(image, 640, 2, {{40, 50.0f}, {84, 1.0f}, {116, -3.0f}});
    putTube(image, 820, 1, {{40, 50.0f}, {84, 1.0f}, {116, -7.0f}});
    image.putFloat(1000, 0.0f).putFloat(1004, 0.5f).putInt(1008, 1);
    image.putFloat(1076, 100.0f);
    return image;
}

}  // namespace

TYPED_TEST(PedQvs01, DefaultsRoundTripAndANullRecordWritesOnlyItsFields)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 1144);
    EXPECT_EQ(this->module->getDefaultProcessChannels(), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults().bytes), -1);

    Image program(1144);
    for (size_t at = 0; at < 1144; ++at)
        program.bytes[at] = uint8_t(at * 17 + 9);
    // Four knobs get values away from their defaults, such as 6 for the gain's 3, so the reset
    // below has something to undo.
    program = defaults(program).putFloat(36, 6.0f).putFloat(148, 2.0f).putFloat(296, 4.0f).putFloat(452, 5.0f);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepare();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    this->module->resetPreset();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults(program).bytes), -1);

    Bench<double, 1> doubles;
    auto d = doubles.create("ped_qvs01");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
    auto& pedal = *dynamic_cast<ped_qvs01<double, 1>*>(d.get());
    // The low pass follows the loaded gain of 6: 8500 - 250 * 6 = 7000 Hz. The stored value alone
    // would not show that the load reached the circuit.
    EXPECT_NEAR(pedal.m_inputLowPass.m_frequency, 7000.0, 1e-3);
}

TYPED_TEST(PedQvs01, KnobsDeriveTheirValues)
{
    this->prepare();
    auto& p = this->pedal();
    // At the default gain of 3 the frequency is 8500 - 250 * 3 = 7750 Hz, for the input and the
    // output low pass alike; the loop below checks both ends of that line.
    EXPECT_NEAR(double(p.m_inputLowPass.m_frequency), 7750.0, 1e-3);
    EXPECT_NEAR(double(p.m_outputLowPass.m_frequency), 7750.0, 1e-3);
    EXPECT_NEAR(double(p.m_interstageLowPass.m_frequency), 5000.0, 1e-3);
    EXPECT_NEAR(double(p.m_preGain), 0.3, 1e-7);
    EXPECT_NEAR(double(p.m_mufflerGain), 0.3, 1e-7);
    EXPECT_NEAR(double(p.m_mufflerGainInverse), 3.3333, 1e-4);
    EXPECT_NEAR(double(p.m_outputLevel), 0.0992, 5e-5);   // exp(-20 / 8.656)
    EXPECT_NEAR(double(p.m_coolPeak.m_bandGainDb), 0.75, 1e-6);
    EXPECT_NEAR(double(p.m_coolShelf850.m_bandGainDb), 0.25, 1e-6);
    EXPECT_NEAR(double(p.m_coolShelf2500.m_bandGainDb), -0.125, 1e-6);
    EXPECT_NEAR(double(p.m_coolPeak.m_gain), std::exp(-0.5 / 8.656), 1e-6);

    for (auto [gain, hz] : {std::pair{10.0f, 6000.0}, {0.0f, 8500.0}}) {
        this->bench.setFloat(*this->module, ped_qvs01Ids::kGain, gain);
        EXPECT_NEAR(double(p.m_inputLowPass.m_frequency), hz, 1e-3);
        EXPECT_NEAR(double(p.m_outputLowPass.m_frequency), hz, 1e-3);
    }
    // Mix is not limited to 100: the wet gain is 150 / 100 = 1.5, and the dry gain is what is left
    // to 1, so it turns negative.
    this->bench.setFloat(*this->module, ped_qvs01Ids::kMix, 150.0f);
    EXPECT_NEAR(double(p.m_wet), 1.5, 1e-6);
    EXPECT_NEAR(double(p.m_dry), -0.5, 1e-6);
    // NaN counts as 0.5 per cent, hence the wet gain of 0.005. Until the next prepare the state
    // keeps the raw NaN, and only the read by id shows the substitute.
    this->bench.setFloat(*this->module, ped_qvs01Ids::kMix, kNaN);
    EXPECT_NEAR(double(p.m_wet), 0.005, 1e-8);
    EXPECT_TRUE(std::isnan(p.state().mix));
    EXPECT_EQ(this->bench.getFloat(*this->module, ped_qvs01Ids::kMix), 0.5f);
    this->bench.setFloat(*this->module, ped_qvs01Ids::kLevel, 1e-40f);
    EXPECT_NEAR(double(p.m_outputLevel), 0.0992, 5e-5);
    // The inverse is otherwise the plain reciprocal, 1 / 0.3 = 3.3333 at the defaults, which would
    // be infinite for a gain of zero.
    this->bench.setFloat(*this->module, ped_qvs01Ids::kMuffler, -1.0f);   // no drive into the transformer
    EXPECT_TRUE(std::isfinite(double(p.m_mufflerGainInverse)));
    for (int32_t id : {235, 240, 0, 999}) {
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }

    // A prepare writes the sanitised knobs back; the tone stack's stay raw.
    this->bench.setFloat(*this->module, ped_qvs01Ids::kTreble, kNaN);
    // The mix is still NaN from above, and this second prepare is what turns the stored value into
    // 0.5. Any set of the mix in between would spoil the check.
    this->prepare();
    EXPECT_EQ(p.state().mix, 0.5f);
    EXPECT_TRUE(std::isnan(p.state().tonestack.treble));

    RecordingBoard board;
    EXPECT_EQ(this->module->fillTweakDialog(&board), 1);
    ASSERT_EQ(board.m_entries.size(), 10u);
    EXPECT_EQ(board.m_entries[0].label, "Input stage tube");
    EXPECT_EQ(board.m_entries[5].label, "Distortion stage tube");
    EXPECT_EQ(board.m_entries[7].label, "Tonestack");
    EXPECT_EQ(board.m_entries[9].label, "Post filter");
    EXPECT_EQ(board.columns(), 10);
}

TYPED_TEST(PedQvs01, MixZeroIsTheDryInputInverted)
{
    this->prepare();
    this->bench.setFloat(*this->module, ped_qvs01Ids::kMix, 0.0f);
    const std::vector<double> x = pluck(2000, 48000, 0.7);
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    // The factor is rounded from 0.99208, an error of about 8e-5 of the input, which the tolerance
    // of 1e-3 leaves room for.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], -0.992 * x[i], 1e-3 * std::fabs(x[i]) + 1e-12) << i;   // -10 exp(-20 / 8.656)
}

TYPED_TEST(PedQvs01, BlocksAndChannelsDoNotChangeASample)
{
    const std::vector<double> x = pluck(9000, 48000, 0.5);
    // The second signal differs from the first in rate and level, so a leak between the channels
    // changes the samples of the stereo run.
    const std::vector<double> z = pluck(9000, 30000, 0.2);
    std::vector<double> reference;
    for (int32_t block : {4096, 1, 7, 256}) {
        SCOPED_TRACE(block);
        const std::vector<double> y = renderFresh(this->bench, "ped_qvs01", x, block);
        EXPECT_TRUE(allFinite(y));
        EXPECT_GT(peak(y), 0.01);
        // The first block size sets the reference and the rest must match it bit for bit.
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(y, reference);
    }
    const StereoRun run = renderMonoAndStereo(this->bench, "ped_qvs01", x, z);
    EXPECT_EQ(run.left, reference);
    EXPECT_EQ(run.right, run.rightAlone);
}

TYPED_TEST(PedQvs01, AbsurdSettingsStayFinite)
{
    const std::vector<double> x = pluck(4000, 48000, 0.9);
    struct Knob {
        int32_t id;
        float value;
    };
    const Knob knobs[] = {{ped_qvs01Ids::kGain, 1e30f}, {ped_qvs01Ids::kGain, -1e30f}, {ped_qvs01Ids::kLevel, 1e30f},
                          {ped_qvs01Ids::kLevel, -1e30f}, {ped_qvs01Ids::kMix, 1e30f}, {ped_qvs01Ids::kMuffler, 1e30f},
                          {ped_qvs01Ids::kMuffler, -1e30f}, {ped_qvs01Ids::kCool, 1e30f}, {ped_qvs01Ids::kBass, -1e30f},
                          {ped_qvs01Ids::kTreble, kNaN}};
    for (const Knob& k : knobs) {
        SCOPED_TRACE(testing::Message() << k.id << " = " << k.value);
        // A new pedal for each knob keeps filter and tube state driven by one extreme value out of
        // the next run.
        auto fresh = this->bench.create("ped_qvs01");
        this->bench.setRate(48000);
        this->bench.prepare(*fresh);
        this->bench.setFloat(*fresh, k.id, k.value);
        EXPECT_TRUE(allFinite(this->bench.render(*fresh, x, 256)));
    }
    // Tube type 77 and tone-stack model 999 have no data: the pedal still plays finite.
    Image damaged = defaults();
    // Besides the types of the first two tubes and the tone-stack model, the first tube's float at
    // offset 40, normally 50, becomes hugely negative.
    damaged.putInt(460, 77).putInt(640, 77).putInt(164, 999).putFloat(460 + 40, -1e30f);
    ASSERT_EQ(this->bench.load(*this->module, damaged.bytes), 1);
    this->prepare();
    EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
}

TEST(PedQvs01Engines, TheTwoEnginesAgreeAtOneRate)
{
    // The helper's two results are used as energies: the root of their ratio is the relative
    // amplitude error, so 6e-2 means 6 per cent.
    const auto [err, ref] = floatAgainstDoubleAtOneRate("ped_qvs01");
    EXPECT_GT(ref, 0.0);
    // A triode stage driven hard differs by about 5 % between the engines on
    // its own (its tables are built in each engine's precision); the pedal
    // drives three in series.
    EXPECT_LT(std::sqrt(err / ref), 6e-2);
}
