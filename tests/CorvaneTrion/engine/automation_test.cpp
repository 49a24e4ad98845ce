// Host automation of the product engine: the 33 automatable parameters in
// host order, values from the host scaled into modules and back, reports to
// the host with their edit gestures, the cache while no module holds a
// parameter, and what is refused. Both engines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "CorvaneTrion/engine/CvxStockParameters.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

using namespace CvxStockIds;
using namespace cvxTest;
using namespace qvxTestModules;

namespace {

// The automatable list as the product's documentation gives it. The stock
// ids stay numbers here: hosts and stored programs keep them, and the table
// that spells them by name is checked against them.
struct HostParameter {
    int32_t host;
    int32_t id;
    const char* shortName;
    const char* name;
    float minimum;
    float maximum;
    int32_t type;
};
const HostParameter kHostOrder[] = {
    {0, 234, "Ped Gain", "Distpedal Gain", 0.0f, 10.0f, bIsFloat},
    {1, 235, "Ped Gai2", "Distpedal Gain2", 0.0f, 10.0f, bIsFloat},
    {2, 236, "Ped Out", "Distpedal Output volume", -32.0f, 32.0f, bIsFloat},
    {3, 237, "Ped Bass", "Distpedal Bass", 0.0f, 10.0f, bIsFloat},
    {4, 238, "Ped Mid", "Distpedal Mid", 0.0f, 10.0f, bIsFloat},
    {5, 239, "Ped Treb", "Distpedal Treble", 0.0f, 10.0f, bIsFloat},
    {6, 240, "Ped Tone", "Distpedal Tone", 0.0f, 10.0f, bIsFloat},
    {7, 241, "Ped Mix", "Distpedal Mix", 0.0f, 100.0f, bIsFloat},
    {8, 0, "Pre Gain", "Preamp Gain", 0.0f, 10.0f, bIsFloat},
    {9, 106, "Pre 1", "Gain type 1", 0.0f, 10.0f, bIsFloat},
    {10, 107, "Pre 2", "Gain type 2", 0.0f, 10.0f, bIsFloat},
    {11, 108, "Pre 3", "Gain type 3", 0.0f, 10.0f, bIsFloat},
    {12, 244, "AmpBass", "Amp Bass (tone control)", 0.0f, 10.0f, bIsFloat},
    {13, 245, "AmpMid", "Amp Mid (tone control)", 0.0f, 10.0f, bIsFloat},
    {14, 246, "AmpTreb", "Amp Treble (tone control)", 0.0f, 10.0f, bIsFloat},
    {15, 247, "AmpPres", "Amp Presence", 0.0f, 10.0f, bIsFloat},
    {16, 4, "CleanDrt", "Clean", 0.0f, 1.0f, bIsBool},
    {17, 23, "Drive", "Power amp drive", 0.0f, 10.0f, bIsFloat},
    {18, 28, "Out Vol", "Output level", -32.0f, 32.0f, bIsFloat},
    {19, 166, "TremDpt", "Tremolo depth", 0.0f, 10.0f, bIsFloat},
    {20, 167, "TremSpd", "Tremolo speed", 0.0f, 10.0f, bIsFloat},
    {21, 180, "Type A", "Type A", 0.0f, 1.0f, bIsBool},
    {22, 181, "Type B", "Type B", 0.0f, 1.0f, bIsBool},
    {23, 182, "Type C", "Type C", 0.0f, 1.0f, bIsBool},
    {24, 183, "Type D", "Type D", 0.0f, 1.0f, bIsBool},
    {25, 198, "Type E", "Type E", 0.0f, 1.0f, bIsBool},
    {26, 162, "RevrbMix", "Reverb amount", 0.0f, 100.0f, bIsFloat},
    {27, 24, "RevrbLen", "Reverb length", 0.0f, 3000.0f, bIsFloat},
    {28, 242, "Wah Pos", "Wow-Wah Amount/Position", 0.0f, 10.0f, bIsFloat},
    {29, 243, "Wah Mix", "Wow-Wah Mix", 0.0f, 100.0f, bIsFloat},
    {30, 248, "Amp Out", "Poweramp Output level", -32.0f, 32.0f, bIsFloat},
    {31, 249, "Pre Out", "Preamp Output level", -32.0f, 32.0f, bIsFloat},
    {32, 250, "Drive", "Power amp drive 2", 0.0f, 10.0f, bIsFloat},
};

// Host parameters of the stock: Preamp Gain. The test kinds' int and bool
// parameters are offered under the next two numbers by the fixture.
constexpr int32_t HOST_GAIN = 8;
constexpr int32_t HOST_FACTOR = 33;
constexpr int32_t HOST_INVERT = 34;

template <typename P>
class AutomationTest : public ::testing::Test {
protected:
    using Engine = typename P::Engine;
    using All = typename P::template Module<test_all>;

