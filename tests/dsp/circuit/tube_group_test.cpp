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
    int character = 0; // 0: the character filters pass the signal by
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

// The owner's filters of stage s: before it a first-order shelf then a
// second-order one, after it a second-order shelf then a first-order one,
// each stage's a little apart.
template <typename T, int Q>
struct OwnerFilters
{
    qvxcGenfilter<T, Q> before[2], after[2];
    void design(int s)
    {
        const T fs = T(48000);
        before[0].setupLSm(fs, T(300 + 100 * s), T(4));
        before[1].setupHSm(fs, T(3000 + 500 * s), T(-6));
        after[0].setupHSm(fs, T(420), T(-2.8f));
        after[1].setupLSm(fs, T(90 + 20 * s), T(3));
    }
    T runBefore(T x, int c, int count)
    {
        if (count > 0)
            x = before[0].runFirstOrderCarried(x, c);
        if (count > 1)
            x = before[1].runSecondOrderCarried(x, c);
        return x;
    }
    T runAfter(T x, int c, int count)
    {
        if (count > 0)
            x = after[0].runSecondOrderCarried(x, c);
        if (count > 1)
            x = after[1].runFirstOrderCarried(x, c);
        return x;
    }
};

template <typename T, int Q, int N, bool Oversampled = false, int Before = 0, int After = 0>
void compareGroup(const std::array<StageSetup, N>& setups, bool withNaN)
{
    using Stage = qvxcTube3<T, Q>;
    using Group = qvxcTubeGroup<T, Q, N, Oversampled, Before, After>;
    std::unique_ptr<Stage> grouped[N], single[N];
    OwnerFilters<T, Q> groupedFilters[N], singleFilters[N];
    for (int s = 0; s < N; ++s) {
        qvxcTubeParams p;
        qvxcTubeTypes::loadTubeType(1, &p);
        p.supplyVolt = 320.0f;
        p.plateLoad = setups[s].plateLoad;
        p.cathodeResistor = setups[s].cathodeR;
        p.cathodeUnbypassed = setups[s].unbypassed ? QVX_SWITCH_ON : 0;
        p.character = setups[s].character;
        for (auto* set : {&grouped, &single}) {
            qvxSeedTubeTopCut(7);
            (*set)[s] = std::make_unique<Stage>();
            (*set)[s]->prepare(T(48000), &p);
        }
        groupedFilters[s].design(s);
        singleFilters[s].design(s);
    }
    const std::vector<T> x = testSignal<T>(withNaN);
    std::array<Stage*, N> members;
    typename Group::template Chains<Before> before{};
    typename Group::template Chains<After> after{};
    std::array<T, N> afterGain{};
    for (int s = 0; s < N; ++s) {
        members[s] = grouped[s].get();
        for (int k = 0; k < Before; ++k)
            before[s][k] = {&groupedFilters[s].before[k], k == 1};
        for (int k = 0; k < After; ++k)
            after[s][k] = {&groupedFilters[s].after[k], k == 0};
        afterGain[s] = T(1 + 2 * s);
    }
    // the baseline build fuses nothing, lanes or not
    const bool exact = !qvxWideIsa();
    int laneSamples = 0;
    int mismatches = 0;
    std::vector<double> got[N], want[N];
    for (int c = 0; c < 2; ++c) {
        // blocks of 64, as a module makes a group per block
        for (size_t start = 0; start < x.size(); start += 64) {
            qvxRunSampleLoop([&] {
                Group group(members, c, before, after, afterGain);
                for (size_t i = start; i < start + 64 && i < x.size(); ++i) {
                    T in[N], y[N];
                    for (int s = 0; s < N; ++s)
                        in[s] = x[i] * T(1 + 0.3 * s) * T(c ? -0.7 : 1);
                    const T sagLevel = T(0.9) + T(0.05) * T(std::sin(double(i) * 0.01));
                    const qvxcSag<T> sag{T(1) - sagLevel};
                    laneSamples += group.inLanes();
                    group.processSample(in, sag, y);
                    for (int s = 0; s < N; ++s) {
                        const T v = singleFilters[s].runBefore(in[s], c, Before);
                        T w = Oversampled ? single[s]->processSampleOversampled(v, sagLevel, c)
                                          : single[s]->processSample(v, sagLevel, c);
                        if (After > 0)
                            w = singleFilters[s].runAfter(afterGain[s] * w, c, After);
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
    EXPECT_GT(laneSamples, 8000) << "the lanes ran too rarely to be tested";
}

template <typename T, int Q>
void compareAll()
{
    // plate followers of several gains, live and quiet cathodes
    compareGroup<T, Q, 2>({{{150, 2.2f, false}, {220, 3, false}}}, false);
    compareGroup<T, Q, 2>({{{100, 1.5f, true}, {220, 3, true}}}, true);
    compareGroup<T, Q, 3>({{{150, 2.2f, false}, {220, 3, false}, {100, 1.5f, false}}}, true);
    compareGroup<T, Q, 4>({{{150, 2.2f, false}, {220, 3, false}, {100, 1.5f, false}, {47, 1, false}}}, false);
    // a quiet cathode beside a live one, a stage with its character filters
    compareGroup<T, Q, 2>({{{150, 2.2f, false}, {150, 2.2f, true}}}, false);
    compareGroup<T, Q, 2>({{{22, 1.5f, false}, {100, 1.5f, false, 3}}}, true);
    // the owner's filters ahead of the stages and behind them (without NaN:
    // a filter ahead of a stage would hold it, and its owner rests it)
    compareGroup<T, Q, 2, false, 2>({{{70, 3.6f, true}, {70, 3.6f, true}}}, false);
    compareGroup<T, Q, 3, false, 1, 2>({{{150, 2.2f, false}, {220, 3, false, 3}, {100, 1.5f, true}}}, false);
    // the oversampled step, as a phase inverter's two halves run it
    compareGroup<T, Q, 2, true>({{{82, 2.35f, true}, {90, 2.35f, true}}}, true);
    compareGroup<T, Q, 2, true, 0, 2>({{{82, 2.35f, true}, {90, 2.35f, true}}}, false);
    compareGroup<T, Q, 2, true, 0, 1>({{{150, 2.2f, false}, {220, 3, true, 3}}}, true);
}

// A phase inverter's two oversampled halves, with filters behind them,
// driving a push-pull output stage (drivePushPull) against the same stages
// stepped one by one: the pair's step, then the output stage's own
// processPushPull on its phases. The pentode's own character (plainOutput)
// lets the output stage run its plain step (its interpolation and reads in
// the lanes); another keeps it on its own step throughout.
template <typename T, int Q>
void compareDrive(bool withNaN, bool plainOutput)
{
    using Stage = qvxcTube3<T, Q>;
    using Group = qvxcTubeGroup<T, Q, 2, true, 0, 2>;
    std::unique_ptr<Stage> grouped[3], single[3];
    OwnerFilters<T, Q> groupedFilters[2], singleFilters[2];
    for (int s = 0; s < 3; ++s) {
        qvxcTubeParams p;
        if (s < 2) {
            qvxcTubeTypes::loadTubeType(1, &p);
            p.supplyVolt = 422.0f;
            p.plateLoad = s == 0 ? 82.0f : 90.0f;
            p.cathodeResistor = 2.35f;
            p.cathodeUnbypassed = QVX_SWITCH_ON;
        } else {
            qvxcTubeTypes::loadTubeType(15, &p);
            p.supplyVolt = 454.0f;
            p.biasClass = 1.0f;
            p.configuration = 2;
            p.cathodeResistor = 0.0f;
            p.plateLoad = 4.0f;
            p.cathodeUnbypassed = QVX_SWITCH_ON;
            if (!plainOutput)
                p.character = 3;
        }
        for (auto* set : {&grouped, &single}) {
            qvxSeedTubeTopCut(7);
            (*set)[s] = std::make_unique<Stage>();
            (*set)[s]->prepare(T(48000), &p);
        }
        if (s < 2) {
            groupedFilters[s].design(s);
            singleFilters[s].design(s);
        }
    }
    ASSERT_EQ(grouped[2]->m_configuration, 2);
    const std::vector<T> x = testSignal<T>(withNaN);
    typename Group::template Chains<2> after{};
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 2; ++k)
            after[s][k] = {&groupedFilters[s].after[k], k == 0};
    const std::array<T, 2> afterGain{T(6.35f), T(1)};
    const T phaseScale = T(0.125f);
    const bool exact = !qvxWideIsa();
    int laneSamples = 0;
    int mismatches = 0;
    std::vector<double> got, want;
    for (int c = 0; c < 2; ++c) {
        for (size_t start = 0; start < x.size(); start += 64) {
            qvxRunSampleLoop([&] {
                Group group({grouped[0].get(), grouped[1].get()}, c, {}, after, afterGain);
                group.drivePushPull(*grouped[2]);
                for (size_t i = start; i < start + 64 && i < x.size(); ++i) {
                    T in[2], w[2];
                    for (int s = 0; s < 2; ++s)
                        in[s] = x[i] * T(0.2 + 0.3 * s) * T(c ? -0.7 : 1);
                    const T pairLevel = T(0.9) + T(0.05) * T(std::sin(double(i) * 0.01));
                    const T outputLevel = T(0.85) + T(0.1) * T(std::cos(double(i) * 0.003));
                    laneSamples += group.inLanes() && group.pushPullInLanes();
                    const T y = group.processPushPull(in, qvxcSag<T>{T(1) - pairLevel}, phaseScale,
                                                      qvxcSag<T>{T(1) - outputLevel});
                    for (int s = 0; s < 2; ++s)
                        w[s] = singleFilters[s].runAfter(
                            afterGain[s] * single[s]->processSampleOversampled(in[s], pairLevel, c), c, 2);
                    const T r = single[2]->processPushPull(phaseScale * w[0], phaseScale * w[1],
                                                           qvxcSag<T>{T(1) - outputLevel}, c);
                    got.push_back(double(y));
                    want.push_back(double(r));
                    if (exact && !sameBits(y, r) && mismatches++ < 5)
                        ADD_FAILURE() << "channel " << c << " sample " << i << ": " << y << " against " << r;
                }
            });
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_LE(qvxGolden::relativeRms(got, want), qvxGolden::tolerance<T>());
    if (plainOutput)
        EXPECT_GT(laneSamples, 8000) << "the lanes ran too rarely to be tested";
    else
        EXPECT_EQ(laneSamples, 0) << "an output stage with a character runs its own step";
}

template <typename T, int Q>
void compareDrives()
{
    compareDrive<T, Q>(false, true);
    compareDrive<T, Q>(true, true);
    compareDrive<T, Q>(true, false);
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

TEST(TubeGroup, PushPullDriveMatchesSingleStepsFloat)
{
    qvxInBothBuilds([] { compareDrives<float, 0>(); });
}

TEST(TubeGroup, PushPullDriveMatchesSingleStepsDouble)
{
    qvxInBothBuilds([] { compareDrives<double, 1>(); });
}
