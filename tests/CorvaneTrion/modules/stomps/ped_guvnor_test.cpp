// The diode overdrive pedal with tone stack: its stored record, the gain's
// tracking filters (also after a program load), levels, mix, channels and
// its signal path on the module bench.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/stomps/ped_guvnor.h"
#include "tests/CorvaneTrion/modules/stomps/stompTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;
using namespace stompTestSupport;

namespace {

// Drives the pedal through the module bench, with the typed cases repeated for each engine type in
// Engines. Byte images built by putFilter and defaults are compared with the record the pedal
// writes back, which pins the stored layout. The other cases turn knobs by id and then read the
// derived fields of the concrete class, or render a signal and judge the samples. Cases that read
// derived fields prepare the module first.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename E>
class PedGuvnor : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Pedal = ped_guvnor<T, Q>;
    Bench<T, Q> bench;
    // Declared after bench because its initialiser calls bench.create; members are built in
    // declaration order and destroyed in reverse, so the module also goes before its bench.
    typename Bench<T, Q>::Owned module = bench.create("ped_guvnor");

    Pedal& pedal() { return *dynamic_cast<Pedal*>(module.get()); }
    void prepare(float rate = 48000)
    {
        bench.setRate(rate);
        bench.prepare(*module);
    }
    // The tracking filters' frequencies, high pass first.
    std::pair<double, double> tracking()
    {
        return {double(pedal().m_trackHighPass.m_frequency), double(pedal().m_trackLowPass.m_frequency)};
    }
};
TYPED_TEST_SUITE(PedGuvnor, Engines);

// Writes the first 20 bytes of a filter record: four floats, then the type. The records from
// offset 40 on lie 36 bytes apart, so the 16 bytes behind each type keep what the image already
// held.
void putFilter(Image& image, size_t at, float hz, int32_t type)
{
    image.putFloat(at, hz).putFloat(at + 4, 0.0f).putFloat(at + 8, 0.5f).putFloat(at + 12, 0.0f).putInt(at + 16, type);
}

// Lays the default words over the image it is given and leaves the bytes between them alone. The
// image is taken by value, so a caller's own copy does not change.
Image defaults(Image image = Image(404))
{
    putFilter(image, 0, 723.0f, 5);
    image.putFloat(36, 3.0f);
    putFilter(image, 40, 1023.0f, 4);
    putFilter(image, 76, 100.0f, 5);
    putFilter(image, 112, 190.0f, 2);
    putFilter(image, 148, 783.0f, 5);
    image.putFloat(184, 5.0f).putFloat(188, 5.0f).putFloat(192, 5.0f).putFloat(196, 0.0f).putInt(200, 2);
    image.putFloat(332, 0.0f).putFloat(336, 100.0f);
    return image;
}

}  // namespace

TYPED_TEST(PedGuvnor, DefaultsRoundTripAndANullRecordWritesOnlyItsWords)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 404);
    EXPECT_EQ(this->module->getDefaultProcessChannels(), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults().bytes), -1);

    // A program with every byte set: loaded and stored back unchanged ...
    Image program(404);
    // The odd factor makes the pattern repeat only after 256 bytes, so a shifted or dropped word
    // shows. Byte 20, for instance, gets 265, which wraps to 9.
    for (size_t at = 0; at < 404; ++at)
        program.bytes[at] = uint8_t(at * 13 + 5);
    program = defaults(program).putFloat(36, 6.0f).putFloat(184, 2.0f).putFloat(332, -3.0f).putFloat(336, 60.0f);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepare();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);

    // ... and a reset writes the defaults over their words alone.
    this->module->resetPreset();
    // The expected image starts from the program, not from a blank one: the pattern bytes between
    // the default words must survive the reset.
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults(program).bytes), -1);
}

TEST(PedGuvnorRecords, AFloatEngineRecordLoadsInTheDoubleEngine)
{
    Bench<float, 0> floats;
    auto f = floats.create("ped_guvnor");
    floats.setFloat(*f, ped_guvnorIds::kGain, 7.0f);
    floats.setFloat(*f, ped_guvnorIds::kTreble, 8.5f);
    floats.setFloat(*f, ped_guvnorIds::kLevel, 4.0f);
    Bench<double, 1> doubles;
    auto d = doubles.create("ped_guvnor");
    ASSERT_EQ(doubles.load(*d, floats.record(*f)), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), floats.record(*f));
    EXPECT_FLOAT_EQ(doubles.getFloat(*d, ped_guvnorIds::kToneTreble), 8.5f);
    auto& pedal = *dynamic_cast<ped_guvnor<double, 1>*>(d.get());
    EXPECT_NEAR(pedal.m_trackHighPass.m_frequency, 280.0, 1e-3);
}

