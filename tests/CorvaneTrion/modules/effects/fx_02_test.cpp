// The reverb with echo: its record, the values its defaults derive, the
// dry/wet ends, when the echo first reaches the output, setters before a
// prepare and absurd settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/effects/fx_02.h"
#include "CorvaneTrion/modules/effects/reverb_2.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using namespace fx_02Ids;
using qvxPowerAmpBench::pluck;
using effectTestSupport::putFilter;

namespace {

// Checks the module at three levels: its stored record, the gains and line lengths derived from
// it, and rendered samples. The fixture pairs a bench with a fresh module, and the typed tests
// repeat for each engine; they set controls by id through the bench and read derived fields
// through reverb(). Delay lines have a length only once a prepare has given a rate, so prepareAt()
// comes before checks of lengths or timing. The rate stays with the bench, so further modules
// prepared on it run at the same one. defaults() builds the record that tests compare with or
// damage.
template <typename E>
class Fx02 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = fx_02<T, Q>;
    Bench<T, Q> bench;
    // Declared after the bench that creates it: members are built in this order and destroyed in
    // reverse, so the bench outlives the module.
    typename Bench<T, Q>::Owned module = bench.create("fx_02");

    Module& reverb() { return *dynamic_cast<Module*>(module.get()); }
    void prepareAt(float internalRate)
    {
        // With a nonzero Q the module runs at four times the bench's rate, so 44100 Hz inside
        // means 11025 Hz here. The expected sample counts then hold for each engine.
        bench.setRate(Q == 0 ? internalRate : internalRate / 4);
        bench.prepare(*module);
    }
};
TYPED_TEST_SUITE(Fx02, Engines);

Image defaults()
{
    // Filter blocks are 36 bytes apart at 12, 48 and 84; the echo's three floats follow at 120 to
    // 128 and its filter at 132, ending at 168. Tests below use these offsets directly, so a
    // change of layout has to reach them too.
    Image image(200);
    image.putFloat(0, 600).putFloat(4, 5).putFloat(8, 25);
    putFilter(image, 12, 340, 6, 0.7f, 2);
    putFilter(image, 48, 1300, -6, 0.5f, 1);
    putFilter(image, 84, 3500, 0, 0.5f, 4);
    image.putFloat(120, 7).putFloat(124, -18).putFloat(128, 370);
    putFilter(image, 132, 2100, 0, 0.7f, 4);
    return image;
}

}  // namespace

TYPED_TEST(Fx02, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 200);
    EXPECT_EQ(this->module->getCategory(), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults().bytes), -1);

    Image program(200);
    // The step of 11 is odd, so no value repeats within 200 bytes, and a byte that is lost, moved
    // or cleared shows in the comparison.
    for (size_t at = 0; at < 200; ++at)
        program.bytes[at] = uint8_t(at * 11 + 5);
    program.putFloat(0, 1200).putFloat(4, 30).putFloat(8, 12).putFloat(120, 3).putFloat(124, -6).putFloat(128, 120);
    for (size_t at : {12, 48, 84, 132})
        putFilter(program, at, 900, 2, 0.7f, 1);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepareAt(48000);
    // Preparing derives gains and lengths but must leave the record byte for byte as it was
    // loaded.
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    EXPECT_EQ(this->bench.getFloat(*this->module, kEchoTime), 120.0f);

    // the defaults leave the filters' own words and the reserved bytes alone
    this->module->resetPreset();
    Image expected = defaults();
    effectTestSupport::keepFilterWords(expected, program, {12, 48, 84, 132});
    std::copy(program.bytes.begin() + 168, program.bytes.end(), expected.bytes.begin() + 168);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), expected.bytes), -1);

    // A record longer than 200 bytes is accepted and its 0xAB tail ignored. The reset above
    // changed the state, so the match below proves that this load took effect.
    std::vector<uint8_t> longer = program.bytes;
    longer.resize(400, 0xAB);
    ASSERT_EQ(this->reverb().OnSetPreset(longer.data(), int32_t(longer.size())), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);

    Bench<double, 1> doubles;
    auto d = doubles.create("fx_02");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
}

