// The circuit modules' frame on a small record of its own: defaults name only
// their words, records go in and out whole and no further than their size,
// stored values reach the circuit sanitised, output levels map to gains. And
// the bench every module test uses: its data folder, images and board.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;

namespace {

#pragma pack(push, 4)
struct frameTestPreset {
    int32_t onSwitch;      // named by the defaults: 2006
    float level;           // named by the defaults: 12, parameter 28 against offset 20
    float knob;            // named by the defaults: 5, parameter 106
    int32_t notMine[3];    // another module's words: never written here
};
#pragma pack(pop)
QVX_RECORD_SIZE(frameTestPreset, 24);

template <typename T, int Q>
class frame_test : public qvxcModuleFrame<T, Q, frameTestPreset> {
public:
    explicit frame_test(qvxcGenericNative<T, Q>* e) : qvxcModuleFrame<T, Q, frameTestPreset>(e)
    {
        this->OnSetPreset(nullptr, 0);
    }
    const char* getModuleName() override { return "frame_test"; }
    int32_t getCategory() override { return 0; }
    bool setParameter(int32_t id, float f, int32_t, bool) override
    {
        if (id == 28)
            m_gain = this->outputGain(this->storeRaw(this->m_state.level, f), 20.0f);
        else if (id == 106)
            m_knob = this->storeRaw(this->m_state.knob, f);
        else
            return false;
        return true;
    }
    bool getParameter(int32_t id, float* f, int32_t*, bool*) override
    {
        if (id == 28)
            *f = qvxSanitizedFloat(this->m_state.level);
        else if (id == 106)
            *f = qvxSanitizedFloat(this->m_state.knob);
        else
            return false;
        return true;
    }
    T m_gain = 0;
    float m_knob = 0;
    using qvxcModuleFrame<T, Q, frameTestPreset>::feedbackAmount;

protected:
    void writeDefaults() override
    {
        this->m_state.onSwitch = QVX_SWITCH_ON;
        this->m_state.level = 12.0f;
        this->m_state.knob = 5.0f;
    }
};

template <typename E>
class ModuleFrame : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;
    frame_test<T, Q> module{&bench.engine()};

    std::vector<uint8_t> defaults() const
    {
        return Image(24).putInt(0, QVX_SWITCH_ON).putFloat(4, 12.0f).putFloat(8, 5.0f).bytes;
    }
};
TYPED_TEST_SUITE(ModuleFrame, Engines);

}  // namespace

TYPED_TEST(ModuleFrame, DefaultsNameOnlyTheirWordsAndTheRecordRoundTrips)
{
    auto& m = this->module;
    EXPECT_EQ(m.getStateSize(), 24);
    EXPECT_EQ(m.getDefaultProcessChannels(), 1);
    EXPECT_EQ(m.getPresetBlobSize(QVX_BLOB_SHORT), 32);
    EXPECT_EQ(this->bench.record(m), this->defaults());

    // A record full of 0xA5 and then the defaults: every unnamed byte stays.
    Image filled(24, 0xA5);
    ASSERT_EQ(this->bench.load(m, filled.bytes), 1);
    EXPECT_EQ(this->bench.record(m), filled.bytes);
    m.resetPreset();
    EXPECT_EQ(this->bench.record(m), Image(filled).putInt(0, QVX_SWITCH_ON).putFloat(4, 12.0f).putFloat(8, 5.0f).bytes);

    // Loaded bytes come back unchanged.
    std::vector<uint8_t> any(24);
    for (size_t k = 0; k < any.size(); ++k)
        any[k] = uint8_t(7 * k + 1);
    this->bench.load(m, any);
    EXPECT_EQ(this->bench.record(m), any);
}

TYPED_TEST(ModuleFrame, RecordsOfAnotherSizeNeverReachBeyondTheRecord)
{
    auto& m = this->module;
    // Shorter: the module core refuses it before the module is touched.
    std::vector<uint8_t> shortRecord(20, 0x11);
    EXPECT_EQ(this->bench.load(m, shortRecord), 0);
    EXPECT_EQ(this->bench.record(m), this->defaults());
    // Longer: refused as well.
    std::vector<uint8_t> longRecord(28, 0x22);
    EXPECT_EQ(this->bench.load(m, longRecord), 0);
    EXPECT_EQ(this->bench.record(m), this->defaults());
    // Called directly with more than it holds, the frame copies only its size.
    std::vector<uint8_t> guarded(64, 0x33);
    EXPECT_EQ(m.OnSetPreset(guarded.data(), 64), 1);
    EXPECT_EQ(this->bench.record(m), std::vector<uint8_t>(24, 0x33));
    EXPECT_EQ(m.OnSetPreset(guarded.data(), -5), 1);
}

