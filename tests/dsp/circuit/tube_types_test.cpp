// The tube record, the tube-type table and the small record helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "dsp/filters/qvxParallel.h"
#include "dsp/filters/qvxSwitchWord.h"

namespace {

// Copies the four bytes out with memcpy, so float fields can be compared as bit patterns without
// breaking the aliasing rules. The offset must leave four bytes inside the record.
int32_t wordAt(const qvxcTubeParams& p, int offset)
{
    int32_t w;
    std::memcpy(&w, reinterpret_cast<const char*>(&p) + offset, 4);
    return w;
}

} // namespace

TEST(TubeParams, ConstructorZeroesAllBytes)
{
    unsigned char buffer[sizeof(qvxcTubeParams)];
    // Any word the constructor skipped would still read 0xa5a5a5a5, so the result doesn't hang on
    // what the stack held before.
    std::memset(buffer, 0xa5, sizeof(buffer));
    auto* p = new (buffer) qvxcTubeParams();
    for (int offset = 0; offset < 180; offset += 4)
        EXPECT_EQ(wordAt(*p, offset), 0) << offset;
}

TEST(TubeParams, LoadingATypeWritesEveryWordAndLeavesTheReservedOnesZero)
{
    qvxcTubeParams p;
    // Overwrites the constructor's own zeros, so a zero found below must have been written by
    // loadTubeType.
    std::memset(static_cast<void*>(&p), 0x5a, sizeof(p));
    qvxcTubeTypes::loadTubeType(1, &p);
    for (int offset = 0; offset < 180; offset += 4)
        EXPECT_NE(wordAt(p, offset), 0x5a5a5a5a) << "offset " << offset;
    // The loop above accepts any value but the fill pattern; these eight words must have been
    // written as zero.
    for (int offset : {120, 152, 156, 160, 164, 168, 172, 176})
        EXPECT_EQ(wordAt(p, offset), 0) << "offset " << offset;
}

TEST(TubeParams, PublishedTwelveAX7ModelConstants)
{
    // The 12AX7 triode model constants as published with the model
    // (mu 100, ex 1.4, kg1 1060, kp 600, kvb 300): the one row of the tube
    // table that has an outside source.
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(16, &p);
    EXPECT_EQ(p.mu, 100.0f);
    EXPECT_EQ(p.ex, 1.4f);
    // Exact comparison: 1.4 has no finite binary form, so the row must hold the very float that
    // the literal rounds to.
    EXPECT_EQ(p.kg1, 1060.0f);
    EXPECT_EQ(p.kp, 600.0f);
    EXPECT_EQ(p.kvb, 300.0f);
}

TEST(TubeParams, ClassDefaultsOfEveryType)
{
    // Two indices beyond each end of the 18 rows (-2, -1, 18, 19) check what types outside the
    // table load.
    for (int type = -2; type <= 19; ++type) {
        qvxcTubeParams p;
        qvxcTubeTypes::loadTubeType(type, &p);
        const bool inTable = type >= 0 && type < 18;
        // inTable comes first, so the short circuit keeps the table from being indexed out of
        // range.
        const bool triode = inTable && qvxcTubeTypes::table[type].triode;
        SCOPED_TRACE(type);
        EXPECT_EQ(qvxcTubeTypes::isTriode(type), triode);
        // The extra parentheses keep the template's comma from splitting the macro arguments.
        EXPECT_EQ((qvxcTube3<float, 0>::isTriode(type)), triode);
        // The index is kept as given, even outside the table: 18 reads back as 18.
        EXPECT_EQ(p.tubeType, type);
        // From here to gridResistor, a type outside the table gets the same defaults as a
        // non-triode row.
        EXPECT_EQ(p.configuration, triode ? 0 : 2);
        EXPECT_EQ(p.clipSoftness, triode ? 0.0f : 1.0f);
        EXPECT_EQ(p.cathodeResistor, triode ? 1.0f : 0.0f);
        EXPECT_EQ(p.plateLoad, triode ? 100.0f : 1.0f);
        EXPECT_EQ(p.gridResistor, triode ? 68.0f : 2.0f);
        if (inTable) {
            const qvxcTubeType& t = qvxcTubeTypes::table[type];
            EXPECT_EQ(p.mu, t.mu);
            EXPECT_EQ(p.kvb, t.kvb);
            EXPECT_EQ(p.gridPlateCap, t.gridPlateCap);
        } else {
            EXPECT_EQ(p.mu, 0.0f);
            EXPECT_EQ(p.ex, 0.0f);
            EXPECT_EQ(p.kg1, 0.0f);
            EXPECT_EQ(p.plateResistance, 0.0f);
        }
    }
}

