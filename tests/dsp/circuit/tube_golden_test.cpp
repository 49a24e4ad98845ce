// The tube stage's three steps against their output as first built, stored
// in tube_golden_data.inc: a 12AX7 stage (single-ended steps) and an EL34
// pair (push-pull), both channels, driven into the tables' curved and
// clipped parts, with the supply weight moving. Every 32nd sample is kept.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/circuit/qvxcTube3.h"
#include "tests/support/qvxGolden.h"

namespace {

constexpr int kLength = 4096;
constexpr int kKeep = 32;

#include "tests/dsp/circuit/tube_golden_data.inc"

enum Step { single, oversampled, pushPull };

// Both channels' outputs, decimated and concatenated.
template <typename T, int Q>
std::vector<double> render(Step step)
{
    qvxSeedTubeTopCut(7);
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(step == pushPull ? 15 : 1, &p);
    qvxcTube3<T, Q> stage;
    stage.prepare(T(48000), &p);
    const double amplitude = step == pushPull ? 40.0 : 2.0;
    const std::vector<double> x[2] = {qvxGolden::testSignal(kLength, 3, amplitude),
                                      qvxGolden::testSignal(kLength, 5, amplitude)};
    std::vector<double> out[2];
    for (int i = 0; i < kLength; ++i) {
        const T w = T(0.75 + 0.25 * std::sin(0.002 * i));
        for (int c = 0; c < 2; ++c) {
            const T v = T(x[c][size_t(i)]);
            T y;
            if (step == single)
                y = stage.processSample(v, w, c);
            else if (step == oversampled)
                y = stage.processSampleOversampled(v, w, c);
            else
                y = stage.processPushPull(v, -v, w, c);
            if (i % kKeep == 0)
                out[c].push_back(double(y));
        }
    }
    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
    return out[0];
}

template <typename T, int Q, size_t M>
void compare(Step step, const double (&golden)[M])
{
    const std::vector<double> got = render<T, Q>(step);
    const std::vector<double> want(golden, golden + M);
    EXPECT_LE(qvxGolden::relativeRms(got, want), qvxGolden::tolerance<T>()) << "step " << int(step);
}

} // namespace

TEST(TubeGolden, StepsKeepTheirOutputInBothEngines)
{
    compare<float, 0>(single, kSingleFloat);
    compare<float, 0>(oversampled, kOversampledFloat);
    compare<float, 0>(pushPull, kPushPullFloat);
    compare<double, 1>(single, kSingleDouble);
    compare<double, 1>(oversampled, kOversampledDouble);
    compare<double, 1>(pushPull, kPushPullDouble);
}

// The engines agree: the float steps stay within the float tolerance of the
// double engine's stored output. Measured 1.9e-5 (single), 1.8e-5
// (oversampled) and 1.5e-6 (push-pull); the pair was 9.6e-3 off while the
// float preparation found its own, narrower grid range.
TEST(TubeGolden, FloatStepsFollowTheDoubleOutput)
{
    compare<float, 0>(single, kSingleDouble);
    compare<float, 0>(oversampled, kOversampledDouble);
    compare<float, 0>(pushPull, kPushPullDouble);
}