    void TearDown() override
    {
        qvxSetAutomationAllowed(true);
        qvxEngineTest::installSink(nullptr);
    }
    // The engine with the int and bool parameters of the test kinds offered
    // too, the int one from 1 to 4.
    void offerTestParameters(Engine& e)
    {
        e.defineParameter(PARAM_FACTOR, 1.0f, 4.0f, bIsInt);
        e.makeAutomatable(PARAM_FACTOR);
        e.makeAutomatable(PARAM_INVERT);
    }

    DataFolder data;
    RecordingWrapper host;
};
TYPED_TEST_SUITE(AutomationTest, ProductTypes);

}  // namespace

TYPED_TEST(AutomationTest, AutomatableParametersInHostOrder)
{
    typename TestFixture::Engine e(&this->host);
    ASSERT_EQ(e.getAutomatableCount(), 33);
    for (const HostParameter& h : kHostOrder) {
        SCOPED_TRACE(h.name);
        const AutomatableParameter* r = e.getAutomatableRecord(h.host);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r, &e.stock(h.id));
        EXPECT_STREQ(r->shortName, h.shortName);
        EXPECT_LE(std::strlen(r->shortName), 8u);
        EXPECT_STREQ(r->name, h.name);
        EXPECT_EQ(e.getAutomatableName(h.host), h.name);
        EXPECT_EQ(r->minimum, h.minimum);
        EXPECT_EQ(r->maximum, h.maximum);
        EXPECT_EQ(r->type, h.type);
        EXPECT_EQ(r->autoIndex, h.host);
        // The cache starts at the minimum, in parameter units.
        EXPECT_EQ(r->cachedValue, h.minimum);
    }
    EXPECT_EQ(e.getAutomatableRecord(-1), nullptr);
    EXPECT_EQ(e.getAutomatableRecord(33), nullptr);
    EXPECT_EQ(e.getAutomatableName(33), "");

    // Named but not offered; and an id nobody named.
    for (int32_t id : {kPresence, kAmpResonance, kAttackSpeed, kEnableModule, kType1}) {
        EXPECT_NE(e.stock(id).name, nullptr) << id;
        EXPECT_EQ(e.stock(id).autoIndex, -1) << id;
    }
    EXPECT_STREQ(e.stock(kAttackSpeed).shortName, "Attack");
    EXPECT_EQ(e.stock(kType1).type, bIsInt);
    EXPECT_EQ(e.stock(kCompressorOutputLevel).minimum, -16.0f);   // "Output level" twice, two ranges
    const AutomatableParameter& unnamed = e.stock(5);
    EXPECT_EQ(unnamed.name, nullptr);
    EXPECT_EQ(unnamed.shortName, nullptr);
    EXPECT_EQ(unnamed.minimum, -1.0f);
    EXPECT_EQ(unnamed.maximum, -1.0f);
    EXPECT_EQ(unnamed.type, bIsFloat);
    EXPECT_EQ(unnamed.autoIndex, -1);
    EXPECT_EQ(unnamed.cachedValue, -2000000.0f);
}

