// The stereo enhancer's colouring stages and the ambience filters, each heard
// by the ratio of two renders that differ in it alone. Mono renders run
// channel 0, whose stages stand still at their own phase: each stage is then
// a fixed chain of allpasses in a loop, mixed by its depth with the dry signal
// after its colouring filter, and the enhancer and the plain reverb (no
// vibrato) are linear too. So what one colouring amount or one stored filter
// changes is that filter's response alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CorvaneTrion/modules/effects/fx_volume.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;
using effectTestSupport::putFilter;

namespace {

constexpr double kTones[] = {50, 100, 250, 600, 1200, 2500, 5000, 9000};
constexpr size_t kAmbience[3] = {96, 132, 168};

template <typename E>
class FxVolumeStages : public BenchAt48k<E> {
protected:
    // All wet, a short reverb tail; `edit` changes the record, `settings` the
    // controls after the prepare.
    std::vector<Complex> measure(const std::function<void(Image&)>& edit, std::initializer_list<Setting> settings)
    {
        auto m = editedModule(this->bench, "fx_volume", [&](Image& im) {
            im.putFloat(88, 200).putFloat(204, 0);
            edit(im);
        });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        EXPECT_TRUE(applySettings(this->bench, *m, settings));
        return toneResponses(this->bench, *m, kTones, 1e-3, 1.5);
    }
};
TYPED_TEST_SUITE(FxVolumeStages, Engines);

void expectRatio(const std::vector<Complex>& a, const std::vector<Complex>& b, const SecondOrder& h, double fs)
{
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(a[k] / b[k])), dB(std::abs(h.at(kTones[k], fs))), 0.1) << kTones[k] << " Hz";
}

}  // namespace

// Each stage fully wet, the other dry, no reverb: its colouring amount against
// 0 dB is its shelf, the low stage's at 100 Hz and the high stage's at
// 1234 Hz (slopes 0.3, held at 0.5, and 0.5).
TYPED_TEST(FxVolumeStages, ColouringAmountIsItsStagesShelf)
{
    using namespace fx_volumeIds;
    const double fs = this->bench.internalRate();
    const auto none = [](Image&) {};
    for (int k = 0; k < 2; ++k)
        for (float amount : {9.0f, -9.0f}) {
            SCOPED_TRACE(testing::Message() << "stage " << k << " at " << amount << " dB");
            const float depth[2] = {k == 0 ? 10.0f : 0.0f, k == 1 ? 10.0f : 0.0f};
            const std::vector<Complex> coloured =
                this->measure(none, {{kReverbAmount, false, 0}, {kDepth1, false, depth[0]}, {kDepth2, false, depth[1]},
                                     {kStageColoringAmount[k], false, amount}});
            const std::vector<Complex> plain =
                this->measure(none, {{kReverbAmount, false, 0}, {kDepth1, false, depth[0]}, {kDepth2, false, depth[1]},
                                     {kStageColoringAmount[k], false, 0}});
            expectRatio(coloured, plain,
                        k == 0 ? lowShelf2(100, amount, 0.3, fs) : highShelf2(1234, amount, 0.5, fs), fs);
        }
}

// All reverb: the default record against one whose ambience filter j is
// neutral is that filter (a low shelf, a peak and a low pass).
TYPED_TEST(FxVolumeStages, AmbienceFiltersToneTheReverb)
{
    const double fs = this->bench.internalRate();
    const std::initializer_list<Setting> reverb = {{fx_volumeIds::kReverbAmount, false, 100}};
    const std::vector<Complex> toned = this->measure([](Image&) {}, reverb);
    const SecondOrder defaults[3] = {lowShelf2(250, 3, 0.5, fs), peaking(350, -7, 0.7, fs), lowPass2(3350, 0.7, fs)};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(testing::Message() << "ambience filter " << j);
        const std::vector<Complex> without =
            this->measure([&](Image& im) { putFilter(im, kAmbience[j], 1000, 0, 0.7f, 0); }, reverb);
        expectRatio(toned, without, defaults[j], fs);
    }
}