TYPED_TEST(PedGuvnor, TheGainMovesTheTrackingFilters)
{
    this->prepare();
    struct Case {
        float gain;
        double preGain, highPass, lowPass;
    };
    // The pre-gain is 6.4 times the knob and is not limited: 15 gives 96 and -2 gives -12.8. The
    // filters stop at the ends of the 0 to 10 range, so 15 gives the same 570 and 3500 Hz as 10.
    // NaN counts as 0.5, hence 6.4 * 0.5 = 3.2.
    const Case cases[] = {{0.0f, 0.0, 150, 1300},    {6.0f, 38.4, 240, 1700},   {10.0f, 64.0, 570, 3500},
                          {15.0f, 96.0, 570, 3500},  {-2.0f, -12.8, 150, 1300}, {8.5f, 54.4, 450, 2750},
                          {kNaN, 3.2, 155, 1330}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        this->bench.setFloat(*this->module, ped_guvnorIds::kGain, c.gain);
        EXPECT_NEAR(double(this->pedal().m_preGain), c.preGain, 1e-5);
        EXPECT_NEAR(this->tracking().first, c.highPass, 1e-3);
        EXPECT_NEAR(this->tracking().second, c.lowPass, 1e-3);
    }
    // Both checks rely on the NaN case being the last in the table. The stored gain stays NaN,
    // while reading it by id gives the substitute 0.5.
    EXPECT_TRUE(std::isnan(this->pedal().state().gain));
    EXPECT_EQ(this->bench.getFloat(*this->module, ped_guvnorIds::kGain), 0.5f);
}

TYPED_TEST(PedGuvnor, AProgramLoadKeepsTheTrackingOfItsGain)
{
    // Records B and C hold 1023 Hz and 100 Hz; the stored gain 6 decides.
    this->bench.setFloat(*this->module, ped_guvnorIds::kGainUnlisted, 6.0f);
    const std::vector<uint8_t> program = this->bench.record(*this->module);
    auto other = this->bench.create("ped_guvnor");
    ASSERT_EQ(this->bench.load(*other, program), 1);
    this->bench.setRate(48000);
    this->bench.prepare(*other);
    auto& p = *dynamic_cast<ped_guvnor<typename TypeParam::Sample, TypeParam::kQ>*>(other.get());
    EXPECT_NEAR(double(p.m_trackHighPass.m_frequency), 240.0, 1e-3);
    EXPECT_NEAR(double(p.m_trackLowPass.m_frequency), 1700.0, 1e-3);
    // The types still match the stored records at offsets 40 (type 4) and 76 (type 5); the gain
    // replaces their frequencies alone.
    EXPECT_EQ(p.m_trackLowPass.m_type, 4);
    EXPECT_EQ(p.m_trackHighPass.m_type, 5);
}

TYPED_TEST(PedGuvnor, LevelsMixAndToneControls)
{
    this->prepare();
    auto& p = this->pedal();
    // The expected gains follow exp((level - 19) / 8.656): level 0 gives exp(-2.195) = 0.1114 and
    // level 32 gives exp(1.502) = 4.490. The lowest float drives the exponential to 0, where the
    // relative tolerance vanishes and the 1e-12 is what remains.
    for (auto [level, gain] : {std::pair{0.0f, 0.1114}, {32.0f, 4.490}, {-3.4028235e38f, 0.0}}) {
        this->bench.setFloat(*this->module, ped_guvnorIds::kLevel, level);
        EXPECT_NEAR(double(p.m_outputLevel), gain, 5e-4 * gain + 1e-12);
    }
    this->bench.setFloat(*this->module, ped_guvnorIds::kMix, 25.0f);
    EXPECT_NEAR(double(p.m_wetGain), 0.25, 1e-7);
    EXPECT_NEAR(double(p.m_dryGain), 0.75, 1e-7);
    for (int32_t id : {ped_guvnorIds::kToneBass, ped_guvnorIds::kToneMid, ped_guvnorIds::kToneTreble,
                       ped_guvnorIds::kBass, ped_guvnorIds::kMid, ped_guvnorIds::kTreble}) {
        this->bench.setFloat(*this->module, id, 7.0f + float(id % 3));
        EXPECT_FLOAT_EQ(this->bench.getFloat(*this->module, id), 7.0f + float(id % 3));
    }
    EXPECT_FLOAT_EQ(p.m_tonestack.params.bass, 7.0f);   // kBass came last
    EXPECT_FLOAT_EQ(p.m_tonestack.params.treble, 9.0f);
    for (int32_t id : {0, 4, 60, 240, 999}) {
        // Starts as true so that the check below passes only if getFloat itself clears it.
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }

    RecordingBoard board;
    EXPECT_EQ(this->module->fillTweakDialog(&board), 1);
    ASSERT_EQ(board.m_entries.size(), 5u);
    EXPECT_EQ(board.m_entries[0].label, "Stage 1 pre-shape filter");
    EXPECT_EQ(board.m_entries[2].label, "Tonestack");
    EXPECT_EQ(board.m_entries[4].label, "Post filter");
    EXPECT_EQ(board.columns(), 5);
}

