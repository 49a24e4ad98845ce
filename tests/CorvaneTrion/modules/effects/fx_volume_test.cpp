// The volume and ambience module: its record, the values its defaults
// derive, the enhancer against a cookbook high pass and a plain delay, the
// mix word stored inverted, setters before a prepare and absurd settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "CorvaneTrion/modules/effects/fx_volume.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using namespace fx_volumeIds;
using qvxPowerAmpBench::pluck;
using effectTestSupport::putFilter;

namespace {

// The fixture is instantiated for each type in Engines, which supplies the sample type and the
// constant Q. The tests compare members as well as output, so the concrete type is spelled out
// here and volume() casts down to it.
template <typename E>
class FxVolume : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = fx_volume<T, Q>;
    Bench<T, Q> bench;
    // The bench must be declared above this member, because the initialiser calls it; members die
    // in reverse order, so the module also goes before its bench.
    typename Bench<T, Q>::Owned module = bench.create("fx_volume");

    Module& volume() { return *dynamic_cast<Module*>(module.get()); }
    void prepareAt(float internalRate)
    {
        // Tests name the rate inside the module. With a nonzero Q the bench runs at a quarter of
        // it, 11025 for 44100, so the sample counts expected below hold for all the engines.
        bench.setRate(Q == 0 ? internalRate : internalRate / 4);
        bench.prepare(*module);
    }
    static int delayOf(const qvxcDelayline<T, Q>& line)
    {
        // Adding the length keeps the difference positive when the write position has wrapped:
        // write 0, read 4278 and length 4410 give 132. Equal positions mean a full line of delay,
        // not none. The length must not be 0, so this is for use after a prepare.
        const int d = (line.m_writePos - line.m_readPos + line.m_length) % line.m_length;
        return d == 0 ? line.m_length : d;
    }
};
TYPED_TEST_SUITE(FxVolume, Engines);

Image defaults()
{
    // Each filter takes 36 bytes, so the two at 8 and 44 end at 80, and the three at 96, 132 and
    // 168 end at 204. Bytes from 208 up to 332 belong to no setting and are left as Image makes
    // them.
    Image image(332);
    image.putFloat(0, 0).putFloat(4, 1.5f);
    putFilter(image, 8, 100, 6, 0.3f, 2);
    putFilter(image, 44, 1234, 6, 0.5f, 3);
    // In order: the enhancer's split frequency in Hz, its delay in ms, the reverb length in ms and
    // the reverb amount in percent.
    image.putFloat(80, 2270).putFloat(84, 3).putFloat(88, 1200).putFloat(92, 7);
    putFilter(image, 96, 250, 3, 0.5f, 2);
    putFilter(image, 132, 350, -7, 0.7f, 1);
    putFilter(image, 168, 3350, 0, 0.7f, 4);
    // The mix word holds 100 minus the knob, so 0 here is a fully wet module.
    image.putFloat(204, 0);
    return image;
}

// Audio EQ Cookbook high pass, direct form I, with w = 6.283 f / fs as the
// system designs its filters.
std::vector<double> cookbookHighPass(const std::vector<double>& x, double fs, double f0, double q)
{
    // The reference must use 6.283 as well: with the exact 2 pi its corner would sit slightly
    // elsewhere and add to the error being measured.
    const double w = 6.283 * f0 / fs, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    // Dividing by a0 up front leaves the recursion with a leading coefficient of 1.
    const double b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        y[n] = b0 * x[n] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older sample has to be moved before the newer one overwrites it; the comma operator
        // guarantees this left to right order.
        x2 = x1, x1 = x[n], y2 = y1, y1 = y[n];
    }
    return y;
}

}  // namespace

TYPED_TEST(FxVolume, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 332);
    EXPECT_EQ(this->module->getCategory(), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults().bytes), -1);

    Image program(332);
    // A pattern by offset makes a lost or shifted byte visible, also in the words no setting uses.
    // Byte 20 is 267 cut to 8 bits, 11.
    for (size_t at = 0; at < 332; ++at)
        program.bytes[at] = uint8_t(at * 13 + 7);
    // Ordinary numbers replace the pattern wherever defaults() has a setting.
    program.putFloat(0, 4).putFloat(4, 2).putFloat(80, 1500).putFloat(84, 5).putFloat(88, 300).putFloat(92, 20)
        .putFloat(204, 40);
    for (size_t at : {8, 44, 96, 132, 168})
        putFilter(program, at, 800, 3, 0.7f, 1);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepareAt(48000);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    // The record holds 40 at offset 204, and the knob reads 100 - 40.
    EXPECT_EQ(this->bench.getFloat(*this->module, kMix), 60.0f);

    this->module->resetPreset();
    // A reset is no plain copy of the defaults: the filters' own words and everything from byte
    // 208 on must survive from the loaded program.
    Image expected = defaults();
    effectTestSupport::keepFilterWords(expected, program, {8, 44, 96, 132, 168});
    std::copy(program.bytes.begin() + 208, program.bytes.end(), expected.bytes.begin() + 208);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), expected.bytes), -1);

    std::vector<uint8_t> longer = program.bytes;
    // The 168 extra bytes must be ignored. Since the reset changed the settings, getting the
    // program back also shows that the call really loaded it.
    longer.resize(500, 0xAB);
    ASSERT_EQ(this->volume().OnSetPreset(longer.data(), int32_t(longer.size())), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);

    // A record belongs to no engine: the one loaded above must pass through the double engine
    // without a changed bit.
    Bench<double, 1> doubles;
    auto d = doubles.create("fx_volume");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
}

