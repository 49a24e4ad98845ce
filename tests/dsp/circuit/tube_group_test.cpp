// Stages stepped side by side in a group against the same stages stepped one
// by one, at the sample rate and oversampled: every output and every state
// the same to the bit in the baseline build, where nothing fuses, and within
// the tube steps' golden bound in the wide build, whose lanes may fuse other
// products than the single steps; in both sample types, through the paths
// the lanes leave to the single steps or the stages' own lookup (the first
// step after a rest, a position beyond the tables, a NaN input, cathodes
// that differ).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeGroup.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/support/qvxGolden.h"
#include "tests/support/qvxInBothBuilds.h"

namespace {

template <typename T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

struct StageSetup
{
    float plateLoad; // kOhm, over a 12AX7's defaults at a 320 V supply
    float cathodeR;
    bool unbypassed; // no cathode capacitor: the feedback's cathode is quiet
};

// A signal that goes through the tables' interpolation range, far beyond it
// (drive bursts) and, once, NaN; fed to each stage scaled differently.
template <typename T>
std::vector<T> testSignal(bool withNaN)
{
    std::vector<T> x(6000);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / 48000;
        double v = 1.5 * std::sin(2 * M_PI * 196 * t) + 0.4 * std::sin(2 * M_PI * 3100 * t);
        if (i >= 2000 && i < 2600)
            v *= 400; // past either end of the tables
        x[i] = T(v);
    }
    if (withNaN)
        x[4000] = std::numeric_limits<T>::quiet_NaN();
    return x;
}

template <typename T, int Q, int N, bool Oversampled = false>
void compareGroup(const std::array<StageSetup, N>& setups, bool withNaN, int expectLaneSamples)
{
    using Stage = qvxcTube3<T, Q>;
    std::unique_ptr<Stage> grouped[N], single[N];
    for (int s = 0; s < N; ++s) {
        qvxcTubeParams p;
        qvxcTubeTypes::loadTubeType(1, &p);
        p.supplyVolt = 320.0f;
        p.plateLoad = setups[s].plateLoad;
        p.cathodeResistor = setups[s].cathodeR;
        p.cathodeUnbypassed = setups[s].unbypassed ? QVX_SWITCH_ON : 0;
        for (auto* set : {&grouped, &single}) {
            qvxSeedTubeTopCut(7);
            (*set)[s] = std::make_unique<Stage>();
            (*set)[s]->prepare(T(48000), &p);
        }
    }
    const std::vector<T> x = testSignal<T>(withNaN);
    std::array<Stage*, N> members;
    for (int s = 0; s < N; ++s)
        members[s] = grouped[s].get();
    // the baseline build fuses nothing, lanes or not
    const bool exact = !qvxWideIsa();
    int laneSamples = 0;
    int mismatches = 0;
    std::vector<double> got[N], want[N];
    for (int c = 0; c < 2; ++c) {
        // blocks of 64, as a module makes a group per block
        for (size_t start = 0; start < x.size(); start += 64) {
            qvxRunSampleLoop([&] {
                qvxcTubeGroup<T, Q, N, Oversampled> group(members, c);
                for (size_t i = start; i < start + 64 && i < x.size(); ++i) {
                    T in[N], y[N];
                    for (int s = 0; s < N; ++s)
                        in[s] = x[i] * T(1 + 0.3 * s) * T(c ? -0.7 : 1);
                    const T sagLevel = T(0.9) + T(0.05) * T(std::sin(double(i) * 0.01));
                    const qvxcSag<T> sag{T(1) - sagLevel};
                    laneSamples += group.inLanes();
                    group.processSample(in, sag, y);
                    for (int s = 0; s < N; ++s) {
                        const T w = Oversampled ? single[s]->processSampleOversampled(in[s], sagLevel, c)
                                                : single[s]->processSample(in[s], sagLevel, c);
                        got[s].push_back(double(y[s]));
                        want[s].push_back(double(w));
                        if (exact && !sameBits(y[s], w) && mismatches++ < 5)
                            ADD_FAILURE() << "stage " << s << " channel " << c << " sample " << i << ": " << y[s]
                                          << " against " << w;
                    }
                }
            });
            for (int s = 0; s < N; ++s)
                if (exact && !sameBits(grouped[s]->clipState(c), single[s]->clipState(c)) && mismatches++ < 5)
                    ADD_FAILURE() << "clip state of stage " << s << " after the block at " << start;
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (int s = 0; s < N; ++s)
        EXPECT_LE(qvxGolden::relativeRms(got[s], want[s]), qvxGolden::tolerance<T>()) << "stage " << s;
    if (expectLaneSamples >= 0)
        EXPECT_GT(laneSamples, expectLaneSamples) << "the lanes ran too rarely to be tested";
    else
        EXPECT_EQ(laneSamples, 0) << "cathodes that differ must leave the lanes";
}

template <typename T, int Q>
void compareAll()
{
    // plate followers of several gains, live and quiet cathodes
    compareGroup<T, Q, 2>({{{150, 2.2f, false}, {220, 3, false}}}, false, 8000);
    compareGroup<T, Q, 2>({{{100, 1.5f, true}, {220, 3, true}}}, true, 8000);
    compareGroup<T, Q, 3>({{{150, 2.2f, false}, {220, 3, false}, {100, 1.5f, false}}}, true, 8000);
    compareGroup<T, Q, 4>({{{150, 2.2f, false}, {220, 3, false}, {100, 1.5f, false}, {47, 1, false}}}, false, 8000);
    compareGroup<T, Q, 2>({{{150, 2.2f, false}, {150, 2.2f, true}}}, false, -1);
    // the oversampled step, as a phase inverter's two halves run it
    compareGroup<T, Q, 2, true>({{{82, 2.35f, true}, {90, 2.35f, true}}}, true, 8000);
    compareGroup<T, Q, 2, true>({{{150, 2.2f, false}, {220, 3, false}}}, false, 8000);
    compareGroup<T, Q, 2, true>({{{150, 2.2f, false}, {150, 2.2f, true}}}, false, -1);
}

TEST(TubeGroup, LanesMatchSingleStepsFloat)
{
    qvxInBothBuilds([] { compareAll<float, 0>(); });
}

TEST(TubeGroup, LanesMatchSingleStepsDouble)
{
    qvxInBothBuilds([] { compareAll<double, 1>(); });
}

} // namespace
