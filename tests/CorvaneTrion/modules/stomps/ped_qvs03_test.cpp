// The sag distortion pedal: its record, the values its knobs derive, the
// supply that empties at every prepare and charges the processed signal in,
// and its circuit on the module bench.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/stomps/ped_qvs03.h"
#include "tests/CorvaneTrion/modules/stomps/stompTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;
using namespace stompTestSupport;

namespace {

// Tests the pedal's six stored knobs, what they derive and how the supply shapes the sound over
// time. Typed cases repeat for each engine type in Engines and work on a module from the bench,
// which is prepared before its derived fields are read. The supply is state that outlives a block:
// rendering charges it and a prepare sets it back to zero, so the order of prepare and render
// decides what a case hears. Signals whose timing matters are built at the bench's internal rate.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

template <typename E>
class PedQvs03 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Pedal = ped_qvs03<T, Q>;
    Bench<T, Q> bench;
    typename Bench<T, Q>::Owned module = bench.create("ped_qvs03");

    Pedal& pedal() { return *dynamic_cast<Pedal*>(module.get()); }
    void prepare(float rate = 48000)
    {
        bench.setRate(rate);
        bench.prepare(*module);
    }
};
TYPED_TEST_SUITE(PedQvs03, Engines);

// Root mean square over the half-open range from..to. The range must not be empty, since its
// length is the divisor, and must lie within x.
double rms(const std::vector<double>& x, size_t from, size_t to)
{
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += x[i] * x[i];
    return std::sqrt(s / double(to - from));
}

}  // namespace

TYPED_TEST(PedQvs03, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 152);
    EXPECT_EQ(this->module->getDefaultProcessChannels(), 1);
    Image image(152);
    image.putFloat(0, 3.0f).putFloat(12, 5.0f).putFloat(16, 100.0f);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);

    Image program(152);
    for (size_t at = 0; at < 152; ++at)
        program.bytes[at] = uint8_t(at * 31 + 1);
    // The six knob floats fill bytes 0 to 23, and each gets a value away from its default. The
    // bytes from 24 on keep the pattern.
    program.putFloat(0, 7.0f).putFloat(4, 2.0f).putFloat(8, 4.0f).putFloat(12, 1.0f).putFloat(16, 80.0f);
    program.putFloat(20, -2.0f);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepare();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    this->module->resetPreset();
    // A reset leaves the bytes behind the knobs as the program had them, so the expected image
    // takes them over from there.
    std::copy(program.bytes.begin() + 24, program.bytes.end(), image.bytes.begin() + 24);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);

    Bench<double, 1> doubles;
    auto d = doubles.create("ped_qvs03");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
    EXPECT_FLOAT_EQ(doubles.getFloat(*d, ped_qvs03Ids::kSag), 4.0f);
}

TYPED_TEST(PedQvs03, TheDefaultsDeriveTheirCircuit)
{
    this->prepare();
    auto& p = this->pedal();
    EXPECT_NEAR(double(p.m_outputGain), 0.2806, 5e-5);   // exp(-11 / 8.656)
    EXPECT_NEAR(double(p.m_inputHighPass.m_frequency), 290.0, 1e-3);
    EXPECT_NEAR(double(p.m_stage2LowPass.m_frequency), 1700.0, 1e-3);
    EXPECT_NEAR(double(p.m_stage3LowPass.m_frequency), 1700.0, 1e-3);
    EXPECT_NEAR(double(p.m_lowShelf.m_frequency), 191.4, 1e-3);
    EXPECT_NEAR(double(p.m_lowShelf.m_bandGainDb), 4.8, 1e-5);
    EXPECT_NEAR(double(p.m_toneShelf.m_frequency), 1500.0, 1e-3);
    EXPECT_NEAR(double(p.m_toneShelf.m_bandGainDb), 0.0, 1e-6);
    EXPECT_NEAR(double(p.m_turboPeak.m_bandGainDb), 8.0, 1e-6);
    EXPECT_NEAR(double(p.m_turboGain), 1.0, 1e-7);
    EXPECT_EQ(double(p.m_sagDrive), 0.0);
    EXPECT_EQ(double(p.m_sagMakeUp), 1.0);
    // Gain 3 puts the first pot at 0.1 + 0.3 = 0.4, and 0.1^(2 * 0.6) = 0.0631. The second pot
    // rests at 0.5, which gives 0.1^1 = 0.1.
    EXPECT_NEAR(double(p.m_gainControl1.m_mix), 0.0631, 5e-5);
    EXPECT_NEAR(double(p.m_gainControl2.m_mix), 0.1, 1e-6);
    EXPECT_NEAR(double(p.m_wetGain), 1.0, 1e-7);
    EXPECT_NEAR(double(p.m_dryGain), 0.0, 1e-7);
}

