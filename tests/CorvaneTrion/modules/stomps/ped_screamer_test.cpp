// The overdrive pedal: its stored record, the values its knobs derive, the
// guard words around the record, and its signal path on the module bench.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "CorvaneTrion/modules/stomps/ped_screamer.h"
#include "tests/CorvaneTrion/modules/stomps/stompTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;
using namespace stompTestSupport;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The base class depends on the template parameter, so tests reach bench, module and pedal()
// through this->.
template <typename E>
class PedScreamer : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Pedal = ped_screamer<T, Q>;
    Bench<T, Q> bench;
    // Created but not prepared: tests that read gains or render audio call prepare() first, while
    // record tests can work on the bare module.
    typename Bench<T, Q>::Owned module = bench.create("ped_screamer");

    Pedal& pedal() { return *dynamic_cast<Pedal*>(module.get()); }
    void prepare(float rate = 48000)
    {
        bench.setRate(rate);
        bench.prepare(*module);
    }
};
TYPED_TEST_SUITE(PedScreamer, Engines);

// The record's default image: the seven defaults, zero spare words.
Image defaults()
{
    // Only drive 2, tone 5 and mix 100 are nonzero. Bass and mid are stored in decibels, so their
    // middle position, knob 5, is also 0 in the record.
    Image image(92);
    image.putFloat(0, 2.0f).putFloat(4, 5.0f).putFloat(16, 100.0f);
    return image;
}

}  // namespace

TYPED_TEST(PedScreamer, DefaultsAreTheGoldenBytes)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 92);
    EXPECT_EQ(this->module->getCategory(), 5);
    EXPECT_EQ(this->module->getDefaultProcessChannels(), 1);
    // Spelled out as raw bytes so that a mistake in Image's writers cannot make both sides agree.
    // The last check then covers all 92 bytes, the spare ones included.
    const std::vector<uint8_t> golden = {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0xa0, 0x40, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x42};
    const std::vector<uint8_t> record = this->bench.record(*this->module);
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 20), golden);
    EXPECT_EQ(firstDifference(record, defaults().bytes), -1);
}

TYPED_TEST(PedScreamer, RecordsRoundTripAndANullRecordKeepsTheSpareWords)
{
    // Every byte set, the knobs to odd values and the spare words to a pattern
    // the module never writes.
    Image image(92);
    image.putFloat(0, 7.25f).putFloat(4, 1.5f).putFloat(8, -3.0f).putInt(12, 2006).putFloat(16, 40.0f);
    image.putFloat(20, -4.8f).putFloat(24, 6.4f);
    // The seven fields end at byte 28; the 64 bytes after them are spare and have to survive
    // loading, preparing and saving.
    for (size_t at = 28; at < 92; ++at)
        image.bytes[at] = uint8_t(at * 7 + 1);
    ASSERT_EQ(this->bench.load(*this->module, image.bytes), 1);
    // Preparing derives gains and filters from the record but must not write to it, so the saved
    // bytes are compared afterwards.
    this->prepare();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);
    EXPECT_FLOAT_EQ(this->bench.getFloat(*this->module, ped_screamerIds::kDrive), 7.25f);
    EXPECT_TRUE(this->bench.getBool(*this->module, ped_screamerIds::kGermanium));

    this->module->resetPreset();
    Image reset = defaults();
    // A reset rewrites the seven fields only, so the expected record joins default knobs to the
    // spare bytes loaded above.
    std::copy(image.bytes.begin() + 28, image.bytes.end(), reset.bytes.begin() + 28);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), reset.bytes), -1);
}

// Knobs are set on a module that was never prepared, so its record must already hold them. The
// layout does not depend on the sample type, and the double engine saves back the same bytes.
TEST(PedScreamerRecords, AFloatEngineRecordLoadsInTheDoubleEngine)
{
    Bench<float, 0> floats;
    auto f = floats.create("ped_screamer");
    floats.setFloat(*f, ped_screamerIds::kDrive, 8.0f);
    floats.setFloat(*f, ped_screamerIds::kTone, 3.0f);
    floats.setBool(*f, ped_screamerIds::kGermanium, true);
    floats.setFloat(*f, ped_screamerIds::kBass, 9.0f);
    const std::vector<uint8_t> record = floats.record(*f);

    Bench<double, 1> doubles;
    auto d = doubles.create("ped_screamer");
    ASSERT_EQ(doubles.load(*d, record), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), record);
    EXPECT_FLOAT_EQ(doubles.getFloat(*d, ped_screamerIds::kBass), 9.0f);
    auto& pedal = *dynamic_cast<ped_screamer<double, 1>*>(d.get());
    // The drive gain is 10 + 10 x drive, here 10 + 10 x 8 = 90. Knob 8 is exact in float, so the
    // double engine must hit it exactly.
    EXPECT_DOUBLE_EQ(pedal.m_driveGain, 90.0);
    EXPECT_NEAR(pedal.m_diode.m_knee, 0.07, 1e-7);
}

