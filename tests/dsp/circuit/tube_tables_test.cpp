// The tube stages' shared tables: a stage prepared beside any others reads
// and plays exactly what it would alone, stages whose tables follow from the
// same inputs hold one copy, and the copy goes with its last holder.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/circuit/qvxcTube3.h"

namespace {

constexpr int32_t kOn = 2006;

template <typename T>
class TubeTables : public ::testing::Test
{
};
struct FloatStage
{
    using T = float;
    using Stage = qvxcTube3<float, 0>;
};
struct DoubleStage
{
    using T = double;
    using Stage = qvxcTube3<double, 1>;
};
using StageTypes = ::testing::Types<FloatStage, DoubleStage>;
TYPED_TEST_SUITE(TubeTables, StageTypes);

qvxcTubeParams tubeRecord(int type)
{
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(type, &p);
    return p;
}

// Records of every kind of table the stages build: a triode plate follower,
// an unbypassed one, a push-pull pair, a single-ended pentode with forced
// bias, a bypass.
std::vector<std::pair<std::string, qvxcTubeParams>> kindsOfStage()
{
    std::vector<std::pair<std::string, qvxcTubeParams>> kinds;
    kinds.emplace_back("triode", tubeRecord(1));
    qvxcTubeParams unbypassed = tubeRecord(5);
    unbypassed.cathodeUnbypassed = kOn;
    kinds.emplace_back("unbypassed triode", unbypassed);
    kinds.emplace_back("push-pull pentode", tubeRecord(8));
    qvxcTubeParams single = tubeRecord(17);
    single.configuration = 3;
    single.forceBias = kOn;
    single.biasVolt = -20.0f;
    kinds.emplace_back("single-ended pentode", single);
    qvxcTubeParams bypass = tubeRecord(1);
    bypass.disabled = kOn;
    kinds.emplace_back("bypass", bypass);
    return kinds;
}

// The record with one word changed (the reserved words stay): another type,
// the switches and the configuration flipped, the numbers moved.
std::vector<std::pair<std::string, qvxcTubeParams>> changedWords(const qvxcTubeParams& p)
{
    std::vector<std::pair<std::string, qvxcTubeParams>> changed;
    const auto wordOf = [](qvxcTubeParams& r, size_t offset) { return reinterpret_cast<char*>(&r) + offset; };
    for (size_t offset = 0; offset < offsetof(qvxcTubeParams, reserved152); offset += 4) {
        if (offset == offsetof(qvxcTubeParams, reserved120) || offset == offsetof(qvxcTubeParams, reserved136))
            continue;
        qvxcTubeParams r = p;
        const std::string name = "word at " + std::to_string(offset);
        const bool switchWord = offset == offsetof(qvxcTubeParams, forceBias) ||
                                offset == offsetof(qvxcTubeParams, disabled) ||
                                offset == offsetof(qvxcTubeParams, cathodeUnbypassed) ||
                                offset == offsetof(qvxcTubeParams, normalizeGain);
        if (offset == offsetof(qvxcTubeParams, tubeType)) {
            // another triode, and a pentode, keeping the model's constants
            for (int32_t type : {p.tubeType == 5 ? 6 : 5, 3}) {
                r.tubeType = type;
                changed.emplace_back(name + " type " + std::to_string(type), r);
            }
        } else if (offset == offsetof(qvxcTubeParams, configuration)) {
            for (int32_t configuration : {0, 2, 3})
                if (configuration != p.configuration) {
                    r.configuration = configuration;
                    changed.emplace_back(name + " configuration " + std::to_string(configuration), r);
                }
        } else if (offset == offsetof(qvxcTubeParams, character)) {
            r.character = 5;
            changed.emplace_back(name, r);
        } else if (switchWord) {
            int32_t w;
            std::memcpy(&w, wordOf(r, offset), 4);
            w = w == kOn ? 0 : kOn;
            std::memcpy(wordOf(r, offset), &w, 4);
            changed.emplace_back(name, r);
        } else {
            float v;
            std::memcpy(&v, wordOf(r, offset), 4);
            v = v == 0.0f ? 0.5f : v * 1.25f;
            std::memcpy(wordOf(r, offset), &v, 4);
            changed.emplace_back(name, r);
        }
    }
    return changed;
}

template <typename Stage>
std::unique_ptr<Stage> preparedStage(const qvxcTubeParams& p, double rate = 44100)
{
    qvxcTubeParams copy = p;
    auto stage = std::make_unique<Stage>();
    stage->prepare(decltype(stage->m_sampleRate)(rate), &copy);
    return stage;
}

// Everything a prepared stage reads from its tables, what its preparation
// derived from them, and what it plays through each step, as bytes.
template <typename Stage>
std::vector<unsigned char> preparedAndPlayed(const qvxcTubeParams& p, double rate = 44100)
{
    using T = decltype(Stage::m_sampleRate);
    std::vector<unsigned char> bytes;
    const auto keep = [&bytes](const void* v, size_t size) {
        const auto* b = static_cast<const unsigned char*>(v);
        bytes.insert(bytes.end(), b, b + size);
    };
    for (int step = 0; step < 3; ++step) {
        auto s = preparedStage<Stage>(p, rate);
        if (step == 0) {
            for (int row = 0; row < 2; ++row)
                keep(s->m_table.tables[row], sizeof(T) * (Stage::tableSize + 1));
            keep(s->m_stepTable.get(), sizeof(T) * 2 * Stage::stepRowSize);
            const T values[] = {s->m_table.low,     s->m_table.high,     s->m_table.scale,   s->m_table.slopeLow,
                                s->m_table.slopeHigh, s->m_bias[0][0],   s->m_bias[1][0],    s->m_clipInput[0],
                                s->m_clipInput[1],  s->m_lineSlope[0],   s->m_lineBase[1],   s->m_maxGain,
                                s->m_invMaxSlope,   s->m_idleCurrent,    s->m_idleGrid,      s->m_clipCurrent,
                                s->m_plateVolt,     s->m_attenuation,    s->m_outputScale,   s->m_restOutput,
                                s->m_restShift,     s->m_tableShift,     s->m_coupling.m_gain};
            keep(values, sizeof values);
        }
        for (int i = 0; i < 800; ++i) {
            const T x = T(6 * std::sin(i * 0.05) * (i < 600 ? 1 : 0));
            const T y = step == 0   ? s->processSample(x, T(0.8), 0)
                        : step == 1 ? s->processSampleOversampled(x, T(0.8), 1)
                                    : s->processPushPull(x, -x, T(0.8), 0);
            keep(&y, sizeof y);
        }
    }
    return bytes;
}

} // namespace