TYPED_TEST(AutomationTest, HostValuesRoundTripThroughAModule)
{
    typename TestFixture::Engine e(&this->host);
    this->offerTestParameters(e);
    auto* m = e.template add<test_all>();

    // Float: scaled into 0..10 and back.
    for (float v : {0.0f, 0.25f, 0.5f, 1.0f}) {
        EXPECT_TRUE(e.setHostAutomation(HOST_GAIN, v));
        EXPECT_FLOAT_EQ(m->state.gain, 10.0f * v);
        EXPECT_FLOAT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_GAIN), v);
        EXPECT_FLOAT_EQ(e.getHostAutomationFloat_Now(HOST_GAIN), 10.0f * v);
    }

    // Integer from 1 to 4: y = 1 + 3v, rounded down after adding 0.01.
    struct Case {
        float host;
        int32_t module;
    };
    for (const Case& c : {Case{0.0f, 1}, Case{0.66f, 2}, Case{0.665f, 3}, Case{1.0f, 4}, Case{0.333333f, 2}}) {
        SCOPED_TRACE(c.host);
        EXPECT_TRUE(e.setHostAutomation(HOST_FACTOR, c.host));
        EXPECT_EQ(m->state.factor, c.module);
    }
    // What the engine hands the host comes back to the same integer, both as
    // the engine reads it and as a host normalises a report.
    for (int32_t i = 1; i <= 4; ++i) {
        m->state.factor = i;
        const float read = e.getHostAutomationFloat_0_1_Now(HOST_FACTOR);
        EXPECT_FLOAT_EQ(read, (i - 1) / 3.0f);
        EXPECT_FLOAT_EQ(e.getHostAutomationFloat_Now(HOST_FACTOR), float(i));
        m->state.factor = 0;
        EXPECT_TRUE(e.setHostAutomation(HOST_FACTOR, read));
        EXPECT_EQ(m->state.factor, i);
        m->state.factor = 0;
        EXPECT_TRUE(e.setHostAutomation(HOST_FACTOR, qvxHostNormalisedInt(i, 1, 4)));
        EXPECT_EQ(m->state.factor, i);
    }

    // Bool: true only strictly above 0.5.
    struct Flag {
        float host;
        bool on;
    };
    for (const Flag& f : {Flag{0.51f, true}, Flag{0.5f, false}, Flag{std::nextafter(0.5f, 1.0f), true},
                          Flag{0.0f, false}, Flag{1.0f, true}}) {
        SCOPED_TRACE(f.host);
        EXPECT_TRUE(e.setHostAutomation(HOST_INVERT, f.host));
        EXPECT_EQ(m->state.invert, f.on ? QVX_SWITCH_ON : 0);
        EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_INVERT), f.on ? 1.0f : 0.0f);
    }

    // In parameter units: no scaling.
    EXPECT_TRUE(e.setHostAutomationValue(HOST_GAIN, 7.5f));
    EXPECT_FLOAT_EQ(m->state.gain, 7.5f);
    EXPECT_TRUE(e.setHostAutomationValue(HOST_FACTOR, 2.995f));
    EXPECT_EQ(m->state.factor, 3);
    EXPECT_TRUE(e.setHostAutomationValue(HOST_INVERT, 0.7f));
    EXPECT_EQ(m->state.invert, QVX_SWITCH_ON);
    // A bool read in units while the cache agrees with the module: the
    // cached value itself.
    EXPECT_FLOAT_EQ(e.getHostAutomationFloat_Now(HOST_INVERT), 0.7f);
}

