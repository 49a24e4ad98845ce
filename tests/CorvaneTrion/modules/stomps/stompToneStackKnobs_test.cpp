// The tone-stack knobs of the two pedals with a stack: each of a knob's ids
// stores into that knob's word of the record alone and hands the word, read
// as the getter reads it, to that knob of the stack; the other knobs keep
// theirs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "CorvaneTrion/modules/stomps/ped_guvnor.h"
#include "CorvaneTrion/modules/stomps/ped_qvs01.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using ToneIds = std::array<int32_t, 3>;   // bass, mid, treble

template <typename E>
class StompToneStackKnobs : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    // The knobs' words as stored (the record's bass, mid and treble floats
    // from bassAt on) and as the pedal's stack holds them.
    template <typename Pedal>
    void check(const char* kind, const ToneIds& ids, size_t bassAt)
    {
        SCOPED_TRACE(kind);
        auto module = bench.create(kind);
        bench.prepare(*module);
        auto& stack = dynamic_cast<Pedal*>(module.get())->m_tonestack;
        const auto words = [&] {
            const std::vector<uint8_t> bytes = bench.record(*module);
            std::array<float, 3> w{};
            std::memcpy(w.data(), bytes.data() + bassAt, sizeof(w));
            return w;
        };
        const auto held = [&] {
            return std::array<float, 3>{stack.params.bass, stack.params.mid, stack.params.treble};
        };

        const std::array<float, 3> sent = {2.0f, 3.5f, 8.0f};
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(bench.setFloat(*module, ids[size_t(k)], sent[size_t(k)]));
        EXPECT_EQ(words(), sent);
        EXPECT_EQ(held(), sent);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(bench.getFloat(*module, ids[size_t(k)]), sent[size_t(k)]);

        // A NaN on the mid is stored as sent; the stack and the getter take it as 0.5.
        bench.setFloat(*module, ids[1], kNaN);
        const std::array<float, 3> stored = words();
        EXPECT_EQ(stored[0], sent[0]);
        EXPECT_TRUE(std::isnan(stored[1]));
        EXPECT_EQ(stored[2], sent[2]);
        EXPECT_EQ(held(), (std::array<float, 3>{sent[0], 0.5f, sent[2]}));
        EXPECT_EQ(bench.getFloat(*module, ids[1]), 0.5f);
    }
};
TYPED_TEST_SUITE(StompToneStackKnobs, Engines);

}  // namespace

TYPED_TEST(StompToneStackKnobs, EachIdMovesItsOwnKnobAlone)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    this->template check<ped_guvnor<T, Q>>(
        "ped_guvnor", {ped_guvnorIds::kToneBass, ped_guvnorIds::kToneMid, ped_guvnorIds::kToneTreble}, 184);
    this->template check<ped_guvnor<T, Q>>("ped_guvnor",
                                           {ped_guvnorIds::kBass, ped_guvnorIds::kMid, ped_guvnorIds::kTreble}, 184);
    this->template check<ped_qvs01<T, Q>>("ped_qvs01",
                                          {ped_qvs01Ids::kBass, ped_qvs01Ids::kMid, ped_qvs01Ids::kTreble}, 148);
}