TYPED_TEST(TubeTables, AStagePreparedBesideOthersIsAsPreparedAlone)
{
    using Stage = typename TypeParam::Stage;
    using Tables = typename Stage::Tables;
    int shared = 0, own = 0;
    for (const auto& [kind, record] : kindsOfStage()) {
        for (const auto& [word, changed] : changedWords(record)) {
            ASSERT_EQ(Tables::liveTables(), 0u) << "a stage of another test still holds tables";
            const std::vector<unsigned char> alone = preparedAndPlayed<Stage>(changed);
            auto first = preparedStage<Stage>(record);
            auto second = preparedStage<Stage>(changed);
            (second->m_tables == first->m_tables ? shared : own) += 1;
            EXPECT_TRUE(preparedAndPlayed<Stage>(changed) == alone) << kind << ", " << word;
        }
    }
    // both outcomes occur: words the tables follow from, and words they don't
    EXPECT_GT(shared, 20);
    EXPECT_GT(own, 40);
}

TYPED_TEST(TubeTables, StagesOfOneRecordHoldOneCopyUntilTheLastLetsGo)
{
    using Stage = typename TypeParam::Stage;
    using Tables = typename Stage::Tables;
    const qvxcTubeParams triode = tubeRecord(1), pentode = tubeRecord(8);
    std::vector<std::unique_ptr<Stage>> rack;
    for (int k = 0; k < 16; ++k)
        rack.push_back(preparedStage<Stage>(triode));
    for (const auto& s : rack) {
        EXPECT_EQ(s->m_tables, rack[0]->m_tables);
        EXPECT_EQ(s->m_stepTable, rack[0]->m_stepTable);
        EXPECT_EQ(s->m_table.tables[1], rack[0]->m_tables->lut.tables[1]);
    }
    // the unshifted step table the preparation passes through is gone
    EXPECT_EQ(Tables::liveTables(), 1u);
    EXPECT_EQ(Tables::liveStepTables(), 1u);

    // Another rate sets other filters over the same tables.
    auto faster = preparedStage<Stage>(triode, 96000);
    EXPECT_EQ(faster->m_tables, rack[0]->m_tables);
    EXPECT_EQ(Tables::liveTables(), 1u);

    // Re-prepared with another record, a stage holds that one's tables; the
    // first go once no stage holds them.
    faster.reset();
    for (auto& s : rack) {
        qvxcTubeParams copy = pentode;
        s->prepare(44100, &copy);
        EXPECT_EQ(Tables::liveTables(), &s == &rack.back() ? 1u : 2u);
    }
    EXPECT_EQ(rack[0]->m_tables, rack[15]->m_tables);
    rack.clear();
    EXPECT_EQ(Tables::liveTables(), 0u);
    EXPECT_EQ(Tables::liveStepTables(), 0u);
}