TYPED_TEST(PedScreamer, AnOversizedCopyStopsAtTheRecordAndTheGuardsHold)
{
    // The engine refuses a longer blob; the copy itself must still stop at 92
    // bytes when handed more, leaving the guard word behind the record.
    std::vector<uint8_t> longer(200, 0xab);
    // Called on the pedal directly, past the size check in setPreset, so that the copy's own limit
    // is what gets tested.
    EXPECT_EQ(this->pedal().OnSetPreset(longer.data(), int32_t(longer.size())), 1);
    EXPECT_EQ(this->pedal().m_guard02, QVX_GUARD_BYTES);
    EXPECT_TRUE(this->pedal().checkGuardBytes("test"));
    // The record part is 93 bytes, one more than the module holds, behind eight leading bytes;
    // setPreset must refuse it with 0.
    std::vector<uint8_t> blob(8 + 93, 0);
    EXPECT_EQ(this->module->setPreset(blob.data(), int32_t(blob.size()), QVX_BLOB_SHORT), 0);

    // Recording starts before the guard is broken, so that exactly one message is counted for the
    // failed check.
    Messages::record();
    this->pedal().m_guard01 = 0;
    EXPECT_FALSE(this->pedal().checkGuardBytes("test"));
    EXPECT_EQ(Messages::texts().size(), 1u);
    // Put back so that a later check of this module does not fail on the damage done here.
    this->pedal().m_guard01 = QVX_GUARD_BYTES;
}

// The output level is exp((volume - 16 - drive / 4) / 8.656), so more drive is partly offset by
// less level.
TYPED_TEST(PedScreamer, KnobsDeriveTheirGainsAndLevels)
{
    this->prepare();
    auto& p = this->pedal();
    EXPECT_NEAR(double(p.m_driveGain), 30.0, 1e-5);
    EXPECT_NEAR(double(p.m_outputLevel), 0.1486, 5e-5);   // exp(-16.5 / 8.656)
    // 0.01 is a float constant, widened in the double engine
    EXPECT_NEAR(double(p.m_wetGain), 1.0, 1e-7);
    EXPECT_NEAR(double(p.m_dryGain), 0.0, 1e-7);

    struct Drive {
        float knob;
        double gain, level;
    };
    // Drive 10 gives a gain of 10 + 100 = 110 and a level of exp(-18.5 / 8.656) = 0.1180. NaN acts
    // as 0.5, hence 15 and exp(-16.125 / 8.656) = 0.1552.
    for (const Drive& d : {Drive{0.0f, 10.0, 0.1575}, Drive{10.0f, 110.0, 0.1180}, Drive{kNaN, 15.0, 0.1552}}) {
        SCOPED_TRACE(d.knob);
        this->bench.setFloat(*this->module, ped_screamerIds::kDrive, d.knob);
        EXPECT_NEAR(double(p.m_driveGain), d.gain, 1e-4);
        EXPECT_NEAR(double(p.m_outputLevel), d.level, 5e-5);
    }
    // NaN is kept in the record and read as 0.5.
    EXPECT_TRUE(std::isnan(p.state().drive));
    EXPECT_EQ(this->bench.getFloat(*this->module, ped_screamerIds::kDrive), 0.5f);

    // The lowest float silences the pedal whatever the drive.
    this->bench.setFloat(*this->module, ped_screamerIds::kDrive, 0.0f);
    this->bench.setFloat(*this->module, ped_screamerIds::kVolume, -3.4028235e38f);
    EXPECT_EQ(double(p.m_outputLevel), 0.0);

    this->bench.setFloat(*this->module, ped_screamerIds::kDryWetMix, 30.0f);
    // Wet and dry are shares of one: 30 percent wet leaves 0.7 of the dry signal.
    EXPECT_NEAR(double(p.m_wetGain), 0.3, 1e-6);
    EXPECT_NEAR(double(p.m_dryGain), 0.7, 1e-6);
}

