/*
 * Checks the diode from its parameter record to its output: loadDiodeType fills a record,
 * setParameters turns it into a table of 8192 entries, and the lookup and the two process methods
 * read that table. Expected values come from curve(), which computes the same shape in double
 * precision, from fixed figures, or from a second diode set up another way. The typed tests run
 * for the sample types in Engines. A diode must have had setParameters called before its table is
 * read.
 */
#include "dsp/circuit/qvxcDiode.h"

#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

// Pins the four fields to offsets 0, 4, 8 and 12; reordering or resizing them stops the build.
static_assert(offsetof(qvxcDiodeParams, knee) == 0 && offsetof(qvxcDiodeParams, steepness) == 4 &&
              offsetof(qvxcDiodeParams, normalize) == 8 && offsetof(qvxcDiodeParams, type) == 12);

namespace
{
template <typename E>
class DiodeTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(DiodeTest, Engines);

// The entries lie 30 / 8192 = 0.00366 apart, so the last one, number 8191, stands at 29.9963 and
// not at 30.
constexpr int kEntries = 8192;
constexpr double kStep = 30.0 / kEntries;

// Straight up to the knee a, logarithmic above it. The slope just above a is 1, so the two parts
// join without a corner. With a = 0.48, k = 25 and x = 1: 1 + 25 x 0.52 = 14, ln 14 / 25 = 0.1056,
// and the result is 0.5856.
double curve(double x, double a, double k)
{
    if (x <= a)
        return x;
    // For k = 0 the logarithm is 0 and the result stays at a, a hard clip. The factor 1 avoids 0
    // times infinity, which would be NaN.
    return a + std::log(1 + k * (x - a)) * (k == 0 ? 1.0 : 1.0 / k);
}

qvxcDiodeParams record(float knee, float steepness, int32_t normalize = 0)
{
    qvxcDiodeParams p{};
    p.knee = knee;
    p.steepness = steepness;
    p.normalize = normalize;
    return p;
}

// Copies the table so that whole tables can be compared with ==. It reads kEntries values, so the
// table must hold at least that many.
template <typename T, int Q>
std::vector<T> entries(const qvxcDiode<T, Q>& d)
{
    const T* t = d.m_table.tables[0];
    return std::vector<T>(t, t + kEntries);
}
} // namespace

TEST(DiodeTypes, PresetsOfAllElevenTypes)
{
    struct Preset
    {
        int type;
        float knee, steepness;
    };
    const Preset presets[] = {{1, 0.48f, 25}, {2, 0.07f, 25}, {3, 2.8f, 10}, {4, 0.1f, 2.5f},
                              {5, 0.8f, 0.1f}, {6, 0.4f, 0.02f}, {7, 0.8f, 0.4f}, {8, 1.6f, 25},
                              {9, 0.5f, 2.5f}, {10, 0.5f, 10}, {11, 1.6f, 25}};
    for (const Preset& p : presets)
    {
        // The fields start with values no preset has, so one left unwritten shows up. The marker
        // in reserved must survive the call.
        qvxcDiodeParams r = record(-1, -1, 2006);
        r.reserved[0] = 0xdeadbeef;
        EXPECT_EQ((qvxcDiode<float, 0>::loadDiodeType(p.type, &r)), p.type);
        EXPECT_EQ(r.knee, p.knee) << p.type;
        EXPECT_EQ(r.steepness, p.steepness) << p.type;
        EXPECT_EQ(r.normalize, 0);
        EXPECT_EQ(r.type, p.type);
        EXPECT_EQ(r.reserved[0], 0xdeadbeefu);
    }
    // An unknown type keeps the caller's knee and steepness, yet its number is stored and
    // returned, and the switch word is still cleared.
    for (int type : {0, -3, 12, 1000})
    {
        qvxcDiodeParams r = record(0.25f, 7.0f, 2006);
        EXPECT_EQ((qvxcDiode<double, 1>::loadDiodeType(type, &r)), type);
        EXPECT_EQ(r.knee, 0.25f);
        EXPECT_EQ(r.steepness, 7.0f);
        EXPECT_EQ(r.normalize, 0);
        EXPECT_EQ(r.type, type);
    }
}

