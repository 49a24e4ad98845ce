// compressor_tube on the module bench: its record as the tube-type loader and
// the override table compose it, the gains it derives, the side chain's
// corner and what it does to the key, the stages' gain correction, its pages,
// and its behaviour on bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/dynamics/compressor_tube.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"
#include "tests/support/qvxRackRender.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

template <typename E>
class CompressorTube : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Kind = compressor_tube<T, Q>;
    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned prepared()
    {
        auto m = bench.create("compressor_tube");
        bench.setRate(12000);
        bench.prepare(*m);
        return m;
    }
    static Kind& kind(typename Bench<T, Q>::Module& m) { return dynamic_cast<Kind&>(m); }
    std::vector<double> tone(double hz, double amplitude, double seconds)
    {
        const double fs = bench.internalRate();
        std::vector<double> x(size_t(seconds * fs));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = amplitude * std::sin(2 * M_PI * hz * double(i) / fs);
        return x;
    }
};
TYPED_TEST_SUITE(CompressorTube, Engines);

}  // namespace

TEST(CompressorTubeRecord, DefaultImageAndRoundTrip)
{
    Bench<float, 0> bench;
    auto m = bench.create("compressor_tube");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 592);
    qvxcTubeParams triode;
    qvxcTubeTypes::loadTubeType(1, &triode);
    Image golden(592);
    golden.putFloat(0, 10).putFloat(4, 100).putFloat(8, -24).putFloat(12, 4);
    for (size_t at : {size_t(16), size_t(196)})
        golden.putRecord(at, triode)
            .putFloat(at + 40, 450)
            .putFloat(at + 84, 1)
            .putFloat(at + 92, 0.01f)
            .putFloat(at + 112, 1);
    golden.putInt(196 + 28, 2).putInt(196 + 124, 2006).putFloat(196 + 128, -16);
    golden.putInt(376, 3).putFloat(380, 10).putFloat(384, 12000).putFloat(388, 0.05f);
    golden.putFloat(392, -1).putFloat(396, 0.0003f);
    golden.putFloat(452, 0).putInt(456, 2006).putFloat(460, 0);
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);

    Image other(592);
    for (size_t k = 0; k < 592; ++k)
        other.bytes[k] = uint8_t(k * 7 + 1);
    EXPECT_EQ(bench.load(*m, other.bytes), 1);
    EXPECT_EQ(bench.record(*m), other.bytes);
    // A reset writes every default and keeps the words nobody owns.
    m->resetPreset();
    const std::vector<uint8_t> reset = bench.record(*m);
    EXPECT_EQ(std::vector<uint8_t>(reset.begin(), reset.begin() + 400),
              std::vector<uint8_t>(golden.bytes.begin(), golden.bytes.begin() + 400));
    EXPECT_EQ(std::vector<uint8_t>(reset.begin() + 400, reset.begin() + 452),
              std::vector<uint8_t>(other.bytes.begin() + 400, other.bytes.begin() + 452));
    EXPECT_EQ(std::vector<uint8_t>(reset.begin() + 464, reset.end()),
              std::vector<uint8_t>(other.bytes.begin() + 464, other.bytes.end()));
}

TYPED_TEST(CompressorTube, DerivedGainsAndSideChainCorner)
{
    auto m = this->prepared();
    auto& k = this->kind(*m);
    EXPECT_NEAR(double(k.m_outputGain), std::exp(12.0 / 8.656), 1e-5);
    EXPECT_NEAR(double(k.m_outputGain), 4.0, 1e-3);
    EXPECT_NEAR(double(k.m_drive), 0.1, 1e-7);
    EXPECT_NEAR(double(k.m_inverseDrive), 10.0, 1e-5);
    EXPECT_EQ(double(k.m_sideChain.m_frequency), 200.0);
    EXPECT_EQ(k.m_compressor.getRatio(), typename TestFixture::T(0.25));

    EXPECT_TRUE(this->bench.setBool(*m, compressor_tubeIds::kBassCut, false));
    EXPECT_EQ(double(k.m_sideChain.m_frequency), 10.0);
    EXPECT_FALSE(this->bench.getBool(*m, compressor_tubeIds::kBassCut));
    EXPECT_EQ(this->bench.record(*m)[456], 0);
    EXPECT_TRUE(this->bench.setFloat(*m, compressor_tubeIds::kSaturation, 4.9f));
    EXPECT_NEAR(double(k.m_drive), 5.0, 1e-6);
    EXPECT_NEAR(double(k.m_inverseDrive), 0.2, 1e-7);
    // The saturation knob's value that would zero the drive keeps it finite.
    this->bench.setFloat(*m, compressor_tubeIds::kSaturation, -0.1f);
    EXPECT_TRUE(std::isfinite(double(k.m_inverseDrive)));
    // getParameter(kBassCut) answers a bool and leaves the float untouched.
    float f = 7.0f;
    bool b = false;
    EXPECT_TRUE(m->getParameterBool(compressor_tubeIds::kBassCut, &b));
    EXPECT_TRUE(m->getParameterFloat(compressor_tubeIds::kSaturation, &f));
}