TYPED_TEST(AutomationTest, TheFirstModuleThatHoldsAParameterTakesItAndItsPanelFollows)
{
    cvxTest::ProductSink rack;
    qvxEngineTest::installSink(&rack);
    typename TestFixture::Engine e(&this->host);
    e.createGUI(nullptr);
    auto* mono = e.template add<test_mono>();   // does not hold the gain
    auto* first = e.template add<test_stereo>();
    auto* second = e.template add<test_all>();
    qvxPanelHandle panel = e.getGUI(1, nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    rack.reflects.clear();
    // The marks their preparation left.
    mono->takeGUIMark();
    first->takeGUIMark();
    second->takeGUIMark();

    EXPECT_TRUE(e.setHostAutomation(HOST_GAIN, 0.3f));
    EXPECT_FLOAT_EQ(first->state.gain, 3.0f);
    EXPECT_FLOAT_EQ(second->state.gain, 1.0f);
    EXPECT_EQ(mono->setParameterCalls, 0);
    // Its panel follows at the rack's next tick: the module is marked, and
    // nothing is asked of the rack on this thread.
    EXPECT_TRUE(first->takeGUIMark());
    EXPECT_FALSE(second->takeGUIMark());
    EXPECT_TRUE(rack.reflects.empty());

    second->state.gain = 9.0f;
    EXPECT_FLOAT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_GAIN), 0.3f);
}

TYPED_TEST(AutomationTest, ValuesHandedToTheHostStayWithinZeroToOne)
{
    typename TestFixture::Engine e(&this->host);
    this->offerTestParameters(e);
    auto* m = e.template add<test_all>();

    m->state.gain = 25.0f;   // beyond its range
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_GAIN), 1.0f);
    m->state.gain = -3.0f;
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_GAIN), 0.0f);
    m->state.factor = 9;
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_FACTOR), 1.0f);
    m->state.gain = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_GAIN), 0.5f);

    // A range of no width never divides by zero.
    e.defineParameter(PARAM_FACTOR, 3.0f, 3.0f, bIsInt);
    m->state.factor = 3;
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_FACTOR), 0.0f);

    // The host's form of a reported integer.
    EXPECT_FLOAT_EQ(qvxHostNormalisedInt(1, 1, 4), 0.1f / 3.0f);
    EXPECT_EQ(qvxHostNormalisedInt(4, 1, 4), 1.0f);   // 1.033 unclamped
    EXPECT_EQ(qvxHostNormalisedInt(7, 1, 4), 1.0f);
    EXPECT_EQ(qvxHostNormalisedInt(-2, 1, 4), 0.0f);
    EXPECT_EQ(qvxHostNormalisedInt(3, 3, 3), 0.0f);
    EXPECT_EQ(qvxHostNormalisedFloat(5.0f, 2.0f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(qvxHostNormalisedFloat(0.0f, -32.0f, 32.0f), 0.5f);
}

TYPED_TEST(AutomationTest, WithNoModuleTheHostReadsItsOwnValueBack)
{
    typename TestFixture::Engine e(&this->host);
    // Nothing received yet: the minimum, as the host sees it.
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(2), 0.0f);
    EXPECT_EQ(e.getHostAutomationFloat_Now(2), -32.0f);
    // A value no module takes is cached, and the call says so.
    EXPECT_FALSE(e.setHostAutomation(2, 0.75f));
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(2), 0.75f);
    EXPECT_EQ(e.getHostAutomationFloat_Now(2), 16.0f);
    EXPECT_FALSE(e.setHostAutomationValue(2, -16.0f));
    EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(2), 0.25f);
    EXPECT_EQ(e.getHostAutomationFloat_Now(2), -16.0f);

    // Once a module holds it, the next value reaches the module.
    EXPECT_FALSE(e.setHostAutomation(HOST_GAIN, 0.4f));
    auto* m = e.template add<test_stereo>();
    EXPECT_FLOAT_EQ(m->state.gain, 1.0f);
    EXPECT_TRUE(e.setHostAutomation(HOST_GAIN, 0.6f));
    EXPECT_FLOAT_EQ(m->state.gain, 6.0f);
}

