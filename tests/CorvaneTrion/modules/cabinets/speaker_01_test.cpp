// The speaker cabinet module: its stored record and parameter table, the
// microphone layouts as they reach the output, and its audio in both engines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/cabinets/speaker_01.h"
#include "tests/CorvaneTrion/modules/cabinets/cabinetTestModule.h"

namespace {

using qvxModuleHarness::Bench;
using qvxModuleHarness::Image;
using qvxModuleHarness::Messages;
using cabinetTest::noise;

constexpr float kInf = std::numeric_limits<float>::infinity();

// A bench and its speaker_01 module for one sample type T and engine Q, created at the given host
// rate. The constructor is not followed by a prepare here, so a test that renders without calling
// set() prepares the module itself.
template <typename T, int Q>
struct Module : cabinetTest::KindModule<speaker_01, T, Q> {
    using Held = cabinetTest::KindModule<speaker_01, T, Q>;
    using Held::bench, Held::m;

    explicit Module(float hostRate = 44100) : Held("speaker_01", hostRate) {}
    // The stored record with a few words changed, loaded and prepared.
    void set(std::initializer_list<std::pair<size_t, int32_t>> ints,
             std::initializer_list<std::pair<size_t, float>> floats = {})
    {
        // Starts from the module's own current record, not from defaults(), so words that are not
        // listed keep their values and repeated calls add up.
        Image im(248);
        im.bytes = bench.record(*m);
        for (auto [at, v] : ints)
            im.putInt(at, v);
        for (auto [at, v] : floats)
            im.putFloat(at, v);
        bench.load(*m, im.bytes);
        bench.prepare(*m);
    }
};

// The expected record of a new module, by byte offset: speaker type at 0, height, width and depth
// in metres at 20, 24 and 28, speaker count at 32, cone offset at 56, microphone switch at 64 and
// model at 68, the two stress amounts at 96 and 100.
Image defaults()
{
    Image im(248);
    im.putInt(0, 4).putFloat(20, 0.55f).putFloat(24, 0.4f).putFloat(28, 0.22f).putInt(32, 1);
    im.putFloat(52, 0.15f).putFloat(56, 0.05f).putInt(64, 1).putInt(68, 1);
    im.putFloat(96, 1.2f).putFloat(100, 2.4f);
    return im;
}

TEST(Speaker01, RecordDefaultsResetAndRoundTrip)
{
    Module<double, 1> a;
    ASSERT_TRUE(a.m);
    EXPECT_EQ(a.m->getStateSize(), 248);
    EXPECT_EQ(a.m->getCategory(), 3);
    EXPECT_EQ(a.m->getDefaultProcessChannels(), 2);
    EXPECT_EQ(qvxModuleHarness::firstDifference(a.bench.record(*a.m), defaults().bytes), -1);

    // Random bytes from a fixed seed also form NaNs and out-of-range integers, so this proves that
    // loading stores every word as it came, without cleaning it.
    std::vector<uint8_t> any(248);
    std::mt19937 g(3);
    for (uint8_t& b : any)
        b = uint8_t(g());
    ASSERT_EQ(a.bench.load(*a.m, any), 1);
    EXPECT_EQ(a.bench.record(*a.m), any);
    a.m->resetPreset();
    Image want = defaults();
    // These byte ranges (4-19, 36-51, 72-87 and 104-247) survive resetPreset with the loaded
    // bytes. The other 56 bytes, 14 words, must return to their defaults.
    for (auto [at, n] : {std::pair<size_t, size_t>{4, 16}, {36, 16}, {72, 16}, {104, 144}})
        std::memcpy(want.bytes.data() + at, any.data() + at, n);
    EXPECT_EQ(qvxModuleHarness::firstDifference(a.bench.record(*a.m), want.bytes), -1);
}

TEST(Speaker01, ParameterTable)
{
    Module<float, 0> a;
    struct Row {
        int id;
        float value;
        bool answered;
    };
    // The cabinet's and the microphone's ids are written for the panel
    // although they answer false.
    using namespace speaker_01Ids;
    // The cabinet sizes read in centimetres while the record holds metres: 0.4 stored reads as 40.
    for (const Row& r : {Row{kBassAdjust, 0, true}, Row{kTrebleAdjust, 0, true}, Row{kStressTypeA, 1.2f, true},
                         Row{kStressTypeB, 2.4f, true}, Row{kCabinetWidth, 40, false}, Row{kCabinetHeight, 55, false},
                         Row{kCabinetDepth, 22, false}}) {
        // Starts on the wrong answer, so a flag that is never written fails the check below.
        bool answered = !r.answered;
        EXPECT_NEAR(a.bench.getFloat(*a.m, r.id, &answered), r.value, 1e-5) << r.id;
        EXPECT_EQ(answered, r.answered) << r.id;
    }
    int32_t i = -1;
    EXPECT_FALSE(a.m->getParameterInt(kSpeakers, &i));
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(a.m->getParameterInt(kMicrophone, &i));
    EXPECT_EQ(i, 1);
    bool b = false;
    EXPECT_FALSE(a.m->getParameterBool(kMicrophoneOn, &b));
    EXPECT_TRUE(b);
    a.set({{64, 2}});
    EXPECT_FALSE(a.bench.getBool(*a.m, kMicrophoneOn));   // on, but not the word 1

    // An infinite gain is stored raw at offset 88, but both the getter and the running filter get
    // 0.5 in its place.
    a.bench.setFloat(*a.m, kBassAdjust, kInf);
    EXPECT_EQ(a.bench.getFloat(*a.m, kBassAdjust), 0.5f);
    EXPECT_EQ(double(a.m->m_bassFilter.m_bandGainDb), 0.5);
    EXPECT_TRUE(std::isinf(qvxGetLEFloat(a.bench.record(*a.m).data() + 88)));
    const std::vector<uint8_t> before = a.bench.record(*a.m);
    // The speaker count and the cabinet width cannot be changed through the parameter setters, so
    // the record must stay byte for byte the same.
    a.m->setParameterInt(kSpeakers, 2);
    a.bench.setFloat(*a.m, kCabinetWidth, 80);
    EXPECT_EQ(a.bench.record(*a.m), before);
}

// Stereo: the two microphones differ; mono runs channel 0 alone; with no
// microphone the microphone settings don't matter; an odd speaker count is silent.
TEST(Speaker01, MicrophonesReachTheOutput)
{
    const std::vector<double> x = noise(4096, 2, 1.0);
    Module<double, 1> a(12000);
    a.bench.prepare(*a.m);
    // renderStereo works in place, so each channel gets its own copy of the same noise and any
    // difference afterwards comes from the module.
    std::vector<double> l = x, r = x;
    a.bench.renderStereo(*a.m, l, r, 256);
    EXPECT_NE(l, r);
    Module<double, 1> mono(12000);
    mono.bench.prepare(*mono.m);
    EXPECT_EQ(mono.bench.render(*mono.m, x, 256), l);   // channel 0 is the same chain

    std::vector<double> off[2];
    for (int model : {1, 5}) {
        Module<double, 1> m(12000);
        // Microphone off, with a different model and cone offset each time: 0.02 for model 1, 0.10
        // for model 5. The renders must match exactly.
        m.set({{64, 0}, {68, model}}, {{56, model * 0.02f}});
        off[model == 5] = m.bench.render(*m.m, x, 256);
    }
    EXPECT_EQ(off[0], off[1]);

    Module<double, 1> odd(12000);
    odd.set({{32, 3}});
    for (double v : odd.bench.render(*odd.m, x, 256))
        ASSERT_EQ(v, 0.0);
}

TEST(Speaker01, EnginesAgreeAndBadAudioPasses)
{
    // The host rates differ so that both engines run at the same internal rate, which lets the
    // outputs be compared sample by sample.
    Module<float, 0> f(48000);
    Module<double, 1> d(12000);
    f.bench.prepare(*f.m);
    d.bench.prepare(*d.m);
    const std::vector<double> x = noise(8000, 6, 0.8);
    const std::vector<double> yf = f.bench.render(*f.m, x, 100), yd = d.bench.render(*d.m, x, 100);
    double peak = 0, err = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        peak = std::max(peak, std::fabs(yd[i]));
        err = std::max(err, std::fabs(yf[i] - yd[i]));
    }
    // Rules out a near-silent render, since the error limit below is relative to the peak: a peak
    // of 0.5 allows 0.0005.
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(err, 1e-3 * peak);