TYPED_TEST(PedScreamer, TheToneKnobFollowsItsCurveAlongTheTables)
{
    this->prepare();
    auto& shelf = this->pedal().m_toneShelf;
    struct Case {
        float knob;
        double hz, dB;
    };
    // The frequency depends only on the distance from knob 5 and the sign of the gain on the side:
    // 4 and 6 share 360.6 Hz at -2.74 and +2.74 dB. Knobs outside 0 to 10 act as the nearer end,
    // so -3 equals 0 and 25 equals 10.
    const Case cases[] = {
        {5.0f, 36.0, 0.0},     {2.5f, 699.4, -5.0},   {7.5f, 699.4, 5.0},     {4.0f, 360.6, -2.74},
        {6.0f, 360.6, 2.74},   {0.0f, 3200.0, -14.0}, {10.0f, 3200.0, 14.0},  {-3.0f, 3200.0, -14.0},
        {25.0f, 3200.0, 14.0}, {kInf, 2819.1, -12.63},   // infinity acts as knob 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        // The shelf follows the knob at once; no prepare is needed between rows.
        this->bench.setFloat(*this->module, ped_screamerIds::kTone, c.knob);
        EXPECT_NEAR(double(shelf.m_frequency), c.hz, 0.05);
        EXPECT_NEAR(double(shelf.m_bandGainDb), c.dB, 0.005);
        EXPECT_EQ(shelf.m_type, 3);
    }
}

