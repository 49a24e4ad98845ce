// The generic setter and getter over a binding table, on a small kind of
// their own: each row's word takes what its rule makes of the value sent,
// reads back by the reading rule, and its derive step runs after the store
// with the row's part, inside the typed setter that derived off the lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

#pragma pack(push, 4)
struct bindingTestPreset {
    float level;          // 28: as sent
    float steepness;      // 110: 100 x the knob, at least 1
    int32_t type;         // 14
    int32_t bandOn[2];    // 61, 62: switches of parts 0 and 1
    float spare;          // 106: as sent, nothing to derive
};
#pragma pack(pop)
QVX_RECORD_SIZE(bindingTestPreset, 24);

template <typename T, int Q>
class binding_test : public qvxcModuleFrame<T, Q, bindingTestPreset> {
public:
    explicit binding_test(qvxcGenericNative<T, Q>* e) : qvxcModuleFrame<T, Q, bindingTestPreset>(e)
    {
        this->OnSetPreset(nullptr, 0);
    }
    const char* getModuleName() override { return "binding_test"; }
    int32_t getCategory() override { return 0; }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        return qvxSetBound(*this, this->m_state, kBindings, id, f, i, b);
    }
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override
    {
        return qvxGetBound(this->m_state, kBindings, id, f, i, b);
    }
    void deriveParameter(int32_t id, float, int32_t, bool) override { m_derivedOffLock.push_back(id); }

    // What each derive step saw: its part, the word as stored by then, and
    // whether the derivation staged off the lock is this thread's.
    struct Seen {
        int32_t part;
        float word;
        bool ownsDerived;
    };
    std::vector<Seen> m_seen;
    std::vector<int32_t> m_derivedOffLock;

protected:
    void writeDefaults() override { this->m_state = {-6.0f, 500.0f, 1, {0, QVX_SWITCH_ON}, 0.0f}; }

private:
    void levelChanged(int32_t part) { m_seen.push_back({part, this->m_state.level, this->ownsDerived()}); }
    void steepnessChanged(int32_t part) { m_seen.push_back({part, this->m_state.steepness, this->ownsDerived()}); }
    void typeChanged(int32_t part) { m_seen.push_back({part, float(this->m_state.type), this->ownsDerived()}); }
    void switchChanged(int32_t part)
    {
        m_seen.push_back({part, float(this->m_state.bandOn[part]), this->ownsDerived()});
    }

    static float& levelWord(bindingTestPreset& s, int32_t) { return s.level; }
    static float& steepnessWord(bindingTestPreset& s, int32_t) { return s.steepness; }
    static float& spareWord(bindingTestPreset& s, int32_t) { return s.spare; }
    static int32_t& typeWord(bindingTestPreset& s, int32_t) { return s.type; }
    static int32_t& onWord(bindingTestPreset& s, int32_t part) { return s.bandOn[part]; }
    static float steepness(float knob) { return std::max(100.0f * knob, 1.0f); }
    static float knob(float steepness) { return steepness / 100.0f; }

    static constexpr qvxBinding<binding_test, bindingTestPreset> kBindings[] = {
        {.id = 28, .number = levelWord, .derive = &binding_test::levelChanged},
        {.id = 110, .number = steepnessWord, .toWord = steepness, .fromWord = knob,
         .derive = &binding_test::steepnessChanged},
        {.id = 14, .integer = typeWord, .derive = &binding_test::typeChanged},
        {.id = 61, .part = 0, .onOff = onWord, .derive = &binding_test::switchChanged},
        {.id = 62, .part = 1, .onOff = onWord, .derive = &binding_test::switchChanged},
        {.id = 106, .number = spareWord},
        // A radio group of three on the type's word.
        {.id = 180, .part = 0, .choice = typeWord, .derive = &binding_test::typeChanged},
        {.id = 181, .part = 1, .choice = typeWord, .derive = &binding_test::typeChanged},
        {.id = 182, .part = 2, .choice = typeWord, .derive = &binding_test::typeChanged},
    };
};