TYPED_TEST(CompressorTube, StagesTakeTheirGainCorrectionFromMu)
{
    auto m = this->bench.create("compressor_tube");
    Image r(592);
    r.bytes = this->bench.record(*m);
    r.putFloat(16 + 116, 55.0f);       // a stored correction is never used
    r.putFloat(196 + 4, -100.0f);      // a negative mu has no logarithm
    this->bench.load(*m, r.bytes);
    this->bench.setRate(12000);
    this->bench.prepare(*m);
    auto& k = this->kind(*m);
    EXPECT_NEAR(k.m_inputStage.m_params.attenuationDb, 8.656 * std::log(2.0 / 100.0), 1e-4);
    EXPECT_NEAR(k.m_inputStage.m_params.attenuationDb, -33.86, 0.01);
    EXPECT_EQ(k.m_outputStage.m_params.attenuationDb, qvxSilenceDb);
    EXPECT_EQ(this->bench.record(*m), r.bytes);  // only the copies changed
}

TYPED_TEST(CompressorTube, BassDrivesTheKeyLessThanTreble)
{
    // The same level at 50 Hz and at 1 kHz: below the 200 Hz side-chain
    // corner the detector sees less, so the gain reduction is smaller, yet
    // the 50 Hz tone is heard at full level.
    double meter[2], level[2];
    const double hz[2] = {50, 1000};
    for (int t = 0; t < 2; ++t) {
        auto m = this->prepared();
        const std::vector<double> y = this->bench.render(*m, this->tone(hz[t], 0.5, 1.0), 256);
        EXPECT_TRUE(allFinite(y));
        meter[t] = this->bench.getFloat(*m, compressor_tubeIds::kGainReduction);
        level[t] = peak(y, y.size() / 2);
    }
    EXPECT_GT(meter[1], 3.0);
    EXPECT_LT(meter[0], meter[1] - 3.0);
    EXPECT_GT(level[0], level[1]);
    // With the bass cut off the two tones drive the detector alike.
    for (int t = 0; t < 2; ++t) {
        auto m = this->prepared();
        this->bench.setBool(*m, compressor_tubeIds::kBassCut, false);
        this->bench.render(*m, this->tone(hz[t], 0.5, 1.0), 256);
        meter[t] = this->bench.getFloat(*m, compressor_tubeIds::kGainReduction);
    }
    EXPECT_NEAR(meter[0], meter[1], 0.1 * meter[1]);
}

// From silence to a 1 kHz tone, at once or after a stretch of silence: the
// detector starts where the tone's first period puts it, so the onset leaves
// at the settled tone's level, give or take the triode stages' own onset
// (3 % in the 64-bit engine, with no compression at all), neither at the
// whole make-up gain (a full-scale tone peaked at 3.2 against 0.47) nor far
// under it. The attack stays for what comes after.
TYPED_TEST(CompressorTube, AnOnsetLeavesAtTheSettledLevel)
{
    struct Case {
        double amplitude;
        double silence;   // seconds before the tone
    };
    for (const Case c : {Case{1.0, 0.0}, Case{1.0, 0.05}, Case{0.1, 0.0}, Case{0.03, 0.02}}) {
        SCOPED_TRACE(testing::Message() << c.amplitude << " after " << c.silence << " s");
        auto m = this->prepared();
        const double fs = this->bench.internalRate();
        std::vector<double> x(size_t(c.silence * fs));
        const std::vector<double> t = this->tone(1000, c.amplitude, 0.6);
        x.insert(x.end(), t.begin(), t.end());
        const std::vector<double> y = this->bench.render(*m, x, 256);
        const size_t start = size_t(c.silence * fs), window = size_t(0.002 * fs);
        const double settled = peak(y, start + size_t(0.4 * fs));
        EXPECT_GT(settled, 0.01);
        EXPECT_LT(peak(std::vector<double>(y.begin(), y.begin() + start)), 1e-4 * settled);
        for (size_t at = start; at < start + size_t(0.1 * fs); at += window) {
            const double p = peak(std::vector<double>(y.begin() + at, y.begin() + at + window));
            ASSERT_LT(p, 1.1 * settled) << double(at - start) / fs << " s in";
            ASSERT_GT(p, 0.9 * settled) << double(at - start) / fs << " s in";
        }
    }
}