TYPED_TEST(PedGuvnor, MixZeroIsTheDryInputTimesTenAtTheOutputLevel)
{
    this->prepare();
    this->bench.setFloat(*this->module, ped_guvnorIds::kDryWetMix, 0.0f);
    const double level = std::exp(-19.0 / 8.656);
    const std::vector<double> x = pluck(2000, 48000, 0.7);
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    // Compares sample by sample, so a delay in the dry path would fail as well as a wrong gain.
    // The tolerance shrinks with the input, and its small constant covers samples at zero.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], 10.0 * x[i] * level, 1e-5 * std::fabs(x[i]) + 1e-12) << i;
}

TYPED_TEST(PedGuvnor, BlocksAndChannelsDoNotChangeASample)
{
    const std::vector<double> x = pluck(9000, 48000, 0.5);
    const std::vector<double> z = pluck(9000, 24000, 0.2);
    std::vector<double> reference;
    // The 4096 run comes first and becomes the reference for the others. 9000 samples are no
    // multiple of 4096, 7 or 256. The comparison is exact, so state carried wrongly from block to
    // block shows even in the last bit.
    for (int32_t block : {4096, 1, 7, 256}) {
        SCOPED_TRACE(block);
        const std::vector<double> y = renderFresh(this->bench, "ped_guvnor", x, block);
        EXPECT_TRUE(allFinite(y));
        EXPECT_GT(peak(y, 2000), 0.01);
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(y, reference);
    }
    // Two channels in one block run as two separate mono pedals.
    const StereoRun run = renderMonoAndStereo(this->bench, "ped_guvnor", x, z);
    EXPECT_EQ(run.left, reference);
    EXPECT_EQ(run.right, run.rightAlone);
}

TYPED_TEST(PedGuvnor, AbsurdSettingsStayFinite)
{
    const std::vector<double> x = pluck(4000, 48000, 0.9);
    struct Knob {
        int32_t id;
        float value;
    };
    const Knob knobs[] = {{ped_guvnorIds::kGain, 1e30f}, {ped_guvnorIds::kGain, -1e30f}, {ped_guvnorIds::kLevel, 1e30f},
                          {ped_guvnorIds::kLevel, -1e30f}, {ped_guvnorIds::kMix, 1e30f}, {ped_guvnorIds::kBass, 1e30f},
                          {ped_guvnorIds::kTreble, -1e30f}, {ped_guvnorIds::kMid, kNaN}};
    for (const Knob& k : knobs) {
        SCOPED_TRACE(testing::Message() << k.id << " = " << k.value);
        // The same module serves the whole table, so the reset takes back the previous knob's
        // extreme value before the next one is tried.
        this->module->resetPreset();
        this->prepare();
        this->bench.setFloat(*this->module, k.id, k.value);
        EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
    }
    // A tone-stack model without a recipe, and damaged filter records.
    Image damaged = defaults();
    // Offset 200 holds the tone-stack model, 0 and 16 the first filter's frequency and type, and
    // 112 and 120 the frequency and third float of the fourth filter.
    damaged.putInt(200, 999).putFloat(0, -1e30f).putInt(16, 77).putFloat(112, kNaN).putFloat(120, -5.0f);
    ASSERT_EQ(this->bench.load(*this->module, damaged.bytes), 1);
    this->prepare();
    EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
}

TEST(PedGuvnorEngines, TheTwoEnginesAgreeAtOneRate)
{
    const auto [err, ref] = floatAgainstDoubleAtOneRate("ped_guvnor");
    // The reference must hold some signal, because the next check divides by it; the square root
    // turns the ratio of energies into one of amplitudes.
    EXPECT_GT(ref, 0.0);
    // the op-amp stages clip hard, which magnifies rounding
    EXPECT_LT(std::sqrt(err / ref), 1e-3);
}
