// The splitter family: names and roles, the 80-byte state in blobs of 88 and
// 124 bytes, the same bytes from both engines, the merge gains and the merge
// itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/utl_splitter.h"
#include "tests/engine/core/qvxEngineTestSupport.h"

using namespace qvxEngineTest;

namespace {

// Copies a module's preset blob of the given type into a vector, so that blobs can be compared
// with ==. The array from getPresetBlob belongs to the caller.
std::vector<uint8_t> takeBlob(Xi_miscCoreAccess* m, int32_t type)
{
    // The unique_ptr frees the array with delete[], also when the vector's constructor throws.
    std::unique_ptr<uint8_t[]> b(m->getPresetBlob(type));
    // The pointer carries no length, so the size is asked for separately and must be for the same
    // type, or the copy would have the wrong end.
    return std::vector<uint8_t>(b.get(), b.get() + m->getPresetBlobSize(type));
}

// The factory state: mix and both pans 50.0 (0x42480000), not inverted.
std::vector<uint8_t> defaultState()
{
    // Floats are little-endian, so 0x42480000 is written 00 00 48 42. Three floats and the
    // four-byte inversion switch fill bytes 0 to 15.
    std::vector<uint8_t> s = {0, 0, 0x48, 0x42, 0, 0, 0x48, 0x42, 0, 0, 0x48, 0x42, 0, 0, 0, 0};
    // The remaining 64 bytes are the reserved tail, zero in a new module: 16 + 64 = 80.
    s.resize(80, 0);
    return s;
}

// Fixture instantiated once per entry of EngineTypes. P supplies the sample type, the quality
// number and the engine class, so each TYPED_TEST below runs against every listed engine.
template <typename P>
class SplitterTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    using Engine = typename P::Engine;

    void SetUp() override
    {
        dataFolder();
        engine = std::make_unique<Engine>();
    }
    // Builds a module of any splitter kind for the engine under test. The fixture keeps ownership:
    // the returned pointer stays valid until the test ends and must not be deleted by the caller.
    template <template <typename, int> class Kind>
    Kind<T, Q>* make()
    {
        auto* m = new Kind<T, Q>(engine.get());
        // Puts the channel count at the module's default, which the first test expects to be 2 and
        // which the golden blobs record in their header.
        m->resetProcessChannels();
        owned.emplace_back(m);
        return m;
    }

    // Declared before the modules on purpose: members are destroyed in reverse order, so the
    // modules go first and never outlive the engine they were constructed with.
    std::unique_ptr<Engine> engine;
    std::vector<std::unique_ptr<Xi_miscCoreAccess>> owned;
};
TYPED_TEST_SUITE(SplitterTest, EngineTypes);

}  // namespace

TYPED_TEST(SplitterTest, ThreeKindsShareOneStateAndDifferInRole)
{
    // Handled through the base class, so the loop checks the virtual answers of all three kinds
    // with the same code. The three arrays are parallel: entry k of each belongs to the same kind.
    Xi_miscCoreAccess* kinds[] = {this->template make<utl_splitter_a>(), this->template make<utl_splitter_b>(),
                                  this->template make<utl_splitter_merge>()};
    const char* names[] = {"utl_splitter_a", "utl_splitter_b", "utl_splitter_merge"};
    const int32_t roles[] = {QVX_SPLITTER_A, QVX_SPLITTER_B, QVX_SPLITTER_MERGE};
    for (int k = 0; k < 3; ++k) {
        EXPECT_STREQ(kinds[k]->getModuleName(), names[k]);
        EXPECT_EQ(kinds[k]->getSplitterRole(), roles[k]);
        EXPECT_EQ(kinds[k]->getCategory(), QVX_CATEGORY_TOOLS);
        EXPECT_EQ(kinds[k]->getDefaultProcessChannels(), 2);
        EXPECT_EQ(kinds[k]->getProcessChannels(), 2);
        EXPECT_EQ(kinds[k]->getStateSize(), 80);
    }
}