TEST(TubeParams, TriodeIndicesAreThoseOfTheTable)
{
    const int triodes[] = {0, 1, 2, 4, 5, 6, 11, 12, 16, 17};
    int count = 0;
    for (int type = 0; type < 18; ++type) {
        const bool expected = std::find(std::begin(triodes), std::end(triodes), type) != std::end(triodes);
        EXPECT_EQ(qvxcTubeTypes::isTriode(type), expected) << type;
        count += expected;
    }
    // Catches a slip in the list itself: a repeated or out-of-range entry would leave fewer than
    // ten matches.
    EXPECT_EQ(count, 10);
    EXPECT_STREQ(qvxcTubeTypes::table[15].name, "EL34 Pentode");
    EXPECT_STREQ(qvxcTubeTypes::table[17].name, "12AX7 / ECC83 Triode (Custom)");
}

TEST(TubeParams, Type15Pentode)
{
    qvxcTubeParams p;
    qvxcTube3<double, 1>::loadTubeType(15, &p);
    EXPECT_EQ(p.configuration, 2);
    EXPECT_EQ(p.plateLoad, 1.0f);
    EXPECT_EQ(p.cathodeResistor, 0.0f);
    EXPECT_EQ(p.clipSoftness, 1.0f);
    EXPECT_EQ(p.gridResistor, 2.0f);
    EXPECT_EQ(p.mu, 11.0f);
}

TEST(TubeParams, SwitchWords)
{
    // Each pair is a word and whether it counts as on. Only 2006 does; 1, the negated value and
    // both neighbours are off.
    const int32_t cases[][2] = {{2006, 1}, {0, 0}, {1, 0}, {-2006, 0}, {2005, 0}, {2007, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(isSwitchOn(&c[0]), c[1] != 0) << c[0];

    // 7 is neither stored switch value, so the first store must change both words.
    int32_t word = 7, out = 7;
    qvxStoreSwitch(&word, &out, true);
    EXPECT_EQ(word, 2006);
    EXPECT_EQ(out, 2006);
    qvxStoreSwitch(&word, &out, false);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(out, 0);
    qvxStoreInt(&word, &out, -12);
    EXPECT_EQ(word, -12);
    EXPECT_EQ(out, -12);
    EXPECT_EQ(qvxLoadInt(&word), -12);
}

TEST(TubeParams, ParallelResistance)
{
    EXPECT_FLOAT_EQ(qvxParallel(10.0f, 10.0f), 5.0f);
    // 100 x 400 / (100 + 400) = 80.
    EXPECT_FLOAT_EQ(qvxParallel(100.0f, 400.0f), 80.0f);
    // A zero, negative or NaN operand gives 1 in place of the formula's result, which for 0 and 10
    // would be 0.
    EXPECT_EQ(qvxParallel(0.0f, 10.0f), 1.0f);
    EXPECT_EQ(qvxParallel(10.0f, -1.0f), 1.0f);
    EXPECT_EQ(qvxParallel(double(NAN), 10.0), 1.0);
}

TEST(TubeParams, DecibelHelpersUseTheirSilenceValue)
{
    // The lowest finite float stands for silence, where a logarithm would give minus infinity or
    // NaN; qvxDbToLin turns it back into exactly 0.
    EXPECT_EQ(qvxLinToDb(0.0f), -3.4028235e38f);
    EXPECT_EQ(qvxLinToDb(-1.0f), -3.4028235e38f);
    EXPECT_EQ(qvxDbToLin(-3.4028235e38f), 0.0f);
    EXPECT_NEAR(qvxDbToLin(qvxLinToDb(2.0f)), 2.0f, 2e-7f);
}

TEST(TubeParams, ZeroRecord244)
{
    // Six bytes longer than the cleared span, so a write just past byte 243 lands in the buffer
    // and shows in the last check.
    unsigned char record[250];
    std::memset(record, 0xff, sizeof(record));
    zeroRecord244(record);
    for (int i = 0; i < 244; ++i)
        ASSERT_EQ(record[i], 0) << i;
    EXPECT_EQ(record[244], 0xff);
}