// The same through the rack, note after note: after silence and after
// releases from 3 ms to 3 s, over no hiss and hiss at -90 and -60 dBFS.
// Once a note had released, the next left at the whole make-up gain on a
// released envelope: +10 dB and more over its settled peak. A 220 Hz note,
// whose key the bass cut's high pass shapes over its first period, left
// +2.5 dB over even from a reset. Within 1.5 dB: the triode stages' own
// onset and the bass cut's first period leave up to +1.1 dB.
TYPED_TEST(CompressorTube, OnsetsHoldThroughTheRackAfterAnyRelease)
{
    using namespace qvxRackRender;
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    struct Tone {
        double frequency, amplitude;
    };
    for (const Tone& tone : {Tone{1000, 1.0}, Tone{1000, 0.25}, Tone{220, 0.25}})
        for (double hiss : {0.0, -90.0, -60.0}) {
            SCOPED_TRACE(testing::Message() << tone.frequency << " Hz at " << tone.amplitude << ", hiss " << hiss
                                            << " dBFS");
            std::vector<Note> places;
            std::vector<float> x = notes(tone.frequency, tone.amplitude, 0.4, {0.5, 0.003, 0.005, 0.01, 0.05, 0.2, 0.9, 3.0}, places);
            addHiss(x, hiss);
            const std::vector<float> y = render<T, Q>({"compressor_tube"}, x);
            ASSERT_EQ(y.size(), x.size());
            for (const Note& n : places) {
                const size_t tenth = size_t(0.1 * kRate);
                const double onset = peakOf(y, n.start, n.start + tenth);
                const double settled = peakOf(y, n.start + n.length - tenth, n.start + n.length);
                EXPECT_GT(settled, 0.05);
                EXPECT_LT(onset, 1.189 * settled) << "note at " << double(n.start) / kRate << " s";
            }
        }
}

TYPED_TEST(CompressorTube, BlocksChannelsAndPages)
{
    const std::vector<double> x = pluck(9000, 48000, 0.9);
    qvxPowerAmpBench::sameOutputForEveryBlockSize(this->bench, [&] { return this->prepared(); }, x);
    auto m = this->prepared();
    std::vector<double> a = x, b = x, c = x;
    double* ch[3] = {a.data(), b.data(), c.data()};
    m->processDoubleBuffers(ch, int32_t(x.size()), 3);
    EXPECT_EQ(a, b);
    EXPECT_EQ(c, x);

    RecordingBoard board;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    ASSERT_EQ(board.m_entries.size(), 3u);
    EXPECT_EQ(board.m_entries[0].label, "Input stage");
    EXPECT_EQ(board.m_entries[1].label, "Output stage");
}

TYPED_TEST(CompressorTube, BadKnobsAndBadAudioStayFinite)
{
    const std::vector<double> x = pluck(4800, 48000, 1.0);
    qvxPowerAmpBench::expectFiniteWithBadKnobs(
        this->bench, [&] { return this->prepared(); },
        {{compressor_tubeIds::kCompression, kNaN}, {compressor_tubeIds::kCompression, -kInf},
         {compressor_tubeIds::kThreshold, -1e30f}, {compressor_tubeIds::kAttack, 0},
         {compressor_tubeIds::kRelease, kNaN}, {compressor_tubeIds::kSaturation, kInf},
         {compressor_tubeIds::kSaturation, 1e30f}, {compressor_tubeIds::kOutputLevel, kInf},
         {compressor_tubeIds::kOutputLevel, 1e30f}},
        x);
    auto quiet = this->prepared();
    this->bench.setFloat(*quiet, compressor_tubeIds::kOutputLevel, -3.4028235e38f);
    EXPECT_EQ(peak(this->bench.render(*quiet, x, 256)), 0.0);

    // NaN audio: sound again at the next preparation.
    auto m = this->prepared();
    std::vector<double> bad(512, std::numeric_limits<double>::quiet_NaN());
    this->bench.render(*m, bad, 256);
    this->bench.prepare(*m);
    const std::vector<double> y = this->bench.render(*m, x, 256);
    EXPECT_TRUE(allFinite(y));
    EXPECT_GT(peak(y, y.size() / 2), 1e-3);
}

TEST(CompressorTubeEngines, AgreeAtOneRate)
{
    Bench<float, 0> floats;
    floats.setRate(48000);
    Bench<double, 1> doubles;
    doubles.setRate(12000);
    const std::vector<double> x = pluck(9600, 48000, 0.8);
    auto f = floats.create("compressor_tube");
    floats.prepare(*f);
    auto d = doubles.create("compressor_tube");
    doubles.prepare(*d);
    const std::vector<double> yf = floats.render(*f, x, 256), yd = doubles.render(*d, x, 256);
    double err = 0, ref = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        err += (yf[i] - yd[i]) * (yf[i] - yd[i]);
        ref += yd[i] * yd[i];
    }
    EXPECT_GT(ref, 0.0);
    EXPECT_LT(std::sqrt(err / ref), 1e-3);
}
