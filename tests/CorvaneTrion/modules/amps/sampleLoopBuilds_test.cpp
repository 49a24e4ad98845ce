// Every kind of the registry, both engines, rendered through its baseline
// sample loop and through the build for processors with AVX2 and FMA: the
// two differ by rounding only. The tube kinds must differ at all, or the
// wide build was never taken.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "base/core/qvxWideIsa.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxGolden.h"
#include "tests/support/qvxModuleHarness.h"

namespace {

template <typename E>
class SampleLoopBuilds : public ::testing::Test {};
TYPED_TEST_SUITE(SampleLoopBuilds, Engines);

// Plucked notes loud enough to drive every stage into its curves, then a
// quiet tail where rounding shows most against the signal.
std::vector<double> notes(size_t n, double rate)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double t2 = t > 0.15 ? t - 0.15 : 0;
        x[i] = 0.5 * std::exp(-t / 0.1) * (std::sin(6.283185307 * 110 * t) + 0.5 * std::sin(6.283185307 * 331 * t)) +
               (t > 0.15 ? 0.05 * std::exp(-t2 / 0.1) * std::sin(6.283185307 * 196 * t2) : 0);
    }
    return x;
}

// Restores the process's choice of build when a test ends.
struct BuildChoice {
    bool saved = qvxWideIsa();
    ~BuildChoice() { qvxSetWideIsa(saved); }
};

} // namespace

TYPED_TEST(SampleLoopBuilds, EveryKindDiffersByRoundingOnly)
{
    using T = typename TypeParam::Sample;
    if (!qvxProcessorHasWideIsa())
        GTEST_SKIP() << "this processor has no AVX2 and FMA: only the baseline build runs";
    BuildChoice choice;
    qvxModuleHarness::Bench<T, TypeParam::kQ> b;
    b.setRate(48000);
    const std::vector<double> x = notes(size_t(b.internalRate() * 0.3), b.internalRate());
    // float: a few units in the last place of the signal, grown through a
    // chain of high-gain stages; double: the same in its own precision
    const double bound = sizeof(T) == 4 ? 1e-4 : 1e-10;
    // Float kinds whose output rounding shows more: amp_04's single-ended
    // stage settles against a sagged supply, ped_qvs03 swells in from an
    // empty one (its output here is some 60 dB down), ped_qvs04's clippers
    // feed a second-order coupling at 30 Hz, whose poles lie within 0.006 of
    // one and so weigh a rounding of its input the more, and fx_octapus's
    // divider flips on zero crossings, where a rounding moves an edge of its
    // square wave by a sample.
    const auto boundFor = [&](const std::string& kind) {
        if (sizeof(T) == 4 && (kind == "amp_04" || kind == "ped_qvs03" || kind == "ped_qvs04"))
            return 3e-4;
        if (sizeof(T) == 4 && kind == "fx_octapus")
            return 1e-2;
        return bound;
    };
    std::vector<MODULE_CORE_INFO> kinds;
    CvxLoadModuleCores(kinds);
    int tried = 0;
    bool wideTaken = false;
    for (const MODULE_CORE_INFO& kind : kinds) {
        SCOPED_TRACE(kind.sname);
        std::vector<double> out[2];
        for (bool wide : {false, true}) {
            qvxSetWideIsa(wide);
            auto m = b.create(kind.sname.c_str());
            if (!m)
                break; // listed, not built
            b.prepare(*m);
            out[wide] = b.render(*m, x, 256);
        }
        if (out[1].empty())
            continue;
        ++tried;
        const double difference = qvxGolden::relativeRms(out[1], out[0]);
        EXPECT_LE(difference, boundFor(kind.sname));
        if (kind.sname == "amp_tolvikHexan")
            wideTaken = out[1] != out[0];
    }
    EXPECT_GT(tried, 70);
    EXPECT_TRUE(wideTaken) << "the tube kinds render bit for bit alike in both builds";
}
