// The flanger's two tone stacks, each heard by the ratio of two renders that
// differ in its stored knobs alone. With no depth and no feedback each stage
// reads its line a fixed whole number of samples back, L = 1 + delay x fs /
// 1000, and is x (1 - m) + 10 m S z^-L x, S its stack and m half its mix; the
// other stage and the output filter drop out of the ratio. Stage A runs the
// Tweed guitar stack, stage B the British one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CorvaneTrion/modules/modulation/flanger.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 400, 1000, 2500, 6000};
constexpr size_t kStage[2] = {0, 352};
constexpr float kDelayMs[2] = {1, 2};
constexpr float kMix[2] = {100, 60};

struct Knobs {
    float bass, mid, treble;
};

template <typename E>
class FlangerStages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(int stage, Knobs knobs)
    {
        auto m = editedModule(this->bench, "flanger", [&](Image& im) {
            for (int s = 0; s < 2; ++s)
                im.putFloat(kStage[s] + 4, 0).putFloat(kStage[s] + 8, 0).putFloat(kStage[s] + 12, kDelayMs[s])
                    .putFloat(kStage[s] + 24, kMix[s]);
            im.putFloat(kStage[stage] + 140, knobs.bass).putFloat(kStage[stage] + 144, knobs.mid)
                .putFloat(kStage[stage] + 148, knobs.treble);
        });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        return toneResponses(this->bench, *m, kTones, 1e-3, 1.2);
    }
};
TYPED_TEST_SUITE(FlangerStages, Engines);

Complex stageResponse(int stage, Knobs k, double hz, double fs)
{
    const double mix = kMix[stage] * 0.005, lag = 1 + std::round(double(kDelayMs[stage]) * fs / 1000);
    const Complex s = stage == 0 ? kTweedGuitar.at(k.bass, k.mid, k.treble, hz, fs)
                                 : kBritish.at(k.bass, k.mid, k.treble, hz, fs);
    return (1 - mix) + 10 * mix * s * std::polar(1.0, -2 * M_PI * hz * lag / fs);
}

}  // namespace

TYPED_TEST(FlangerStages, EachStageRunsItsToneStack)
{
    const double fs = this->bench.internalRate();
    const Knobs factory[2] = {{7, 4, 8}, {2, 10, 5}};
    for (int stage = 0; stage < 2; ++stage) {
        const std::vector<Complex> base = this->measure(stage, factory[stage]);
        for (Knobs k : {Knobs{10, 0, 0}, Knobs{1, 9, 3}}) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << ": bass " << k.bass << " mid " << k.mid
                                            << " treble " << k.treble);
            const std::vector<Complex> moved = this->measure(stage, k);
            for (size_t i = 0; i < std::size(kTones); ++i) {
                const double f = kTones[i];
                EXPECT_NEAR(dB(std::abs(moved[i] / base[i])),
                            dB(std::abs(stageResponse(stage, k, f, fs) / stageResponse(stage, factory[stage], f, fs))),
                            0.1)
                    << f << " Hz";
            }
        }
    }
}