TYPED_TEST(AutomationTest, NonsenseFromTheHostIsRefusedWithoutHarm)
{
    typename TestFixture::Engine e(&this->host);
    this->offerTestParameters(e);
    auto* m = e.template add<test_all>();
    EXPECT_TRUE(e.setHostAutomation(HOST_GAIN, 0.5f));

    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(e.setHostAutomation(HOST_GAIN, bad));
        EXPECT_FALSE(e.setHostAutomationValue(HOST_GAIN, bad));
    }
    EXPECT_FLOAT_EQ(m->state.gain, 5.0f);
    EXPECT_EQ(e.stock(PARAM_GAIN).cachedValue, 0.5f);

    // A denormal is taken as 0.
    EXPECT_TRUE(e.setHostAutomation(HOST_GAIN, std::numeric_limits<float>::denorm_min()));
    EXPECT_EQ(m->state.gain, 0.0f);
    EXPECT_EQ(e.stock(PARAM_GAIN).cachedValue, 0.0f);

    // Values far beyond the host's 0..1 reach the module at the parameter's
    // ends, and are cached there; in units they are held at the ends too.
    EXPECT_TRUE(e.setHostAutomation(HOST_FACTOR, 3.0e38f));
    EXPECT_EQ(m->state.factor, 4);
    EXPECT_EQ(e.stock(PARAM_FACTOR).cachedValue, 1.0f);
    EXPECT_TRUE(e.setHostAutomation(HOST_FACTOR, -3.0e38f));
    EXPECT_EQ(m->state.factor, 1);
    EXPECT_TRUE(e.setHostAutomationValue(HOST_GAIN, 1.0e30f));
    EXPECT_FLOAT_EQ(m->state.gain, 10.0f);
    EXPECT_EQ(e.stock(PARAM_GAIN).cachedValue, 10.0f);
    EXPECT_TRUE(e.setHostAutomationValue(HOST_FACTOR, -3.0e38f));
    EXPECT_EQ(m->state.factor, 1);

    for (int32_t index : {-1, 35, 1000}) {
        EXPECT_FALSE(e.setHostAutomation(index, 0.5f));
        EXPECT_FALSE(e.setHostAutomationValue(index, 0.5f));
        EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(index), 0.0f);
        EXPECT_EQ(e.getHostAutomationFloat_Now(index), 0.0f);
    }
}

TYPED_TEST(AutomationTest, AutomationSwitchedOffDoesNothing)
{
    struct Case {
        const char* options;
        bool allowed;
        bool on;
    };
    for (const Case& c : {Case{"", true, true}, Case{"enable automation = 1\n", true, true},
                          Case{"enable automation =\n", true, true}, Case{"enable automation = 2\n", true, false},
                          Case{"enable automation = true\n", true, false}, Case{"enable automation = 0\n", true, false},
                          Case{"enable automation = 1\n", false, false}}) {
        SCOPED_TRACE(std::string(c.options) + (c.allowed ? "" : " (RTAS)"));
        this->data.setOptions(c.options);
        qvxSetAutomationAllowed(c.allowed);
        RecordingWrapper host;
        typename TestFixture::Engine e(&host);
        EXPECT_EQ(e.automationEnabled(), c.on);
        auto* m = e.template add<test_all>();
        m->state.gain = 4.0f;

        e.beginAutomationGesture();
        EXPECT_TRUE(e.sendAutomationFloat(PARAM_GAIN, 2.0f));
        EXPECT_TRUE(e.sendAutomationBool(kClean, true));
        e.endAutomationGesture();
        EXPECT_TRUE(e.setHostAutomation(HOST_GAIN, 0.9f));
        if (c.on) {
            EXPECT_EQ(host.reports.size(), 2u);
            EXPECT_EQ(host.edits, (std::vector<int32_t>{HOST_GAIN, -1 - HOST_GAIN}));
            EXPECT_FLOAT_EQ(m->state.gain, 9.0f);
            EXPECT_FLOAT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_GAIN), 0.9f);
        } else {
            EXPECT_TRUE(host.reports.empty());
            EXPECT_TRUE(host.edits.empty());
            EXPECT_FLOAT_EQ(m->state.gain, 4.0f);
            EXPECT_EQ(e.getHostAutomationFloat_0_1_Now(HOST_GAIN), 0.0f);
            EXPECT_EQ(e.getHostAutomationFloat_Now(HOST_GAIN), 0.0f);
        }
    }
}