TYPED_TEST(PedQvs03, KnobsMoveTheirPotsFiltersAndGains)
{
    this->prepare();
    auto& p = this->pedal();
    // The pots' positions; the log pot's divider ratio is 0.1^(2 (1 - position)).
    struct Gain {
        float knob;
        double position1, position2;
    };
    const auto k = [](double position) { return std::pow(0.1, 2 * (1 - position)); };
    // The two pots share the knob's travel. The first rises from 0.1 to 0.5 while the gain goes
    // from 0 to 4, both rest between 4 and 5, and the second then rises from 0.5 to 1 at gain 10.
    // A gain of 15 stays at the end, and NaN counts as 0.5, which is position 0.15.
    for (const Gain& g : {Gain{0, 0.1, 0.5}, Gain{2, 0.3, 0.5}, Gain{4, 0.5, 0.5}, Gain{5, 0.5, 0.5},
                          Gain{6, 0.5, 0.6}, Gain{8, 0.5, 0.8}, Gain{10, 0.5, 1.0}, Gain{kNaN, 0.15, 0.5},
                          Gain{15, 0.5, 1.0}}) {
        SCOPED_TRACE(g.knob);
        this->bench.setFloat(*this->module, ped_qvs03Ids::kGain, g.knob);
        // The tolerance is relative because the ratio runs from about 0.016 at position 0.1 up to
        // 1 at position 1.
        EXPECT_NEAR(double(p.m_gainControl1.m_mix), k(g.position1), 1e-6 * k(g.position1));
        EXPECT_NEAR(double(p.m_gainControl2.m_mix), k(g.position2), 1e-6 * k(g.position2));
    }
    this->bench.setFloat(*this->module, ped_qvs03Ids::kGain, 3.0f);
    // Taken while turbo is still 0, so the check below isolates what turbo does to the output
    // gain: a factor of exp(-5 / 8.656), about 0.56, against a turbo gain of 10.08.
    const double before = double(p.m_outputGain);
    this->bench.setFloat(*this->module, ped_qvs03Ids::kTurbo, 10.0f);
    EXPECT_NEAR(double(p.m_turboGain), 10.08, 5e-3);
    EXPECT_NEAR(double(p.m_turboPeak.m_bandGainDb), -2.0, 1e-6);
    EXPECT_NEAR(double(p.m_outputGain), before * std::exp(-5.0 / 8.656), 1e-6);
    this->bench.setFloat(*this->module, ped_qvs03Ids::kSag, 10.0f);
    EXPECT_NEAR(double(p.m_sagDrive), 25.0, 1e-6);
    EXPECT_NEAR(double(p.m_sagMakeUp), 2.168, 5e-4);
    this->bench.setFloat(*this->module, ped_qvs03Ids::kTone, 10.0f);
    EXPECT_NEAR(double(p.m_toneShelf.m_frequency), 1000.0, 1e-3);
    EXPECT_NEAR(double(p.m_toneShelf.m_bandGainDb), 10.0, 1e-5);
    // The exponential underflows to exactly 0 here, so the comparison needs no tolerance.
    this->bench.setFloat(*this->module, ped_qvs03Ids::kLevel, -3.4028235e38f);
    EXPECT_EQ(double(p.m_outputGain), 0.0);

    // Infinity and NaN both read back as 0.5, but the denormal 1e-40 reads as 0: it is a number,
    // only too small to keep.
    for (auto [id, value, reads] : {std::tuple{ped_qvs03Ids::kGainType2, kInf, 0.5f},
                                    {ped_qvs03Ids::kToneTreble, kNaN, 0.5f},
                                    {ped_qvs03Ids::kDryWetMix, 1e-40f, 0.0f}}) {
        this->bench.setFloat(*this->module, id, value);
        EXPECT_EQ(this->bench.getFloat(*this->module, id), reads);
    }
    for (int32_t id : {0, 2, 105, 153, 999}) {
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

TYPED_TEST(PedQvs03, TheProcessedSignalFadesInAsTheSupplyCharges)
{
    this->prepare();
    // The tone is generated at the rate the module runs at, so that 220 Hz and the two seconds
    // hold for each engine.
    const double fs = this->bench.internalRate();
    std::vector<double> steady(size_t(2 * fs));   // two seconds of an even tone
    for (size_t i = 0; i < steady.size(); ++i)
        steady[i] = 0.3 * std::sin(2 * M_PI * 220 * double(i) / fs);
    const std::vector<double> y = this->bench.render(*this->module, steady, 256);
    EXPECT_EQ(y[0], 0.0);
    const size_t ms = size_t(this->bench.internalRate() / 1000);
    // Compares the first 5 ms with the last 50 ms, which hold 11 whole periods of 220 Hz, so the
    // later level does not depend on where in a period it is measured.
    EXPECT_LT(rms(y, 0, 5 * ms), 0.1 * rms(y, y.size() - 50 * ms, y.size()));
    // Sag 0 draws nothing: the supply ends full (a float charge step stalls
    // within a few ulps of it).
    EXPECT_NEAR(double(this->pedal().m_supply.m_taps[0][0]), 1.0, 1e-3);
    // A one-channel block leaves channel 1 alone.
    EXPECT_EQ(double(this->pedal().m_supply.m_taps[0][1]), 0.0);
    // The same holds for the filter memory: the second channel's past output in the first coupling
    // stage is still zero.
    EXPECT_EQ(double(this->pedal().m_stage1Coupling.m_proc.y1[1]), 0.0);

    // A prepare empties the supply again.
    this->prepare();
    EXPECT_EQ(double(this->pedal().m_supply.m_taps[0][0]), 0.0);
}

TYPED_TEST(PedQvs03, MixZeroIsTheDryInputTimesTenAndSagLowersTheSupply)
{
    this->prepare();
    this->bench.setFloat(*this->module, ped_qvs03Ids::kDryWetMix, 0.0f);
    // Level and turbo are at their defaults, so this is the 0.2806 of the derived values; the dry
    // path does not wait for the supply to charge.
    const double gain = std::exp(-11.0 / 8.656);
    const std::vector<double> x = pluck(2000, 48000, 0.7);
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], 10.0 * x[i] * gain, 1e-5 * std::fabs(x[i]) + 1e-12) << i;

    auto sagging = this->bench.create("ped_qvs03");
    // The bench keeps the rate set by the first prepare, so this second pedal needs no rate of its
    // own.
    this->bench.prepare(*sagging);
    this->bench.setFloat(*sagging, ped_qvs03Ids::kSag, 10.0f);
    this->bench.setFloat(*sagging, ped_qvs03Ids::kGain, 10.0f);
    this->bench.render(*sagging, pluck(size_t(2 * this->bench.internalRate()), this->bench.internalRate(), 0.9), 256);
    auto& p = *dynamic_cast<ped_qvs03<typename TypeParam::Sample, TypeParam::kQ>*>(sagging.get());
    // With sag at 0 the supply ends within 1e-3 of full, so a level below 0.999 shows that the sag
    // draws from it, and the next check that it is not drained.
    EXPECT_LT(double(p.m_supply.m_taps[0][0]), 0.999);
    EXPECT_GT(double(p.m_supply.m_taps[0][0]), 0.0);
}