TYPED_TEST(DiodeTest, TableFollowsTheCurve)
{
    using T = typename TypeParam::Sample;
    for (int type = 1; type <= 11; ++type)
    {
        qvxcDiodeParams r{};
        qvxcDiode<T, TypeParam::kQ>::loadDiodeType(type, &r);
        qvxcDiode<T, TypeParam::kQ> d;
        d.setParameters(T(44100), &r, false);
        const double a = r.knee, k = r.steepness;
        // f'' = -k / (1 + k (x - a))^2, so linear interpolation is off by at most step^2 k / 8.
        const double rounding = std::is_same_v<T, float> ? 4e-6 : 1e-9;
        // A step of 0.0137 is about 3.74 entries, so the lookups fall mostly between entries and
        // test the interpolation too.
        for (double x = 0; x < 30; x += 0.0137)
        {
            const double want = curve(x, a, k);
            // For k = 25 the first term is 0.00366 squared x 25 / 8, about 4.2e-5. The second
            // allows for rounding and grows with the value.
            const double tolerance = kStep * kStep * k / 8 + rounding * (1 + std::fabs(want));
            ASSERT_NEAR(d.m_table.lookup(static_cast<T>(x), 0), want, tolerance) << "type " << type << " x " << x;
        }
    }
    qvxcDiodeParams r{};
    qvxcDiode<T, TypeParam::kQ>::loadDiodeType(1, &r);
    qvxcDiode<T, TypeParam::kQ> d;
    d.setParameters(T(44100), &r, false);
    EXPECT_NEAR(d.m_table.lookup(T(0.3), 0), 0.3, 1e-6);
    EXPECT_NEAR(d.m_table.lookup(T(1.0), 0), 0.5856, 1e-4);
    EXPECT_NEAR(d.m_table.lookup(T(-0.2), 0), -0.2, 1e-6); // the identity continues below 0
}

// Each entry becomes the mean of a window centred on it, up to 10 entries to either side. Near the
// start the window shrinks to stay centred: entry 0 averages only itself, entry 1 the entries 0 to
// 2.
TYPED_TEST(DiodeTest, SmoothingKeepsEntryZeroAndEndsInAStraightLine)
{
    using T = typename TypeParam::Sample;
    const qvxcDiodeParams r = record(0.48f, 25.0f);
    qvxcDiode<T, TypeParam::kQ> raw, smooth;
    raw.setParameters(T(44100), &r, false);
    smooth.setParameters(T(44100), &r, true);
    const std::vector<T> t = entries(raw), s = entries(smooth);
    EXPECT_EQ(s[0], t[0]);
    EXPECT_NEAR(s[1], (t[0] + t[1] + t[2]) / 3, 1e-6);
    // 10 and 8181 are the first and last entries with a full window of 21, as 8181 + 10 = 8191 is
    // the last index.
    for (int j : {10, 131, 4000, 8181})
    {
        double sum = 0;
        for (int i = j - 10; i <= j + 10; ++i)
            sum += t[i];
        EXPECT_NEAR(s[j], sum / 21, 1e-5) << j;
    }
    // Past 8181 no full window fits, so the table goes on with the slope between the last two
    // averaged entries.
    const double slope = s[8181] - s[8180];
    for (int j = 8182; j < kEntries; ++j)
        EXPECT_NEAR(s[j] - s[j - 1], slope, 1e-5) << j;
    // The rounded knee stays close to the curve away from it.
    EXPECT_NEAR(smooth.m_table.lookup(T(1.0), 0), 0.5856, 1e-3);
}

TYPED_TEST(DiodeTest, NormalisingMakesTheLastEntryTen)
{
    using T = typename TypeParam::Sample;
    for (int type : {1, 4, 6, 7})
    {
        qvxcDiodeParams r{};
        qvxcDiode<T, TypeParam::kQ>::loadDiodeType(type, &r);
        r.normalize = 2006;
        qvxcDiode<T, TypeParam::kQ> plain, smooth;
        plain.setParameters(T(44100), &r, false);
        smooth.setParameters(T(44100), &r, true);
        EXPECT_NEAR(entries(plain).back(), 10, 1e-5) << type;
        EXPECT_NEAR(entries(smooth).back(), 10, 1e-2) << type;
        // For type 1 the curve ends at 0.7442, so the factor is about 13.44.
        const double factor = 10 / curve((kEntries - 1) * kStep, r.knee, r.steepness);
        // 0.05 lies below the knees of all four types, where the curve is the identity, so the
        // lookup shows the factor alone.
        EXPECT_NEAR(plain.m_table.lookup(T(0.05), 0), 0.05 * factor, 1e-5 * factor) << type;
    }
    // Any switch word but 2006 leaves the curve unscaled.
    const qvxcDiodeParams off = record(0.48f, 25.0f, 2005);
    qvxcDiode<T, TypeParam::kQ> d;
    d.setParameters(T(44100), &off, false);
    EXPECT_NEAR(entries(d).back(), curve((kEntries - 1) * kStep, 0.48, 25), 1e-5);
}