TYPED_TEST(AutomationTest, ReportsToTheHostAndTheirEditGestures)
{
    typename TestFixture::Engine e(&this->host);
    qvxControlCallback* control = e.getControlCallback();
    ASSERT_NE(control, nullptr);

    // A drag of a float knob: one edit around every report.
    control->controlPressed();
    for (float v : {1.0f, 2.0f, 3.0f})
        EXPECT_TRUE(e.sendAutomationFloat(kDistpedalOutputVolume, v));
    control->controlReleased();
    ASSERT_EQ(this->host.reports.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(this->host.reports[k].form, 'f');
        EXPECT_EQ(this->host.reports[k].index, 2);
        EXPECT_EQ(this->host.reports[k].value, float(k + 1));
        EXPECT_EQ(this->host.reports[k].minimum, -32.0f);
        EXPECT_EQ(this->host.reports[k].maximum, 32.0f);
    }
    EXPECT_EQ(this->host.edits, (std::vector<int32_t>{2, -3}));

    // Bool and integer controls report without edits; integer bounds are cut
    // toward zero.
    this->host.reports.clear();
    this->host.edits.clear();
    EXPECT_TRUE(e.sendAutomationBool(kClean, true));
    e.defineParameter(PARAM_FACTOR, 0.9f, 10.5f, bIsInt);
    e.makeAutomatable(PARAM_FACTOR);
    EXPECT_TRUE(e.sendAutomationInt(PARAM_FACTOR, 5));
    ASSERT_EQ(this->host.reports.size(), 2u);
    EXPECT_EQ(this->host.reports[0].form, 'b');
    EXPECT_EQ(this->host.reports[0].index, 16);
    EXPECT_EQ(this->host.reports[0].value, 1.0f);
    EXPECT_EQ(this->host.reports[1].form, 'i');
    EXPECT_EQ(this->host.reports[1].index, 33);
    EXPECT_EQ(this->host.reports[1].value, 5.0f);
    EXPECT_EQ(this->host.reports[1].minimum, 0.0f);
    EXPECT_EQ(this->host.reports[1].maximum, 10.0f);
    EXPECT_TRUE(this->host.edits.empty());

    // Not offered to the host: refused.
    for (int32_t id : {kBass, kEnableModule, -1, 512, 9000}) {
        EXPECT_FALSE(e.sendAutomationFloat(id, 1.0f)) << id;
        EXPECT_FALSE(e.sendAutomationInt(id, 1)) << id;
        EXPECT_FALSE(e.sendAutomationBool(id, true)) << id;
    }
    EXPECT_EQ(this->host.reports.size(), 2u);
    EXPECT_TRUE(this->host.edits.empty());

    // No host: nothing to report to.
    typename TestFixture::Engine alone(nullptr);
    EXPECT_FALSE(alone.sendAutomationFloat(kPreampGain, 1.0f));
    alone.beginAutomationGesture();
    alone.endAutomationGesture();
}

TYPED_TEST(AutomationTest, EveryEditThatBeginsEnds)
{
    typename TestFixture::Engine e(&this->host);
    // A press while an edit is still open (a double click): the open edit is
    // closed before anything else.
    e.beginAutomationGesture();
    EXPECT_TRUE(e.sendAutomationFloat(kPreampGain, 1.0f));
    e.beginAutomationGesture();
    EXPECT_TRUE(e.sendAutomationFloat(kPowerAmpDrive, 2.0f));
    EXPECT_TRUE(e.sendAutomationFloat(kPreampGain, 3.0f));   // within the same gesture: no second edit
    e.endAutomationGesture();
    e.endAutomationGesture();   // nothing open any more
    EXPECT_EQ(this->host.edits, (std::vector<int32_t>{8, -9, 17, -18}));

    // An edit opened before automation was switched off still ends.
    e.beginAutomationGesture();
    EXPECT_TRUE(e.sendAutomationFloat(kPreampGain, 1.0f));
    this->data.setOptions("enable automation = 0\n");
    e.loadEngineOptions();
    e.endAutomationGesture();
    EXPECT_EQ(this->host.edits, (std::vector<int32_t>{8, -9, 17, -18, 8, -9}));
}