TYPED_TEST(SplitterTest, FactoryStateGivesGoldenBlobsOf88And124Bytes)
{
    // No parameter is set and prepare is not called, so the blob shows exactly what the
    // constructor and the channel reset left behind.
    auto* merge = this->template make<utl_splitter_merge>();
    std::vector<uint8_t> expected10 = {0xd6, 0x07, 0, 0, 0, 0, 0, 0};   // enabled, stereo
    const std::vector<uint8_t> state = defaultState();
    // The short form is an 8-byte header followed directly by the state: 8 + 80 = 88.
    expected10.insert(expected10.end(), state.begin(), state.end());
    ASSERT_EQ(expected10.size(), 88u);
    EXPECT_EQ(takeBlob(merge, QVX_BLOB_SHORT), expected10);

    std::vector<uint8_t> expected11 = {0xd6, 0x07, 0, 0, 0, 0, 0, 0};
    // The long form begins with the same 8 bytes, but its header is zero-filled up to offset 44,
    // where the state starts: 44 + 80 = 124.
    expected11.resize(44, 0);
    expected11.insert(expected11.end(), state.begin(), state.end());
    ASSERT_EQ(expected11.size(), 124u);
    EXPECT_EQ(takeBlob(merge, QVX_BLOB_LONG), expected11);
    // All three kinds write the same bytes.
    EXPECT_EQ(takeBlob(this->template make<utl_splitter_a>(), QVX_BLOB_SHORT), expected10);
    EXPECT_EQ(takeBlob(this->template make<utl_splitter_b>(), QVX_BLOB_LONG), expected11);
}

// Sends a state from a float module to a double one and on to a second float module, in both blob
// forms, comparing the raw bytes after each hop.
TEST(SplitterState, RoundTripThroughTheOtherEngineKeepsEveryByte)
{
    dataFolder();
    TestEngine<float, 0> floatEngine;
    TestEngine<double, 1> doubleEngine;
    utl_splitter_merge<float, 0> fromFloat(&floatEngine);
    utl_splitter_merge<double, 1> toDouble(&doubleEngine);
    utl_splitter_merge<float, 0> backToFloat(&floatEngine);
    // All four settings and the channel count differ from the factory values, so a module that
    // ignored the blob would be noticed.
    fromFloat.setParameterFloat(UTL_PARAM_DRY_WET, 30.5f);
    fromFloat.setParameterFloat(UTL_PARAM_PAN_A, 12.25f);
    fromFloat.setParameterFloat(UTL_PARAM_PAN_B, 99.0f);
    fromFloat.setParameterBool(UTL_PARAM_INVERT_B, true);
    fromFloat.setProcessChannels(1);
    for (int32_t type : {QVX_BLOB_SHORT, QVX_BLOB_LONG}) {
        const std::vector<uint8_t> original = takeBlob(&fromFloat, type);
        ASSERT_EQ(toDouble.setPreset(original.data(), int32_t(original.size()), type), 1);
        const std::vector<uint8_t> viaDouble = takeBlob(&toDouble, type);
        EXPECT_EQ(viaDouble, original);
        ASSERT_EQ(backToFloat.setPreset(viaDouble.data(), int32_t(viaDouble.size()), type), 1);
        EXPECT_EQ(takeBlob(&backToFloat, type), original);
    }
    // Equal bytes alone could come from a blob that is merely carried along; these two reads show
    // that the values were also taken into the module's own fields.
    EXPECT_EQ(toDouble.state().invertB, QVX_SWITCH_ON);
    EXPECT_EQ(toDouble.getProcessChannels(), 1);
}