TYPED_TEST(Fx02, DefaultsDeriveTheirGainsAndLines)
{
    this->prepareAt(44100);
    auto& m = this->reverb();
    EXPECT_NEAR(double(m.m_wet), 0.05, 1e-7);
    EXPECT_NEAR(double(m.m_dry), 0.95, 1e-7);
    // The divisor 8.656 makes 6 dB a factor of two almost exactly, so -18 dB is one eighth. The
    // usual 20 log10 would give 0.1259, which fails this tolerance but would pass the next line's.
    EXPECT_NEAR(double(m.m_echoGain), std::exp(-18 / 8.656), 1e-6);
    EXPECT_NEAR(double(m.m_echoGain), 0.125, 1e-3);
    EXPECT_NEAR(double(m.m_echoFeedback), 0.7, 1e-7);
    for (int c = 0; c < 2; ++c) {
        // Lengths are milliseconds times the rate, cut to whole samples: 370 ms gives 16317, and
        // 25 ms gives 1102.5, kept as 1102.
        EXPECT_EQ(m.m_echoLine[c].m_length, 16317);
        EXPECT_EQ(m.m_preDelay[c].m_length, 1102);
        EXPECT_NEAR(double(m.m_channel[c].m_feedback), 0.7669, 5e-5);
    }
    struct Case {
        float db;
        double gain;
    };
    // a feedback beyond the knob would grow the echo without end
    this->bench.setFloat(*this->module, kEchoFeedback, 1e30f);
    EXPECT_EQ(double(m.m_echoFeedback), 1.0);
    // The knob is scaled by 0.1 and then held: -50 would be -5 and stops at -1.
    this->bench.setFloat(*this->module, kEchoFeedback, -50);
    EXPECT_EQ(double(m.m_echoFeedback), -1.0);
    for (const Case& c : {Case{-24, 0.0625}, Case{0, 1}, Case{-3.4028235e38f, 0}, Case{1e30f, std::exp(96 / 8.656)}}) {
        this->bench.setFloat(*this->module, kEchoAmount, c.db);
        // The tolerance is relative, so the lowest dB value must give exactly 0. The 1e30 case is
        // held at 96 dB, a gain of about 65,500.
        EXPECT_NEAR(double(m.m_echoGain), c.gain, 2e-3 * c.gain) << c.db;
    }
}

// Through the reverb alone (amount 100) the dry impulse arrives after the
// pre-delay and the shortest comb; the echo skips the pre-delay but waits
// its line and one sample more, since the reverb hears the echo state from
// before the sample's update. Amount 0 is the input itself.
TYPED_TEST(Fx02, TheEchoReachesTheReverbOneSampleAfterItsLine)
{
    using T = typename TestFixture::T;
    this->prepareAt(44100);
    const std::vector<double> x = pluck(6000, 44100, 0.5);
    this->bench.setFloat(*this->module, kReverbAmount, 0);
    std::vector<double> rounded = x;
    // A float engine cannot carry the double input exactly, so the expectation is rounded to the
    // sample type and the comparison can be exact.
    for (double& v : rounded)
        v = double(T(v));
    EXPECT_EQ(this->bench.render(*this->module, x, 256), rounded);

    // Long enough for the first echo, due at 16317 + 1 + 1116 = 17434.
    std::vector<double> impulse(19000, 0.0);
    impulse[0] = 1;
    auto withEcho = this->bench.create("fx_02");
    auto withoutEcho = this->bench.create("fx_02");
    for (auto* m : {withEcho.get(), withoutEcho.get()}) {
        this->bench.prepare(*m);
        this->bench.setFloat(*m, kReverbAmount, 100);
    }
    // This value gives a gain of exactly 0, so b is the reverb alone and a difference between a
    // and b is the echo's.
    this->bench.setFloat(*withoutEcho, kEchoAmount, -3.4028235e38f);
    const std::vector<double> a = this->bench.render(*withEcho, impulse, 256);
    const std::vector<double> b = this->bench.render(*withoutEcho, impulse, 256);
    for (size_t n = 0; n < 1102 + 1116; ++n)
        ASSERT_EQ(b[n], 0.0) << n;
    EXPECT_NE(b[1102 + 1116], 0.0);
    const size_t echo = 16317 + 1 + 1116;
    for (size_t n = 0; n < echo; ++n)
        ASSERT_EQ(a[n], b[n]) << n;
    EXPECT_NE(a[echo], b[echo]);

    // no feedback, no echo: the state stays 0
    auto dry = this->bench.create("fx_02");
    this->bench.prepare(*dry);
    this->bench.setFloat(*dry, kReverbAmount, 100);
    // The feedback scales what enters the echo loop as well as what goes round it, so at 0 not
    // even a first echo sounds, though the echo amount is still -18 dB.
    this->bench.setFloat(*dry, kEchoFeedback, 0);
    EXPECT_EQ(this->bench.render(*dry, impulse, 256), b);
}