TYPED_TEST(FxVolume, DefaultsDeriveTheirWeightsAndTheMixIsStoredInverted)
{
    this->prepareAt(44100);
    auto& m = this->volume();
    EXPECT_EQ(double(m.m_stage[0].m_wet), 0.0);
    EXPECT_EQ(double(m.m_stage[0].m_dry), 1.0);
    // A depth knob becomes a weight by a tenth: 1.5 gives 0.15 wet and the remaining 0.85 dry.
    EXPECT_NEAR(double(m.m_stage[1].m_wet), 0.15, 1e-7);
    EXPECT_NEAR(double(m.m_stage[1].m_dry), 0.85, 1e-7);
    EXPECT_NEAR(double(m.m_stage[0].m_feedback), 0.2, 1e-7);
    EXPECT_EQ(double(m.m_wet), 1.0);
    EXPECT_EQ(double(m.m_dry), 0.0);
    EXPECT_NEAR(double(m.m_amount), 0.07, 1e-7);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(double(m.m_channel[c].m_feedback), 0.8667, 5e-5);
        // The line has room for 100 ms. The default 3 ms is 132.3 samples, cut to 132.
        EXPECT_EQ(m.m_enhancerLine[c].m_length, 4410);
        EXPECT_EQ(this->delayOf(m.m_enhancerLine[c]), 132);
    }

    this->bench.setFloat(*this->module, kMix, 30);
    // The knob's 30 is stored as 70, which is the dry weight in percent; the getter turns it round
    // again.
    EXPECT_EQ(this->volume().state().dryShare, 70.0f);
    EXPECT_EQ(this->bench.getFloat(*this->module, kMix), 30.0f);
    EXPECT_NEAR(double(m.m_dry), 0.7, 1e-7);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    this->bench.setFloat(*this->module, kDepth1, nan);
    // NaN stays in the record as it was set, while the getter and the derived weight use 0.5 in
    // its place.
    EXPECT_TRUE(std::isnan(this->volume().state().depth[0]));
    EXPECT_EQ(this->bench.getFloat(*this->module, kDepth1), 0.5f);
    EXPECT_NEAR(double(m.m_stage[0].m_wet), 0.05, 1e-7);

    this->bench.setFloat(*this->module, kColoringAmount1, -4);
    EXPECT_EQ(this->volume().state().colouring[0].bandGainDb, -4.0f);
    // The setter has to reach the running filter too, not just the record.
    EXPECT_NEAR(double(m.m_stage[0].m_filter.m_bandGainDb), -4.0, 1e-6);

    // the enhancer's low part trails by at least one sample and at most the line
    struct Case {
        float ms;
        int samples;
    };
    // 20 ms is 882 samples; 200 ms would be 8820 and stops at the line's 4410.
    for (const Case& c : {Case{0, 1}, Case{20, 882}, Case{200, 4410}, Case{-5, 1}, Case{1e30f, 4410}}) {
        this->bench.setFloat(*this->module, kEnhancerDelay, c.ms);
        EXPECT_EQ(this->delayOf(m.m_enhancerLine[1]), c.samples) << c.ms;
    }
    for (int32_t id : {0, kReverbLength - 1, kEnhancerDelay + 1, kDepth2 + 1, 999}) {
        // Starting from true shows that getFloat itself clears the flag for an unknown id.
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

// With both stages and the reverb out, the module is the enhancer alone: a
// cookbook high pass plus the rest of the signal d samples later.
TYPED_TEST(FxVolume, WithStagesAndReverbOutTheEnhancerSplitsAndDelays)
{
    this->prepareAt(44100);
    // Naming std::pair in the first entry lets the braces after it deduce. The mix keeps its
    // default of fully wet, so no dry input is added to the enhancer's output.
    for (auto [id, v] : {std::pair{kDepth1, 0.0f}, {kDepth2, 0.0f}, {kReverbAmount, 0.0f}, {kEnhancerDelay, 2.0f}})
        this->bench.setFloat(*this->module, id, v);
    const std::vector<double> x = pluck(6000, 44100, 0.5);
    // The reference is fed the samples as the engine's own type holds them, or the float engine
    // would be charged for the rounding of its input.
    std::vector<double> rounded = x;
    for (double& v : rounded)
        v = double(typename TestFixture::T(v));
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    const std::vector<double> h = cookbookHighPass(rounded, 44100, 2270, 0.5);
    // 2 ms at 44100 Hz is 88.2 samples, cut to 88.
    const int d = 88;
    double peak = 0, err = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        // The low part is the input minus its high pass, so with no delay the two would add up to
        // the input again. Before sample 88 it hasn't arrived yet.
        const double low = n >= size_t(d) ? rounded[n - d] - h[n - d] : 0.0;
        peak = std::max(peak, std::fabs(h[n] + low));
        err = std::max(err, std::fabs(y[n] - (h[n] + low)));
    }
    EXPECT_LT(err, 1e-5 * peak);

    // with the amount at 0 the reverb keeps what it held
    auto& reverb = this->volume().m_channel[0];
    // The comb's write position shows whether the reverb was run: it has to stand still through a
    // whole render.
    const auto kept = reverb.m_pComb[0]->m_inWritePos;
    this->bench.render(*this->module, x, 256);
    EXPECT_EQ(reverb.m_pComb[0]->m_inWritePos, kept);
}