TYPED_TEST(SplitterTest, StateLoadCopiesAtMostEightyBytesAndNullLeavesTheReservedBytes)
{
    // The three loads below build on each other: the first fills the whole record, the second
    // shows what defaults do to it, and the third shows what a partial load keeps.
    auto* a = this->template make<utl_splitter_a>();
    std::vector<uint8_t> big(100, 0x01);
    // The block is 20 bytes longer than the record. The excess has to be dropped, as copying it
    // would write past the end of the state.
    EXPECT_EQ(a->OnSetPreset(big.data(), 100), 1);
    std::unique_ptr<uint8_t[]> copy(a->OnGetPreset());
    EXPECT_EQ(std::vector<uint8_t>(copy.get(), copy.get() + 80), std::vector<uint8_t>(80, 0x01));

    // A null block is still a success and means defaults for the settings: the mix returns from
    // the 0x01 pattern to 50.
    EXPECT_EQ(a->OnSetPreset(nullptr, 0), 1);
    EXPECT_EQ(a->state().dryWetMix, 50.0f);
    EXPECT_EQ(a->state().invertB, 0);
    EXPECT_EQ(a->state().reserved[63], 0x01);   // defaults leave the reserved bytes alone

    // A short block replaces only the front of the record.
    const uint8_t mix[4] = {0, 0, 0x20, 0x41};   // 10.0
    // Four bytes cover just the first float, so the mix becomes 10 while pan A keeps the 50 from
    // the null load before it.
    a->OnSetPreset(mix, 4);
    EXPECT_EQ(a->state().dryWetMix, 10.0f);
    EXPECT_EQ(a->state().panA, 50.0f);
}

TYPED_TEST(SplitterTest, SplittersIgnoreTheMergeParameters)
{
    auto* a = this->template make<utl_splitter_a>();
    auto* b = this->template make<utl_splitter_b>();
    for (Xi_miscCoreAccess* m : {static_cast<Xi_miscCoreAccess*>(a), static_cast<Xi_miscCoreAccess*>(b)}) {
        EXPECT_FALSE(m->setParameterFloat(UTL_PARAM_DRY_WET, 10.0f));
        // A sentinel: a refused read must leave the caller's variable as it was.
        float f = -1;
        EXPECT_FALSE(m->getParameterFloat(UTL_PARAM_DRY_WET, &f));
        EXPECT_EQ(f, -1.0f);
    }
    EXPECT_EQ(a->state().dryWetMix, 50.0f);
    a->prepare();   // re-applying the state through the setters changes nothing either
    EXPECT_EQ(a->state().dryWetMix, 50.0f);
}

TYPED_TEST(SplitterTest, MergeGainsFollowMixPansAndInversion)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float mix, panA, panB;
        bool invert;
        float gA[3], gB[3];   // left, right, mono
    };
    // Worked by hand: w = mix / 100, d = 1 - w, w negated when inverted,
    // a = panA / 50, p = panB / 50; A = {(2 - a) d, a d, d}, B = {(2 - p) w, p w, w}.
    const Row rows[] = {
        {50, 50, 50, false, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
        {0, 0, 50, false, {2, 0, 1}, {0, 0, 0}},
        {100, 50, 100, false, {0, 0, 0}, {0, 2, 1}},
        {50, 50, 50, true, {0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}},
        {25, 100, 0, false, {0, 1.5f, 0.75f}, {0.5f, 0, 0.25f}},
        {20, 75, 25, true, {0.4f, 1.2f, 0.8f}, {-0.3f, -0.1f, -0.2f}},
        {40, 150, 50, false, {-0.6f, 1.8f, 0.6f}, {0.4f, 0.4f, 0.4f}},   // not clamped
        {nan, 50, 50, false, {0.995f, 0.995f, 0.995f}, {0.005f, 0.005f, 0.005f}},
        {50, inf, 1e-40f, false, {0.995f, 0.005f, 0.5f}, {1, 0, 0.5f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "mix " << r.mix << " panA " << r.panA << " panB " << r.panB
                                          << (r.invert ? " inverted" : ""));
        // A new module for each row, so no setting is carried over from the row before.
        auto* merge = this->template make<utl_splitter_merge>();
        EXPECT_TRUE(merge->setParameterFloat(UTL_PARAM_DRY_WET, r.mix));
        EXPECT_TRUE(merge->setParameterFloat(UTL_PARAM_PAN_A, r.panA));
        EXPECT_TRUE(merge->setParameterFloat(UTL_PARAM_PAN_B, r.panB));
        EXPECT_TRUE(merge->setParameterBool(UTL_PARAM_INVERT_B, r.invert));
        // The gains are read straight after the setters, with no prepare between, so the setters
        // themselves have to bring them up to date. In the NaN row the mix reads as 0.5, giving w
        // = 0.005 and d = 0.995.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(merge->gainA(i), r.gA[i], 1e-6f) << "gain A " << i;
            EXPECT_NEAR(merge->gainB(i), r.gB[i], 1e-6f) << "gain B " << i;
        }
    }
}