TYPED_TEST(ModuleFrame, StoredValuesAreKeptRawAndUsedSanitised)
{
    using T = typename TestFixture::T;
    auto& m = this->module;
    const float denormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        float sent, used;
    } cases[] = {{7.25f, 7.25f},
                 {0.0f, 0.0f},
                 {denormal, 0.0f},
                 {std::numeric_limits<float>::infinity(), 0.5f},
                 {-std::numeric_limits<float>::infinity(), 0.5f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.5f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m.setParameterFloat(106, c.sent));
        EXPECT_EQ(m.m_knob, c.used) << c.sent;
        EXPECT_EQ(this->bench.getFloat(m, 106), c.used) << c.sent;
        const std::vector<uint8_t> rec = this->bench.record(m);
        float stored;
        std::memcpy(&stored, rec.data() + 8, 4);
        EXPECT_EQ(std::memcmp(&stored, &c.sent, 4), 0) << "the raw value is what is stored";
    }
    // An id the module does not handle: refused, nothing written.
    const std::vector<uint8_t> before = this->bench.record(m);
    bool answered = true;
    EXPECT_FALSE(m.setParameterFloat(23, 3.0f));
    this->bench.getFloat(m, 23, &answered);
    EXPECT_FALSE(answered);
    EXPECT_EQ(this->bench.record(m), before);

    // Output level: exp((s - offset) / 8.656); +6 dB above the offset doubles.
    m.setParameterFloat(28, 26.0f);
    EXPECT_NEAR(double(m.m_gain), std::exp(6.0 / 8.656), 1e-6);
    m.setParameterFloat(28, 20.0f);
    EXPECT_EQ(m.m_gain, T(1));
    m.setParameterFloat(28, qvxSilenceDb);
    EXPECT_EQ(m.m_gain, T(0));
    m.setParameterFloat(28, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(double(m.m_gain), std::exp((0.5 - 20.0) / 8.656), 1e-6);
    // A damaged record's level far above the reference is applied as +96 dB:
    // the gain stays finite.
    m.setParameterFloat(28, 1e30f);
    EXPECT_NEAR(double(m.m_gain), std::exp(96.0 / 8.656), 1e-1);
    m.setParameterFloat(28, -1e30f);
    EXPECT_EQ(m.m_gain, T(0));

    // Feedback amounts: sanitised, magnitude at most the page's 10.
    struct Amount {
        float stored, used;
    } amounts[] = {{1.0f, 1.0f},     {-0.5f, -0.5f}, {10.0f, 10.0f}, {2.3e8f, 10.0f},
                   {-1e30f, -10.0f}, {std::numeric_limits<float>::infinity(), 0.5f}, {denormal, 0.0f}};
    for (const Amount& a : amounts)
        EXPECT_EQ(m.feedbackAmount(a.stored), a.used) << a.stored;
}

TEST(ModuleBench, DataFolderImagesAndBoard)
{
    Bench<float, 0> bench;
    const std::string reverbs = dataFolder() + "/reverbs";
    EXPECT_TRUE(qvxTest::fileExists(reverbs + "/Amps/Fernhold.ewav"));
    EXPECT_TRUE(qvxTest::fileExists(reverbs + "/Amps/Rostan spring.ewav"));
    EXPECT_EQ(qvxInstallationFolder(), dataFolder());
    EXPECT_EQ(bench.create("no_such_kind"), nullptr);

    Image image(16);
    image.putInt(0, -1).putFloat(4, 0.5f).putText(8, "ab");
    EXPECT_EQ(image.intAt(0), -1);
    EXPECT_EQ(image.floatAt(4), 0.5f);
    EXPECT_EQ(image.bytes[8], 'a');
    EXPECT_EQ(image.bytes[10], 0);
    EXPECT_THROW(image.putInt(13, 1), std::out_of_range);
    EXPECT_EQ(firstDifference(image.bytes, Image(image).putInt(12, 1).bytes), 12);

    // Tube entries show the pentode picture for a pentode record (word 15 set).
    RecordingBoard board;
    int32_t tube[45] = {};
    board.m_column = 1;
    board.addTubeStage(reinterpret_cast<qvxcTubeParams*>(tube), "Triode", static_cast<Xi_qvxcTube<float, 0>*>(nullptr),
                       0, 0);
    tube[15] = 2;
    board.addTubeStage(reinterpret_cast<qvxcTubeParams*>(tube), "Pentode", static_cast<Xi_qvxcTube<float, 0>*>(nullptr),
                       0, 0);
    ++board.m_column;
    board.addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board.addOutputTransformer(nullptr);
    EXPECT_EQ(board.lines(), (std::vector<std::string>{"15:Triode@1", "15:Pentode@1", "11:@2",
                                                       "18:Output transformer@-1"}));
    EXPECT_EQ(board.m_entries[0].picture, "tweak_tube_v2.png");
    EXPECT_EQ(board.m_entries[1].picture, "tweak_pentode.png");
    EXPECT_EQ(board.columns(), 2);
}