TYPED_TEST(FxVolume, SettersBeforeThePrepareStore)
{
    auto& m = this->volume();
    EXPECT_TRUE(this->bench.setFloat(*this->module, kEnhancerDelay, 10));
    EXPECT_TRUE(this->bench.setFloat(*this->module, kReverbLength, -500)); // acts as 0 ms: feedback 0.05
    // The setters have only filled the record; the lines get their length from the prepare.
    EXPECT_EQ(m.m_enhancerLine[0].m_length, 0);
    std::vector<double> x = pluck(1000, 44100, 0.5);
    EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
    this->prepareAt(44100);
    // The prepare picks up the stored 10 ms, 441 samples.
    EXPECT_EQ(this->delayOf(m.m_enhancerLine[0]), 441);
    EXPECT_NEAR(double(m.m_channel[0].m_feedback), 0.05, 1e-7);
}

TYPED_TEST(FxVolume, BlocksAgreeAndAbsurdSettingsStayFinite)
{
    // This also sets the bench's rate, at which the fresh modules below are prepared.
    this->prepareAt(48000);
    const std::vector<double> x = pluck(9000, 48000, 0.6);
    std::vector<double> first;
    for (int32_t block : {1, 7, 256, 4096}) {
        // A module carries filter and delay state from one render to the next, so each block size
        // needs a new one.
        auto fresh = this->bench.create("fx_volume");
        this->bench.prepare(*fresh);
        this->bench.setFloat(*fresh, kReverbAmount, 60);
        this->bench.setFloat(*fresh, kDepth1, 6);
        std::vector<double> y = this->bench.render(*fresh, x, block);
        if (first.empty())
            first = y;
        // Equality is exact: how the host cuts the signal into blocks may not change a single bit.
        EXPECT_EQ(y, first) << "block " << block;
    }
    for (auto [id, v] : {std::pair{kReverbLength, -1e30f}, {kReverbLength, 1e30f}, {kEnhancerDelay, -1e30f},
                         {kEnhancerFrequency, 1e30f}, {kEnhancerFrequency, -1e30f}, {kColoringAmount1, -1e30f},
                         {kColoringAmount2, 1e30f}, {kMix, 1e30f}, {kReverbAmount, -1e30f}}) {
        // One extreme setting per module, so that a failure points at the setting that caused it.
        auto odd = this->bench.create("fx_volume");
        this->bench.prepare(*odd);
        this->bench.setFloat(*odd, id, v);
        std::vector<double> l = x, r = x;
        this->bench.renderStereo(*odd, l, r, 256);
        EXPECT_TRUE(allFinite(l) && allFinite(r)) << id << " = " << v;
    }
}

TEST(FxVolumeEngines, FloatAndDoubleAgree)
{
    const auto [peak, err] = effectTestSupport::floatAgainstDouble("fx_volume");
    // The floor on the peak keeps two silent renders from passing as agreement.
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(err, 5e-3 * peak);
}

TYPED_TEST(FxVolume, TweakDialogLocksThePanelGainsOfTheColouringFilters)
{
    RecordingBoard board;
    EXPECT_EQ(this->module->fillTweakDialog(&board), 1);
    // An assert, because the loop below indexes all six entries.
    ASSERT_EQ(board.m_entries.size(), 6u);
    const char* labels[6] = {"Stereo, Lows, coloring", "Stereo, Highs, coloring", "", "Ambience coloring A",
                             "Ambience coloring B", "Ambience coloring C"};
    const int columns[6] = {0, 0, 1, 2, 2, 2};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(board.m_entries[k].label, labels[k]);
        EXPECT_EQ(board.m_entries[k].column, columns[k]);
    }
    EXPECT_EQ(board.m_entries[0].flags, 0x2000a);
    EXPECT_EQ(board.m_entries[3].flags, 0);
    // The entry must point into the module's own state, so that the dialog works on the live
    // settings and not on a copy.
    EXPECT_EQ(board.m_entries[1].pData, &this->volume().m_state.colouring[1]);
}