TYPED_TEST(SplitterTest, NonFiniteSettingsAreStoredButReadSanitised)
{
    auto* merge = this->template make<utl_splitter_merge>();
    merge->setParameterFloat(UTL_PARAM_DRY_WET, std::numeric_limits<float>::quiet_NaN());
    // The setter keeps the raw value in the state; only the getter and the gains see the
    // replacement.
    EXPECT_TRUE(std::isnan(merge->state().dryWetMix));
    float f = 0;
    EXPECT_TRUE(merge->getParameterFloat(UTL_PARAM_DRY_WET, &f));
    EXPECT_EQ(f, 0.5f);
    // 1e-40 is below the smallest normal float, about 1.2e-38, and such denormals read as 0.
    merge->setParameterFloat(UTL_PARAM_PAN_A, 1e-40f);
    merge->getParameterFloat(UTL_PARAM_PAN_A, &f);
    EXPECT_EQ(f, 0.0f);
    // Starts as true so that the false expected below can only come from the getter writing it.
    bool inverted = true;
    EXPECT_TRUE(merge->getParameterBool(UTL_PARAM_INVERT_B, &inverted));
    EXPECT_FALSE(inverted);
    int32_t i = 0;
    EXPECT_FALSE(merge->getParameterInt(5, &i));

    // A damaged stored state (garbage that came in a blob) never reaches the
    // gains as a non-finite number: prepare re-applies it sanitised.
    std::vector<uint8_t> blob = takeBlob(merge, QVX_BLOB_SHORT);
    // Bytes 8 to 19 are the three floats behind the 8-byte header. The switch from byte 20 on is
    // left intact, so the blob is damaged in its numbers only.
    for (int k = 8; k < 20; ++k)
        blob[size_t(k)] = 0xff;   // NaN mix and pans
    ASSERT_EQ(merge->setPreset(blob.data(), int32_t(blob.size()), QVX_BLOB_SHORT), 1);
    // Without this call the test would not cover the path from a loaded state to the gains.
    merge->prepare();
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isfinite(merge->gainA(k)));
        EXPECT_TRUE(std::isfinite(merge->gainB(k)));
    }
    // The mono gain of A is 1 - 0.5 / 100, the same result as for a NaN given to the setter.
    EXPECT_NEAR(merge->gainA(2), 0.995f, 1e-6f);
}