template <typename E>
class Binding : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;
    binding_test<T, Q> module{&bench.engine()};

    Image record()
    {
        Image image(0);
        image.bytes = bench.record(module);
        return image;
    }
};
TYPED_TEST_SUITE(Binding, Engines);

}  // namespace

TYPED_TEST(Binding, RowsStoreTheirWordsAndDeriveAfterTheStore)
{
    auto& m = this->module;
    struct Case {
        int32_t id;
        float sent;
        float stored;   // the word afterwards
        float read;     // what the host reads back
    };
    // Numbers keep what they were sent unless the row stores otherwise; a
    // host reads the word back sanitised, through the row's way back.
    for (const Case& c : {Case{28, 3.5f, 3.5f, 3.5f}, Case{28, kNaN, kNaN, 0.5f}, Case{110, 2.5f, 250.0f, 2.5f},
                          Case{110, -3.0f, 1.0f, 0.01f}, Case{110, kNaN, kNaN, 0.005f}, Case{106, -7.0f, -7.0f, -7.0f}}) {
        SCOPED_TRACE(testing::Message() << c.id << " = " << c.sent);
        m.m_seen.clear();
        ASSERT_TRUE(m.setParameterFloat(c.id, c.sent));
        const size_t at = c.id == 28 ? 0 : c.id == 110 ? 4 : 20;
        const float word = this->record().floatAt(at);
        if (std::isnan(c.stored)) {
            EXPECT_TRUE(std::isnan(word));
        } else {
            EXPECT_EQ(word, c.stored);
        }
        EXPECT_FLOAT_EQ(this->bench.getFloat(m, c.id), c.read);
        if (c.id == 106) {
            EXPECT_TRUE(m.m_seen.empty()) << "a row without a derive step derives nothing";
            continue;
        }
        ASSERT_EQ(m.m_seen.size(), 1u);
        EXPECT_EQ(m.m_seen[0].part, 0);
        EXPECT_EQ(std::isnan(m.m_seen[0].word), std::isnan(c.stored)) << "the step runs after the store";
        if (!std::isnan(c.stored)) {
            EXPECT_EQ(m.m_seen[0].word, c.stored);
        }
        EXPECT_TRUE(m.m_seen[0].ownsDerived) << "the typed setter's derivation is the step's to take";
    }
    EXPECT_EQ(m.m_derivedOffLock, (std::vector<int32_t>{28, 28, 110, 110, 110, 106}));

    // An int is stored as sent; a switch as 2006 or 0, and only 2006 reads on.
    m.m_seen.clear();
    ASSERT_TRUE(m.setParameterInt(14, -4));
    EXPECT_EQ(this->record().intAt(8), -4);
    int32_t type = 0;
    EXPECT_TRUE(m.getParameterInt(14, &type));
    EXPECT_EQ(type, -4);
    ASSERT_TRUE(m.setParameterBool(62, false));
    ASSERT_TRUE(m.setParameterBool(61, true));
    EXPECT_EQ(this->record().intAt(12), QVX_SWITCH_ON);
    EXPECT_EQ(this->record().intAt(16), 0);
    ASSERT_EQ(m.m_seen.size(), 3u);
    EXPECT_EQ(m.m_seen[1].part, 1);
    EXPECT_EQ(m.m_seen[1].word, 0.0f);
    EXPECT_EQ(m.m_seen[2].part, 0);
    EXPECT_EQ(m.m_seen[2].word, float(QVX_SWITCH_ON));
    EXPECT_TRUE(this->bench.getBool(m, 61));
    std::vector<uint8_t> one = this->record().putInt(16, 1).bytes;
    ASSERT_EQ(this->bench.load(m, one), 1);
    EXPECT_FALSE(this->bench.getBool(m, 62));
}