TYPED_TEST(Fx02, SettersBeforeThePrepareStoreAndUnknownIdsAreRefused)
{
    auto& m = this->reverb();
    EXPECT_TRUE(this->bench.setFloat(*this->module, kPreDelay, 20));
    EXPECT_TRUE(this->bench.setFloat(*this->module, kEchoTime, 100));
    EXPECT_TRUE(this->bench.setFloat(*this->module, kReverbLength, 100));
    // Without a rate there is no length to compute, so the setters store the milliseconds and the
    // lines stay empty until the prepare.
    EXPECT_EQ(m.m_preDelay[0].m_length, 0);
    EXPECT_EQ(m.m_echoLine[1].m_length, 0);
    std::vector<double> x = pluck(1000, 44100, 0.5);
    EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
    this->prepareAt(44100);
    EXPECT_EQ(m.m_preDelay[0].m_length, 882);
    EXPECT_EQ(m.m_echoLine[1].m_length, 4410);
    EXPECT_NEAR(double(m.m_channel[0].m_feedback), 0.5113, 5e-5);
    this->module->unprepare();
    EXPECT_TRUE(this->bench.setFloat(*this->module, kEchoTime, 10));
    // A setter after unprepare must not build a line from the earlier rate.
    EXPECT_EQ(m.m_echoLine[0].m_length, 0);
    // Unprepared it holds no taps; the length is stored, and the next
    // prepare's taps ring with it.
    EXPECT_TRUE(this->bench.setFloat(*this->module, kReverbLength, 1200));
    EXPECT_EQ(m.m_channel[1].m_pComb[0], nullptr);
    this->prepareAt(44100);
    EXPECT_EQ(m.m_echoLine[0].m_length, 441);
    EXPECT_NEAR(double(m.m_channel[1].m_pComb[0]->m_g), 0.8667, 5e-5);

    // beside its own, and its twin's modulation depth
    for (int32_t id : {0, kReverbLength - 1, kEchoTime + 1, reverb_2Ids::kDepth, 999}) {
        // Starts as true, so getFloat has to clear it for an id it does not know.
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

TYPED_TEST(Fx02, BlocksAgreeAndAbsurdSettingsStayFinite)
{
    this->prepareAt(48000);
    const std::vector<double> x = pluck(9000, 48000, 0.6);
    std::vector<double> first;
    for (int32_t block : {1, 7, 256, 4096}) {
        auto fresh = this->bench.create("fx_02");
        this->bench.prepare(*fresh);
        this->bench.setFloat(*fresh, kReverbAmount, 60);
        // 50 ms is 2400 samples at 48000 Hz, so echoes fall inside the 9000 rendered. The default
        // 370 ms is 17760 samples and would leave the echo unheard.
        this->bench.setFloat(*fresh, kEchoTime, 50);
        std::vector<double> y = this->bench.render(*fresh, x, block);
        // Blocks of one sample give the reference. None of the other sizes divides 9000, so each
        // of those runs also ends in a short block.
        if (first.empty())
            first = y;
        EXPECT_EQ(y, first) << "block " << block;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto [id, v] : {std::pair{kReverbLength, -1e30f}, {kReverbLength, 1e30f}, {kPreDelay, -1e30f},
                         {kPreDelay, 1e30f}, {kEchoTime, -1e30f}, {kEchoTime, nan}, {kEchoFeedback, 1e30f},
                         {kEchoFeedback, -1e30f}, {kEchoAmount, 1e30f}, {kReverbAmount, -1e30f}}) {
        auto odd = this->bench.create("fx_02");
        this->bench.prepare(*odd);
        this->bench.setFloat(*odd, id, v);
        std::vector<double> l = x, r = x;
        this->bench.renderStereo(*odd, l, r, 256);
        EXPECT_TRUE(allFinite(l) && allFinite(r)) << id << " = " << v;
    }
}

TEST(Fx02Engines, FloatAndDoubleAgree)
{
    const auto [peak, err] = effectTestSupport::floatAgainstDouble(
        "fx_02", [](auto& bench, auto& m) { bench.setFloat(m, kReverbAmount, 100); });
    // Guards the next check: two silent renders would agree trivially.
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(err, 5e-3 * peak);
}

TYPED_TEST(Fx02, TweakDialogOffersTheThreeCharacterFiltersButNotTheEchos)
{
    RecordingBoard board;
    EXPECT_EQ(this->module->fillTweakDialog(&board), 1);
    // The characters take the last three of six places, so an echo filter added after them would
    // change this count.
    ASSERT_EQ(board.m_entries.size(), 6u);
    EXPECT_EQ(board.m_entries[1].label, "Comb taps");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(board.m_entries[3 + k].label, "Character " + std::to_string(k + 1) + " control");
        // The entry points into the module's live state, not at a copy.
        EXPECT_EQ(board.m_entries[3 + k].pData, &this->reverb().m_state.colour[k]);
    }
}

// A stored pre-delay or echo time is taken into its knob's range ("Delay"
// 0 .. 100 ms, the echo's up to 1000 ms) when the lines are built, from a
// loaded record as from the setter; the record keeps the word it holds. (A
// damaged 1e6 ms built ten-second lines.)
TYPED_TEST(Fx02, AStoredDelayBuildsNoLineItsKnobCannotSet)
{
    using Module = typename TestFixture::Module;
    using Lines = qvxcDelayline<typename TestFixture::T, TestFixture::Q>(Module::*)[2];
    struct Case {
        float ms;
        int32_t samples;   // at 44100 Hz
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        int32_t offset;   // in the record
        int32_t id;
        Lines lines;
        std::vector<Case> cases;
    };
    // Each row has values in range, at the knob's top, beyond it, below zero and NaN. The 22
    // samples for NaN are what 0.5 ms gives, 22.05 cut to whole samples.
    const Row rows[] = {
        {"pre-delay", 8, kPreDelay, &Module::m_preDelay,
         {{40, 1764}, {100, 4410}, {1e6f, 4410}, {101, 4410}, {-50, 0}, {nan, 22}}},
        {"echo", 128, kEchoTime, &Module::m_echoLine,
         {{370, 16317}, {1000, 44100}, {1e6f, 44100}, {1001, 44100}, {-50, 0}, {nan, 22}}},
    };
    for (const Row& row : rows) {
        for (const Case& c : row.cases) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(c.ms));
            Image image = defaults();
            image.putFloat(row.offset, c.ms);
            ASSERT_EQ(this->bench.load(*this->module, image.bytes), 1);
            this->prepareAt(44100);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ((this->reverb().*row.lines)[ch].m_length, c.samples);
            EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);
            // Going to 0 first means the length checked below must come from the setter and not
            // from the prepare above.
            this->bench.setFloat(*this->module, row.id, 0);
            this->bench.setFloat(*this->module, row.id, c.ms);
            EXPECT_EQ((this->reverb().*row.lines)[0].m_length, c.samples);
        }
    }
}