    // Loud noise with a NaN, an infinity and a run of subnormals, then a long stretch of zeros in
    // which filter tails can decay towards the subnormal range.
    std::vector<double> bad = noise(20000, 8, 8.0);
    bad[100] = std::nan("");
    bad[200] = kInf;
    for (int i = 400; i < 500; ++i)
        bad[size_t(i)] = 1e-310;
    bad.resize(400000, 0.0);
    for (auto* bench : {&d}) {
        const std::vector<double> y = bench->bench.render(*bench->m, bad, 512);
        for (size_t i = 0; i < y.size(); ++i) {
            ASSERT_TRUE(std::isfinite(y[i])) << i;
            // Each output sample is either exactly zero or at least the smallest normal double, so
            // no subnormals leave the module.
            ASSERT_TRUE(y[i] == 0 || std::fabs(y[i]) >= 2.2250738585072014e-308) << i;
        }
    }
    const std::vector<double> y = f.bench.render(*f.m, bad, 512);
    for (size_t i = 0; i < y.size(); ++i) {
        ASSERT_TRUE(std::isfinite(y[i])) << i;
        // The same rule with the smallest normal float, because this engine computes in float and
        // the bench returns doubles.
        ASSERT_TRUE(y[i] == 0 || std::fabs(float(y[i])) >= 1.17549435e-38f) << i;
    }
}

// A speaker type without a file: the user is told, and the cabinet plays on
// with the bands bypassed.
TEST(Speaker01, MissingSpeakerFilePlaysOn)
{
    Module<float, 0> a;
    // Recording starts before set(), because the message is raised while the record is loaded and
    // prepared.
    Messages::record();
    a.set({{0, 12}});
    ASSERT_EQ(Messages::texts().size(), 1u);
    EXPECT_NE(Messages::texts()[0].find("could not be loaded"), std::string::npos);
    double energy = 0;
    for (double v : a.bench.render(*a.m, noise(4096, 1, 1.0), 64))
        energy += v * v;
    EXPECT_GT(energy, 1e-6);
}

}  // namespace
