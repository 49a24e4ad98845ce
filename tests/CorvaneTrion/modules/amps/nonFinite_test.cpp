// NaN, +inf and -inf injected into the input of every kind built on tube
// stages or a feedback loop, in both engines: the output is finite again
// within one block of 256, and once the kind has rested the same signal
// gives the same answer as in a run that never saw the value. Then every
// kind of the registry: the block that met the value goes silent from it
// on, and from the next block the kind answers exactly as a fresh one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "dsp/filters/qvxNonFinite.h"
#include "tests/support/qvxModuleHarness.h"

namespace {

const char* const kKinds[] = {
    "amp_tolvikHexan", "amp_tolvikHexanplus", "amp_tolvikRostan", "amp_tolvikJorx", "amp_tolvikTierce",
    "amp_tolvikFernhold", "amp_01", "amp_03", "amp_04", "amp_05", "amp_06", "amp_07", "amp_08", "amp_09",
    "amp_10", "pre_tolvikHexan", "pre_tolvikFernhold", "pre_tolvikRostan", "pre_tolvikJorx", "pre_01",
    "pre_02", "pre_03", "pre_04", "pre_05", "pre_06", "pre_07", "pre_08", "power_tolvikHexan",
    "power_tolvikFernhold", "power_tolvikRostan", "power_01", "power_02", "power_03", "power_04", "power_05",
    "power_06", "ped_qvs01", "ped_qvs03", "ped_qvs04", "utl_tube", "compressor_tube",
};

constexpr int32_t kBlock = 256;

template <typename E>
class NonFinite : public ::testing::Test {};
struct FloatEngine {
    using T = float;
    static constexpr int Q = 0;
};
struct DoubleEngine {
    using T = double;
    static constexpr int Q = 1;
};
using Engines = ::testing::Types<FloatEngine, DoubleEngine>;
TYPED_TEST_SUITE(NonFinite, Engines);

// Two plucked notes' worth of decaying partials, loud enough to drive the stages.
std::vector<double> notes(size_t n, double rate)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        x[i] = 0.4 * std::exp(-t / 0.15) * (std::sin(6.283185307 * 110 * t) + 0.5 * std::sin(6.283185307 * 331 * t));
    }
    return x;
}

double relativeRms(const std::vector<double>& a, const std::vector<double>& b, size_t from)
{
    double d = 0, r = 0;
    for (size_t i = from; i < a.size(); ++i) {
        d += (a[i] - b[i]) * (a[i] - b[i]);
        r += b[i] * b[i];
    }
    return r > 0 ? std::sqrt(d / r) : std::sqrt(d);
}

}  // namespace

TYPED_TEST(NonFinite, LeavesWithinOneBlockAndTheCleanResponseReturns)
{
    using T = typename TypeParam::T;
    qvxModuleHarness::Bench<T, TypeParam::Q> b;
    b.setRate(48000);
    const double rate = b.internalRate();
    const std::vector<double> tone = notes(size_t(rate * 0.1), rate);
    // tone, then rest, then the same tone again: the second answer is compared
    std::vector<double> x = tone;
    x.resize(size_t(rate * 0.5), 0.0);
    const size_t again = x.size();
    x.insert(x.end(), tone.begin(), tone.end());
    const size_t at = size_t(kBlock) * 3 + 17;

    for (const char* kind : kKinds) {
        auto clean = b.create(kind);
        ASSERT_TRUE(clean) << kind;
        b.prepare(*clean);
        const std::vector<double> want = b.render(*clean, x, kBlock);
        ASSERT_TRUE(qvxModuleHarness::allFinite(want)) << kind;
        for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(std::string(kind) + " with " + std::to_string(v));
            auto m = b.create(kind);
            b.prepare(*m);
            std::vector<double> in = x;
            in[at] = v;
            const std::vector<double> got = b.render(*m, in, kBlock);
            size_t lastBad = 0;
            for (size_t i = 0; i < got.size(); ++i)
                if (!std::isfinite(got[i]))
                    lastBad = i;
            EXPECT_LT(lastBad, at + size_t(kBlock));
            // Both runs rested; what differs is the slow bias and supply
            // filters' memory of the first tone, cut short by the reset
            // (which returns them to rest, where the clean run still holds
            // the tone's trace), and in float the loops' rounding residue. A
            // kind left silent or stuck would differ by about 1.
            // ped_qvs03 rests as switched on, its supply empty: half a
            // second later it has not quite charged to where the clean run's
            // stayed.
            const double bound = std::string(kind) == "ped_qvs03" ? 6e-2 : sizeof(T) == 4 ? 1e-2 : 3e-3;
            EXPECT_LT(relativeRms(got, want, again), bound);
        }
    }
}

TYPED_TEST(NonFinite, EveryKindGoesSilentForTheBlockAndThenAnswersAsAFreshOne)
{
    using T = typename TypeParam::T;
    qvxModuleHarness::Bench<T, TypeParam::Q> b;
    b.setRate(48000);
    const double rate = b.internalRate();
    const std::vector<double> x = notes(size_t(rate * 0.2), rate);
    const size_t at = size_t(kBlock) * 3 + 17;
    const size_t next = size_t(kBlock) * 4;
    const std::vector<double> rest(x.begin() + ptrdiff_t(next), x.end());
    std::vector<MODULE_CORE_INFO> kinds;
    CvxLoadModuleCores(kinds);
    int tried = 0;
    for (const MODULE_CORE_INFO& kind : kinds) {
        auto fresh = b.create(kind.sname.c_str());
        if (!fresh)
            continue; // listed, not built
        ++tried;
        b.prepare(*fresh);
        const std::vector<double> want = b.render(*fresh, rest, kBlock);
        auto clean = b.create(kind.sname.c_str());
        b.prepare(*clean);
        const std::vector<double> before = b.render(*clean, x, kBlock);
        for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(kind.sname + " with " + std::to_string(v));
            auto m = b.create(kind.sname.c_str());
            b.prepare(*m);
            std::vector<double> in = x;
            in[at] = v;
            const int64_t resets = qvxNonFiniteResets();
            const std::vector<double> got = b.render(*m, in, kBlock);
            EXPECT_GE(qvxNonFiniteResets(), resets + 1);
            size_t bad = 0, loud = 0, changed = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                bad += !std::isfinite(got[i]);
                loud += i >= at && i < next && got[i] != 0.0;
                // one sample earlier for a kind that halves the rate: the
                // pair that holds the bad value goes silent
                changed += i + 1 < at && got[i] != before[i];
            }
            EXPECT_EQ(bad, 0u);
            EXPECT_EQ(loud, 0u);     // silent from the bad sample to the block's end
            EXPECT_EQ(changed, 0u);  // and untouched before it
            const std::vector<double> after(got.begin() + ptrdiff_t(next), got.end());
            // Both rounding alike: the same arithmetic from the same state.
            EXPECT_LT(relativeRms(after, want, 0), sizeof(T) == 4 ? 1e-6 : 1e-12);
        }
    }
    EXPECT_GT(tried, 70);
}