TYPED_TEST(DiodeTest, HardClipAndDegenerateRecords)
{
    using T = typename TypeParam::Sample;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    qvxcDiode<T, TypeParam::kQ> hard;
    const qvxcDiodeParams clip = record(0.5f, 0.0f);
    hard.setParameters(T(44100), &clip, false);
    // The inputs start a little above the knee at 0.5, so the table cell that holds the knee isn't
    // read and the comparison can be exact.
    for (double x : {0.6, 1.0, 10.0, 29.9})
        EXPECT_EQ(hard.m_table.lookup(static_cast<T>(x), 0), T(0.5)) << x;

    // NaN and infinity in the record read as 0.5.
    struct Case
    {
        qvxcDiodeParams bad, same;
    };
    // Each bad record must give the same table as its partner, entry for entry. 1e-41 is a
    // denormal float and counts as 0.
    const Case cases[] = {{record(nan, 25), record(0.5f, 25)},
                          {record(0.48f, inf), record(0.48f, 0.5f)},
                          {record(0.48f, 1e-41f), record(0.48f, 0)}};
    for (const Case& k : cases)
    {
        qvxcDiode<T, TypeParam::kQ> a, b;
        a.setParameters(T(44100), &k.bad, true);
        b.setParameters(T(44100), &k.same, true);
        EXPECT_EQ(entries(a), entries(b));
    }

    // A cleared record with an unknown type: a = 0, k = 0, the hard clip at 0;
    // normalising it is refused rather than dividing by zero.
    qvxcDiodeParams cleared{};
    qvxcDiode<T, TypeParam::kQ>::loadDiodeType(99, &cleared);
    for (int32_t normalize : {0, 2006})
    {
        cleared.normalize = normalize;
        qvxcDiode<T, TypeParam::kQ> zero;
        zero.setParameters(T(44100), &cleared, true);
        // Covers the negative side and, with 40, an input past the table's end. A result of -0
        // passes, since it compares equal to 0.
        for (T x : {T(-1), T(0), T(0.2), T(5), T(40)})
            EXPECT_EQ(zero.processSymmetric(x), T(0)) << x;
    }

    // A negative curvature clips hard instead of filling the table with NaN.
    qvxcDiode<T, TypeParam::kQ> negative;
    // With k = -10 and the knee at 0.5, 1 + k (x - a) reaches 0 at x = 0.6 and is negative beyond,
    // where the logarithm is NaN.
    const qvxcDiodeParams bent = record(0.5f, -10.0f, 2006);
    negative.setParameters(T(44100), &bent, true);
    for (T v : entries(negative))
        ASSERT_TRUE(std::isfinite(v));
}

TYPED_TEST(DiodeTest, SymmetricAndOneSidedUse)
{
    using T = typename TypeParam::Sample;
    qvxcDiodeParams r{};
    qvxcDiode<T, TypeParam::kQ>::loadDiodeType(9, &r);
    qvxcDiode<T, TypeParam::kQ> d;
    d.setParameters(T(44100), &r, true);
    // 35 lies past the table's end at 30, so the sign handling is checked on the extended line as
    // well.
    for (double x : {0.0, 0.1, 0.5, 0.9, 3.0, 29.0, 35.0})
    {
        const T v = static_cast<T>(x);
        EXPECT_EQ(d.processSymmetric(v), d.m_table.lookup(v, 0));
        EXPECT_EQ(d.processSymmetric(-v), -d.m_table.lookup(v, 0));
        EXPECT_EQ(d.processOneSided(v), d.m_table.lookup(v, 0));
        EXPECT_EQ(d.processOneSided(-v), -v);
    }
    // Above the table the curve goes on with its last slope, and absurd inputs stay finite.
    EXPECT_GT(d.processSymmetric(T(40)), d.processSymmetric(T(30)));
    // Scaling the largest value by 8192 / 30 to find its entry would overflow to infinity, so
    // finite results depend on the input being limited first.
    const T big = std::numeric_limits<T>::max();
    for (T x : {big, -big, T(1e30), std::numeric_limits<T>::infinity()})
    {
        EXPECT_TRUE(std::isfinite(d.processSymmetric(x))) << x;
        EXPECT_TRUE(std::isfinite(d.processOneSided(x))) << x;
    }
    // NaN isn't turned into a number: it goes in and comes out as NaN.
    EXPECT_TRUE(std::isnan(d.processSymmetric(std::numeric_limits<T>::quiet_NaN())));
}

// The first record is normalised and the second isn't, so a scale left over from the first would
// show. The rates differ too, and equal tables mean the rate has no part in them.
TYPED_TEST(DiodeTest, SecondSetParametersStartsAfresh)
{
    using T = typename TypeParam::Sample;
    const qvxcDiodeParams first = record(0.07f, 25.0f, 2006), second = record(1.6f, 25.0f);
    qvxcDiode<T, TypeParam::kQ> twice, once;
    twice.setParameters(T(44100), &first, true);
    twice.setParameters(T(96000), &second, true);
    once.setParameters(T(44100), &second, true);
    EXPECT_EQ(entries(twice), entries(once));
}