TYPED_TEST(PedQvs03, BlocksAndChannelsDoNotChangeASample)
{
    this->bench.setRate(48000);
    // The length is a time and not a sample count, so it covers the same 0.3 s at whatever
    // internal rate the engine uses. The rate has to be set before it is asked for.
    const size_t n = size_t(0.3 * this->bench.internalRate());   // past the supply's first charge
    const std::vector<double> x = pluck(n, this->bench.internalRate(), 0.5);
    const std::vector<double> z = pluck(n, 0.6 * this->bench.internalRate(), 0.2);
    std::vector<double> reference;
    for (int32_t block : {4096, 1, 7, 256}) {
        SCOPED_TRACE(block);
        const std::vector<double> y = renderFresh(this->bench, "ped_qvs03", x, block);
        EXPECT_TRUE(allFinite(y));
        // Two silent runs would also be equal, so the exact comparison below means something only
        // if the pedal can be heard.
        EXPECT_GT(peak(y), 0.01);
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(y, reference);
    }
    const StereoRun run = renderMonoAndStereo(this->bench, "ped_qvs03", x, z);
    EXPECT_EQ(run.left, reference);
    EXPECT_EQ(run.right, run.rightAlone);
}

TYPED_TEST(PedQvs03, AbsurdSettingsStayFinite)
{
    const std::vector<double> x = pluck(9000, 48000, 0.9);
    struct Knob {
        int32_t id;
        float value;
    };
    const Knob knobs[] = {{ped_qvs03Ids::kGain, 1e30f}, {ped_qvs03Ids::kGain, -1e30f}, {ped_qvs03Ids::kTurbo, 1e30f},
                          {ped_qvs03Ids::kTurbo, -1e30f}, {ped_qvs03Ids::kSag, 1e30f}, {ped_qvs03Ids::kSag, -1e30f},
                          {ped_qvs03Ids::kTone, 1e30f}, {ped_qvs03Ids::kLevel, 1e30f}, {ped_qvs03Ids::kLevel, -1e30f},
                          {ped_qvs03Ids::kMix, 1e30f}};
    for (const Knob& k : knobs) {
        SCOPED_TRACE(testing::Message() << k.id << " = " << k.value);
        // Each value gets a pedal of its own, so neither its supply nor its filters carry anything
        // over from the knob before.
        auto fresh = this->bench.create("ped_qvs03");
        this->bench.setRate(48000);
        this->bench.prepare(*fresh);
        this->bench.setFloat(*fresh, k.id, k.value);
        EXPECT_TRUE(allFinite(this->bench.render(*fresh, x, 256)));
    }
}

TEST(PedQvs03Engines, TheTwoEnginesAgreeAtOneRate)
{
    const auto [err, ref] = floatAgainstDoubleAtOneRate("ped_qvs03");
    EXPECT_GT(ref, 0.0);
    // The bound is on amplitude, the root of the energy ratio: the engines may differ by a
    // thousandth of the reference.
    EXPECT_LT(std::sqrt(err / ref), 1e-3);
}