// Huge finite settings, as a damaged chunk or bank can hold, are stored as
// they came, but the gains they give stay finite and so does every sample
// the merge puts out.
TYPED_TEST(SplitterTest, HugeStoredSettingsGiveFiniteGainsAndSamples)
{
    using T = typename TestFixture::T;
    // In the first case w is 8.8e27 and a is 3e32, so their product of about 2.6e60 is far beyond
    // the largest float, 3.4e38. The last case stays within range, with products near 2e6.
    struct Case {
        float mix, panA, panB;
        bool inverted;
    } cases[] = {
        {8.8e29f, 1.5e34f, 1.5e34f, false},
        {-8.8e29f, -1.5e34f, 3.4e38f, true},
        {3.4e38f, -3.4e38f, -3.4e38f, false},
        {1e5f, 1e5f, -1e5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mix " << c.mix << " panA " << c.panA << " panB " << c.panB);
        // Once through the setters, once from a stored blob and prepare.
        auto* merge = this->template make<utl_splitter_merge>();
        merge->setParameterFloat(UTL_PARAM_DRY_WET, c.mix);
        merge->setParameterFloat(UTL_PARAM_PAN_A, c.panA);
        merge->setParameterFloat(UTL_PARAM_PAN_B, c.panB);
        merge->setParameterBool(UTL_PARAM_INVERT_B, c.inverted);
        // Receives the same settings by way of a blob, so the loading path must meet the same
        // limits as the setters.
        auto* loaded = this->template make<utl_splitter_merge>();
        const std::vector<uint8_t> blob = takeBlob(merge, QVX_BLOB_SHORT);
        ASSERT_EQ(loaded->setPreset(blob.data(), int32_t(blob.size()), QVX_BLOB_SHORT), 1);
        loaded->prepare();

        for (utl_splitter_merge<T, TestFixture::Q>* m : {merge, loaded}) {
            // Exact comparison: whatever limiting is done must not be written back into the state.
            EXPECT_EQ(m->state().dryWetMix, c.mix);
            EXPECT_EQ(m->state().panA, c.panA);
            EXPECT_EQ(m->state().panB, c.panB);
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(std::isfinite(m->gainA(k))) << k;
                EXPECT_TRUE(std::isfinite(m->gainB(k))) << k;
            }
            qvxcSampleBuffer<T> a[2], b[2], out[2];
            for (int ch = 0; ch < 2; ++ch) {
                a[ch].allocate(3);
                b[ch].allocate(3);
                out[ch].allocate(3);
                // Full scale in both polarities. Two infinite products of opposite sign would add
                // up to NaN, so the sum is checked as well as the gains.
                const T full[3] = {T(1), T(-1), T(0.5)};
                for (int k = 0; k < 3; ++k)
                    a[ch].data()[k] = b[ch].data()[k] = full[k];
            }
            // One channel uses the mono gains and two use the left and right ones, so together
            // they exercise all three gain slots.
            for (int32_t channels : {1, 2}) {
                m->processMerge(a, b, out, 3, channels);
                for (int ch = 0; ch < channels; ++ch)
                    for (int k = 0; k < 3; ++k)
                        EXPECT_TRUE(std::isfinite(out[ch].data()[k])) << channels << " " << ch << " " << k;
            }
        }
    }
}

TYPED_TEST(SplitterTest, PreparedMergeStartsAtHalfGainsAndMixesPerChannel)
{
    using T = typename TestFixture::T;
    auto* merge = this->template make<utl_splitter_merge>();
    merge->prepare();
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(merge->gainA(k), 0.5f);
        EXPECT_EQ(merge->gainB(k), 0.5f);
    }
    // With mix 0 and pan A 0 the gains become A = {2, 0, 1} and B = {0, 0, 0}.
    merge->setParameterFloat(UTL_PARAM_PAN_A, 0);   // chain A fully left
    merge->setParameterFloat(UTL_PARAM_DRY_WET, 0);

    qvxcSampleBuffer<T> a[2], b[2], out[2];
    for (int c = 0; c < 2; ++c) {
        a[c].allocate(4);
        b[c].allocate(4);
        out[c].allocate(4);
        for (int k = 0; k < 4; ++k) {
            // Channel 0 holds 1 to 4 and channel 1 holds 11 to 14, so swapped channels would show.
            // Chain B is a loud constant, so any leak of it would too.
            a[c].data()[k] = T(k + 1 + 10 * c);
            b[c].data()[k] = T(100);
        }
    }
    merge->processMerge(a, b, out, 4, 2);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(out[0].data()[k], T(2) * a[0].data()[k]);
        EXPECT_EQ(out[1].data()[k], T(0));
    }
    // One channel uses the mono gains: chain A at its mix weight.
    merge->processMerge(a, b, out, 4, 1);
    // The mono gain of A is 1, so sample 2 comes through as its input value 3.
    EXPECT_EQ(out[0].data()[2], T(3));
    EXPECT_EQ(out[1].data()[2], T(0));   // untouched

    // Inverted at mix 50 with equal chains the mono output cancels.
    merge->setParameterFloat(UTL_PARAM_DRY_WET, 50);
    // The mono gains ignore the pans, so pan A, still 0 from above, does not disturb the
    // cancelling: 0.5 x 100 - 0.5 x 100 = 0.
    merge->setParameterBool(UTL_PARAM_INVERT_B, true);
    merge->processMerge(b, b, out, 4, 1);
    EXPECT_EQ(out[0].data()[0], T(0));
}
