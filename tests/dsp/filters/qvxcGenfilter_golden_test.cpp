// The filter steps against the difference equations written out in the
// test, on both channels at once, for each kind of design: the faster steps
// must keep what they compute.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/filters/qvxcGenfilter.h"
#include "tests/support/qvxGolden.h"

namespace {

// The reference takes its coefficients out of a designed filter, so this compares the steps alone
// and says nothing about whether the design itself is right.
template <typename T, int Q>
void compareDesign(void (*setup)(qvxcGenfilter<T, Q>&), bool firstOrder, const char* name)
{
    qvxcGenfilter<T, Q> f;
    setup(f);
    // Coefficients as designed; the plain equations in the sample type.
    const T b0 = f.m_proc.b0, b1 = f.m_proc.b1, b2 = f.m_proc.b2, a1 = f.m_proc.a1, a2 = f.m_proc.a2;
    // p1 is added in the equation below, whereas a1 and a2 are subtracted.
    const T c0 = f.m_foB0, c1 = f.m_foB1, p1 = f.m_foA1;
    // The channels get different signals, so a step that mixes up their histories changes the
    // output.
    const std::vector<double> x[2] = {qvxGolden::testSignal(8192, 17, 0.9), qvxGolden::testSignal(8192, 23, 0.3)};
    for (int c = 0; c < 2; ++c) {
        std::vector<T> got, want;
        T x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double v : x[c]) {
            const T d = T(v);
            const T y = firstOrder ? c0 * d + c1 * x1 + p1 * y1 : b0 * d + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older samples move first; in the other order the new sample would end up in both
            // places.
            x2 = x1;
            x1 = d;
            y2 = y1;
            y1 = y;
            want.push_back(y);
        }
        // The two channels interleaved, as owners run them.
        qvxcGenfilter<T, Q> g;
        // A fresh filter for each channel under test, so it starts with empty histories like the
        // reference.
        setup(g);
        for (size_t i = 0; i < x[c].size(); ++i) {
            const T y = firstOrder ? g.processFirstOrder(T(x[c][i]), c) : g.processSecondOrder(T(x[c][i]), c);
            // This call matters only for what it might do to channel c's history; its result is
            // not compared.
            const T other = firstOrder ? g.processFirstOrder(T(x[1 - c][i]), 1 - c)
                                       : g.processSecondOrder(T(x[1 - c][i]), 1 - c);
            (void)other;
            got.push_back(y);
        }
        EXPECT_LE(qvxGolden::relativeRms(got, want), qvxGolden::tolerance<T>()) << name << " channel " << c;
    }
}

template <typename T, int Q>
void compareAll()
{
    using F = qvxcGenfilter<T, Q>;
    // firstOrder has to fit the set-up: it picks both the step that runs and the coefficient set
    // the reference uses.
    struct Case {
        const char* name;
        void (*setup)(F&);
        bool firstOrder;
    };
    const Case cases[] = {
        {"eq", [](F& f) { f.setupEQ(T(48000), T(800), T(6), T(1.2f)); }, false},
        {"low pass", [](F& f) { f.setupLP(T(48000), T(3000), T(0.7f)); }, false},
        {"high pass", [](F& f) { f.setupHP(T(192000), T(40), T(0.5f)); }, false},
        {"high shelf", [](F& f) { f.setupHS(T(48000), T(5000), T(-9), T(0.8f)); }, false},
        {"band pass", [](F& f) { f.setupBP(T(44100), T(1200), T(4)); }, false},
        {"first-order low shelf", [](F& f) { f.setupLSm(T(48000), T(300), T(4)); }, true},
        {"first-order high pass", [](F& f) { f.setupHP(T(48000), T(20)); }, true},
    };
    for (const Case& c : cases)
        compareDesign<T, Q>(c.setup, c.firstOrder, c.name);
}

} // namespace

TEST(GenfilterGolden, StepsComputeTheirDifferenceEquationsInBothEngines)
{
    compareAll<float, 0>();
    compareAll<double, 1>();
}