TYPED_TEST(Binding, ARadioButtonSelectsItsPartAndSwitchedOffLeavesTheGroupAlone)
{
    auto& m = this->module;
    m.m_seen.clear();
    ASSERT_TRUE(m.setParameterBool(181, true));
    EXPECT_EQ(this->record().intAt(8), 1);
    ASSERT_EQ(m.m_seen.size(), 1u);
    EXPECT_EQ(m.m_seen[0].part, 1);
    EXPECT_EQ(m.m_seen[0].word, 1.0f) << "the step runs after the store";
    EXPECT_FALSE(this->bench.getBool(m, 180));
    EXPECT_TRUE(this->bench.getBool(m, 181));
    EXPECT_FALSE(this->bench.getBool(m, 182));
    // Off is answered, stores nothing and derives nothing, whichever button.
    for (int32_t id : {181, 182}) {
        ASSERT_TRUE(m.setParameterBool(id, false));
        EXPECT_EQ(this->record().intAt(8), 1);
    }
    EXPECT_EQ(m.m_seen.size(), 1u);
    // A word no button holds reads every button off.
    ASSERT_TRUE(m.setParameterInt(14, 7));
    for (int32_t id : {180, 181, 182})
        EXPECT_FALSE(this->bench.getBool(m, id)) << id;
}

TYPED_TEST(Binding, IdsOutsideTheTableAreRefusedAndTouchNothing)
{
    auto& m = this->module;
    const std::vector<uint8_t> before = this->bench.record(m);
    for (int32_t id : {0, 13, 15, 27, 29, 60, 63, 109, 111, 999, -1}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(m.setParameterFloat(id, 1.0f));
        EXPECT_FALSE(m.setParameterInt(id, 1));
        EXPECT_FALSE(m.setParameterBool(id, true));
        float f = -1.0f;
        int32_t i = -1;
        bool b = false;
        EXPECT_FALSE(m.getParameter(id, &f, &i, &b));
        EXPECT_EQ(f, -1.0f);
        EXPECT_EQ(i, -1);
    }
    EXPECT_TRUE(m.m_seen.empty());
    EXPECT_EQ(this->bench.record(m), before);
}

TYPED_TEST(Binding, ARowWithNoWordAnswersNothingAndWritesNothing)
{
    // A row left with no word (as a row of zeros is) must answer false for
    // its id, not write or read through a null word.
    using Kind = binding_test<typename TestFixture::T, TestFixture::Q>;
    const qvxBinding<Kind, bindingTestPreset> rows[] = {{.id = 0}, {.id = 77}};
    bindingTestPreset record{};
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&record),
                                      reinterpret_cast<uint8_t*>(&record) + sizeof(record));
    for (int32_t id : {0, 77}) {
        SCOPED_TRACE(id);
        for (bool b : {false, true})
            EXPECT_FALSE(qvxSetBound(this->module, record, rows, id, 1.0f, 1, b));
        float f = -1.0f;
        int32_t i = -1;
        bool b = false;
        EXPECT_FALSE(qvxGetBound(record, rows, id, &f, &i, &b));
        EXPECT_EQ(f, -1.0f);
        EXPECT_EQ(i, -1);
        EXPECT_FALSE(b);
    }
    const std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(&record),
                                     reinterpret_cast<uint8_t*>(&record) + sizeof(record));
    EXPECT_EQ(after, before);
}

namespace {

// The check every kind's table passes where it is compiled, held to its
// rules here: a row needs exactly one word, and an id one row.
#if QVX_BINDINGS_CHECKED
float& aNumber(bindingTestPreset& s, int32_t) { return s.level; }
int32_t& anInteger(bindingTestPreset& s, int32_t) { return s.type; }
using TestRow = qvxBinding<binding_test<float, 0>, bindingTestPreset>;
constexpr TestRow kSound[] = {{.id = 1, .number = aNumber}, {.id = 2, .integer = anInteger},
                              {.id = 3, .part = 1, .choice = anInteger}};
constexpr TestRow kNoWord[] = {{.id = 1, .number = aNumber}, {.id = 2}};
constexpr TestRow kTwoWords[] = {{.id = 1, .number = aNumber, .integer = anInteger}};
constexpr TestRow kOneIdTwice[] = {{.id = 1, .number = aNumber}, {.id = 1, .integer = anInteger}};
static_assert(qvxBindingsAreSound(kSound));
static_assert(!qvxBindingsAreSound(kNoWord));
static_assert(!qvxBindingsAreSound(kTwoWords));
static_assert(!qvxBindingsAreSound(kOneIdTwice));
#endif

}  // namespace