// Bass and mid convert as 1.6 x (knob - 5) dB, so the ends 0 and 10 give -8 and +8.
TYPED_TEST(PedScreamer, BandKnobsStoreDecibelsAndTheSwitchItsWord)
{
    this->prepare();
    auto& p = this->pedal();
    for (auto [knob, dB] : {std::pair{0.0f, -8.0f}, {5.0f, 0.0f}, {10.0f, 8.0f}}) {
        this->bench.setFloat(*this->module, ped_screamerIds::kBass, knob);
        this->bench.setFloat(*this->module, ped_screamerIds::kMid, knob);
        EXPECT_FLOAT_EQ(p.state().bassDb, dB);
        EXPECT_FLOAT_EQ(p.state().midDb, dB);
        EXPECT_NEAR(double(p.m_bassShelf.m_bandGainDb), dB, 1e-6);
        EXPECT_NEAR(double(p.m_midPeak.m_bandGainDb), dB, 1e-6);
    }
    // The decibel id writes the same stored value as the knob id, and reading the knob inverts the
    // law: 5 + 4 / 1.6 = 7.5.
    this->bench.setFloat(*this->module, ped_screamerIds::kBassDb, 4.0f);
    EXPECT_FLOAT_EQ(this->bench.getFloat(*this->module, ped_screamerIds::kBass), 7.5f);
    // Set in decibels, the value may go past the knob's own span of 8 dB either way and is kept as
    // given.
    this->bench.setFloat(*this->module, ped_screamerIds::kMidDb, -24.0f);
    EXPECT_FLOAT_EQ(this->bench.getFloat(*this->module, ped_screamerIds::kMidDb), -24.0f);

    this->bench.setBool(*this->module, ped_screamerIds::kGermanium, true);
    // On is stored as the word 2006 and off as 0, so a record compared byte by byte depends on
    // this value and not on a plain 1.
    EXPECT_EQ(p.state().germanium, 2006);
    EXPECT_TRUE(this->bench.getBool(*this->module, ped_screamerIds::kGermanium));
    EXPECT_NEAR(double(p.m_diode.m_knee), 0.07, 1e-7);
    this->bench.setBool(*this->module, ped_screamerIds::kGermanium, false);
    EXPECT_EQ(p.state().germanium, 0);
    EXPECT_NEAR(double(p.m_diode.m_knee), 0.48, 1e-7);

    // The same family's gain-2 and treble automation goes on down the chain.
    for (int32_t id : {235, 239, 0, 999}) {
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

// The default drive of 2 still lowers the level although only the dry path sounds: exp((6 - 16.5)
// / 8.656) is 0.297, so the output is about 2.97 times the input.
TYPED_TEST(PedScreamer, MixZeroIsTheDryInputTimesTenAtTheOutputLevel)
{
    this->prepare();
    this->bench.setFloat(*this->module, ped_screamerIds::kDryWetMix, 0.0f);
    this->bench.setFloat(*this->module, ped_screamerIds::kVolume, 6.0f);
    const double level = std::exp((6.0 - 16.5) / 8.656);
    const std::vector<double> x = pluck(2000, 48000, 0.7);
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    // No filter acts on the dry path, so each sample is compared by itself. The tolerance scales
    // with the sample, and the 1e-12 keeps it above zero where the input is 0.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], 10.0 * x[i] * level, 1e-5 * std::fabs(x[i]) + 1e-12) << i;
}

TYPED_TEST(PedScreamer, SilenceStaysSilentAndBlocksDoNotChangeASample)
{
    this->prepare();
    // The table must give exactly 0 for 0; any offset there would come out as a constant and break
    // the exact silence expected below.
    EXPECT_EQ(double(this->pedal().m_diode.m_table.lookup(typename TypeParam::Sample(0), 0)), 0.0);
    const std::vector<double> quiet = this->bench.render(*this->module, std::vector<double>(4096, 0.0), 256);
    EXPECT_EQ(peak(quiet), 0.0);

    const std::vector<double> x = pluck(9000, 48000, 0.9);
    std::vector<double> reference;
    for (int32_t block : {4096, 1, 7, 256}) {
        SCOPED_TRACE(block);
        // A new module for each block size, since filter state left by the previous render would
        // change the first samples.
        auto fresh = this->bench.create("ped_screamer");
        this->bench.prepare(*fresh);
        const std::vector<double> y = this->bench.render(*fresh, x, block);
        EXPECT_TRUE(allFinite(y));
        EXPECT_GT(peak(y), 0.01);
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(y, reference);
    }
}

TYPED_TEST(PedScreamer, AbsurdKnobsAndAudioStayFinite)
{
    this->prepare();
    const std::vector<double> x = pluck(4000, 48000, 0.9);
    struct Knob {
        int32_t id;
        float value;
    };
    const Knob knobs[] = {{ped_screamerIds::kDrive, 1e30f}, {ped_screamerIds::kDrive, -1e30f},
                          {ped_screamerIds::kVolume, 1e30f}, {ped_screamerIds::kVolume, -1e30f},
                          {ped_screamerIds::kTone, -1e30f}, {ped_screamerIds::kMix, 1e30f},
                          {ped_screamerIds::kBass, 1e30f}, {ped_screamerIds::kMidDb, -1e30f},
                          {ped_screamerIds::kDrive, kInf}, {ped_screamerIds::kVolume, kNaN}};
    for (const Knob& k : knobs) {
        SCOPED_TRACE(testing::Message() << k.id << " = " << k.value);
        this->prepare();
        this->bench.setFloat(*this->module, k.id, k.value);
        EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
        // Restores the defaults, so the next row tests its knob alone and the NaN check below
        // starts from ordinary settings.
        this->module->resetPreset();
    }

    // A NaN sample passes through but leaves no trace once a prepare has run.
    std::vector<double> poisoned = x;
    poisoned[100] = std::numeric_limits<double>::quiet_NaN();
    this->prepare();
    this->bench.render(*this->module, poisoned, 256);
    // Infinity is planted straight in the mid filter's memory, so the test does not depend on how
    // far the NaN sample travelled. The next prepare has to clear it, or the recursion would keep
    // feeding it back.
    this->pedal().m_midPeak.m_proc.y1[0] = typename TypeParam::Sample(kInf);
    this->prepare();
    EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
}

TEST(PedScreamerEngines, TheTwoEnginesAgreeAtOneRate)
{
    Bench<double, 1> doubles;
    // The double engine runs at four times its host rate, so 12000 puts it at the 48000 named in
    // the assertion, and both engines work at one internal rate.
    doubles.setRate(12000);
    // the comparison below sets its double engine the same way
    ASSERT_EQ(doubles.internalRate(), 48000.0f);
    const auto [err, ref] = floatAgainstDoubleAtOneRate("ped_screamer");
    EXPECT_GT(ref, 0.0);
    // The root turns the energy ratio into a relative amplitude: 1e-4 is 80 dB below the
    // reference.
    EXPECT_LT(std::sqrt(err / ref), 1e-4);
}
