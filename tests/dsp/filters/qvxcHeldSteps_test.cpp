// The held filter steps, each beside the filter's own step over the same
// signal, one channel at a time and in two calls, the history written back
// at the end: the same samples and the same history bit for bit, in both
// builds of the sample loops, on a signal that reaches the flush.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "dsp/filters/qvxcHeldSteps.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/resampling/qvxRunSameRounding.h"
#include "tests/support/qvxFilterStepCases.h"
#include "tests/support/qvxInBothBuilds.h"

namespace {

using namespace qvxFilterStepCases;

template <typename T>
class HeldStepsTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HeldStepsTest, SampleTypes);

TYPED_TEST(HeldStepsTest, MatchTheFiltersStepsBitForBit)
{
    using T = TypeParam;
    using F = Filter<T>;
    struct Case {
        const char* name;
        T (*own)(F&, T, int);
        void (*held)(F&, const T*, T*, int, int);   // runs n samples on a held copy; puts the history back
        bool firstOrder;
    };
    const Case cases[] = {
        {"processSecondOrder", [](F& f, T x, int c) { return f.processSecondOrder(x, c); },
         [](F& f, const T* in, T* out, int n, int c) {
             qvxcSecondOrderHeld<T> h(f.m_proc, c);
             for (int k = 0; k < n; ++k)
                 out[k] = h.step(in[k]);
             h.put(f.m_proc, c);
         },
         false},
        {"runSecondOrder", [](F& f, T x, int c) { return f.runSecondOrder(x, c); },
         [](F& f, const T* in, T* out, int n, int c) {
             qvxcSecondOrderHeld<T> h(f.m_proc, c);
             for (int k = 0; k < n; ++k)
                 out[k] = h.run(in[k]);
             h.put(f.m_proc, c);
         },
         false},
        {"processFirstOrder", [](F& f, T x, int c) { return f.processFirstOrder(x, c); },
         [](F& f, const T* in, T* out, int n, int c) {
             qvxcFirstOrderHeld<T> h(f, c);
             for (int k = 0; k < n; ++k)
                 out[k] = h.step(in[k]);
             h.put(f, c);
         },
         true},
        {"runFirstOrder", [](F& f, T x, int c) { return f.runFirstOrder(x, c); },
         [](F& f, const T* in, T* out, int n, int c) {
             qvxcFirstOrderHeld<T> h(f, c);
             for (int k = 0; k < n; ++k)
                 out[k] = h.run(in[k]);
             h.put(f, c);
         },
         true},
    };
    constexpr int kLength = 700;
    qvxInBothBuilds([&] {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            // A shelf has first-order coefficients of its own; the peak's
            // first-order set is the identity.
            F own, held;
            for (F* f : {&own, &held}) {
                if (k.firstOrder)
                    f->setupLS(T(44100), T(300), T(6), T(0.7f));
                else
                    design(*f, 1);
            }
            for (int c = 0; c < 2; ++c) {
                const std::vector<T> in = signal<T>(kLength, c);
                std::vector<T> want(in.size()), got(in.size());
                qvxRunSameRounding([&] {
                    for (int part = 0; part < 2; ++part) {
                        const int from = part * 333, n = part == 0 ? 333 : kLength - 333;
                        for (int i = from; i < from + n; ++i)
                            want[size_t(i)] = k.own(own, in[size_t(i)], c);
                        k.held(held, in.data() + from, got.data() + from, n, c);
                    }
                });
                for (int i = 0; i < kLength; ++i)
                    ASSERT_TRUE(sameBits(got[size_t(i)], want[size_t(i)])) << "channel " << c << " at " << i;
            }
            expectSameHistory(held, own);
        }
    });
}

}  // namespace