TYPED_TEST(TubeTables, RepreparingAStageLeavesTheTablesOthersPlay)
{
    using Stage = typename TypeParam::Stage;
    using T = typename TypeParam::T;
    const qvxcTubeParams triode = tubeRecord(1);
    const std::vector<unsigned char> alone = preparedAndPlayed<Stage>(triode);
    auto playing = preparedStage<Stage>(triode);
    auto edited = preparedStage<Stage>(triode);
    std::vector<T> heard, wanted;
    {
        auto reference = preparedStage<Stage>(triode);
        for (int i = 0; i < 4000; ++i) {
            if (i == 1000 || i == 2500) {
                // the tweak page edits its stage, as prepare does under the engine lock
                qvxcTubeParams copy = triode;
                copy.supplyVolt *= i == 1000 ? 0.8f : 1.0f;
                copy.mu *= 1.1f;
                edited->prepare(44100, &copy);
            }
            const T x = T(4 * std::sin(i * 0.03));
            heard.push_back(playing->processSample(x, T(0.9), 0));
            wanted.push_back(reference->processSample(x, T(0.9), 0));
        }
    }
    EXPECT_EQ(heard, wanted);
    EXPECT_NE(edited->m_tables, playing->m_tables);
    edited.reset();
    playing.reset();
    EXPECT_TRUE(preparedAndPlayed<Stage>(triode) == alone);
}

TYPED_TEST(TubeTables, StagesPreparedOnManyThreadsAtOnceAreAsPreparedAlone)
{
    // Each plug-in instance prepares under its own engine lock: stages of
    // one process may prepare on several threads at the same time.
    using Stage = typename TypeParam::Stage;
    const auto kinds = kindsOfStage();
    std::vector<std::vector<unsigned char>> alone;
    for (const auto& kind : kinds)
        alone.push_back(preparedAndPlayed<Stage>(kind.second));
    std::vector<int> wrong(6, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const size_t k = size_t(t + round) % kinds.size();
                if (preparedAndPlayed<Stage>(kinds[k].second) != alone[k])
                    ++wrong[size_t(t)];
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(6, 0));
    EXPECT_EQ(Stage::Tables::liveTables(), 0u);
}
