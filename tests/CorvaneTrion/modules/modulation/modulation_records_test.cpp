// Every modulation kind: a blob longer than the kind's record is refused at
// the door with the record kept, and the record's own copy never takes more
// than the record holds, in both engines.
#include <gtest/gtest.h>

#include "tests/CorvaneTrion/modules/modulation/modulationTestSupport.h"

using namespace qvxModuleHarness;

namespace {

template <typename E>
class ModulationRecords : public ::testing::Test {};
TYPED_TEST_SUITE(ModulationRecords, Engines);

TYPED_TEST(ModulationRecords, ALongerRecordFillsOnlyTheKindsOwn)
{
    struct Kind {
        const char* name;
        int32_t size;
    };
    Bench<typename TypeParam::Sample, TypeParam::kQ> bench;
    for (Kind k : {Kind{"chorus", 384}, Kind{"flanger", 724}, Kind{"wah", 112}, Kind{"vibrato", 64},
                   Kind{"fx_tremolo", 104}, Kind{"fx_03", 120}, Kind{"delay", 460}, Kind{"delay2", 460},
                   Kind{"fx_octapus", 48}}) {
        auto m = bench.create(k.name);
        ASSERT_TRUE(m) << k.name;
        EXPECT_EQ(m->getStateSize(), k.size) << k.name;
        EXPECT_EQ(m->getCategory(), 5) << k.name;
        std::vector<uint8_t> longer(size_t(k.size) + 64);
        for (size_t i = 0; i < longer.size(); ++i)
            longer[i] = uint8_t(i * 31 + 7);
        const std::vector<uint8_t> before = bench.record(*m);
        EXPECT_EQ(bench.load(*m, longer), 0) << k.name;
        EXPECT_EQ(bench.record(*m), before) << k.name;
        EXPECT_EQ(m->OnSetPreset(longer.data(), int32_t(longer.size())), 1) << k.name;
        const std::vector<uint8_t> r = bench.record(*m);
        ASSERT_EQ(r.size(), size_t(k.size)) << k.name;
        EXPECT_TRUE(std::equal(r.begin(), r.end(), longer.begin())) << k.name;
    }
}

}  // namespace
