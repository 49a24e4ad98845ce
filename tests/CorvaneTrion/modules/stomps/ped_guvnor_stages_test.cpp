// The guvnor's small-signal path measured from outside. At gain 0 the first
// stage adds only its bias and the input itself reaches the second: the
// tracking high and low passes at 150 Hz and 1300 Hz (first order), the
// 15 Hz coupling high pass (first order), the two anti-alias low passes
// round the diode (0.375 of the rate, Q 0.7), the tone stack and the post
// filter (stored flat). At 1e-4 per tone the second stage and the diode work
// on their slopes, plain gains that drop out relative to 1100 Hz; the
// biases' steps have settled long before the last second, where the tones
// are read. The tone stack is the test's own, built from the record the
// pedal ran with, and a second setting of the tone knobs is heard by the
// ratio to the first, against the ratio of the own stacks. At the 64-bit
// engine's rate the anti-alias low passes lie far above the tones: only the
// float engine hears them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "CorvaneTrion/modules/stomps/ped_guvnor.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {20, 60, 150, 450, 1100, 3200, 8000, 15000};
constexpr size_t kReference = 4;  // 1100 Hz

std::vector<double> multiTone(double fs, double amplitude)
{
    return tones({20, 60, 150, 450, 1100, 3200, 8000, 15000}, amplitude, fs, 1.3);
}

template <typename E>
class GuvnorStages : public BenchAt48k<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    std::vector<Complex> measure(std::initializer_list<Setting> settings, std::vector<uint8_t>& record)
    {
        auto m = settledModule(this->bench, "ped_guvnor", settings);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        record = this->bench.record(*m);
        const double fs = this->bench.internalRate();
        return tonesAt(this->bench.render(*m, multiTone(fs, 1e-4), 256), kTones, fs);
    }

    std::vector<Complex> stack(const std::vector<uint8_t>& record)
    {
        qvxcTonestackParams params;
        std::memcpy(&params, record.data() + offsetof(ped_guvnorPreset, tonestack), sizeof(params));
        const double fs = this->bench.internalRate();
        auto own = std::make_unique<qvxcTonestack<T, Q>>();
        own->setup(T(fs), &params);
        std::vector<double> y = multiTone(fs, 1e-2);
        for (double& v : y)
            v = double(own->processFilterChainSample(T(v), 0));
        return tonesAt(y, kTones, fs);
    }
};
TYPED_TEST_SUITE(GuvnorStages, Engines);

}  // namespace

// At gain 5 the first stage adds 32 times the input through the 723 Hz
// first-order high pass of its record and its own anti-alias low pass, and
// the tracking pair sits at 200 Hz and 1600 Hz, points of its tables.
TYPED_TEST(GuvnorStages, PathIsItsFiltersAndTheStack)
{
    using namespace ped_guvnorIds;
    const double fs = this->bench.internalRate();
    struct Case {
        float gain;
        double firstStageGain, highPassHz, lowPassHz;
    };
    for (const Case& c : {Case{0, 0, 150, 1300}, Case{5, 32, 200, 1600}}) {
        SCOPED_TRACE(testing::Message() << "gain " << c.gain);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured = this->measure({{kGain, false, c.gain}, {kMix, false, 100}}, record);
        const std::vector<Complex> own = this->stack(record);
        auto sections = [&](double f) {
            const Complex antiAlias = lowPass2(0.375 * fs, 0.7, fs).at(f, fs);
            const Complex firstStage = 1.0 + c.firstStageGain * highPass1(723, fs).at(f, fs) * antiAlias;
            return firstStage * highPass1(c.highPassHz, fs).at(f, fs) * lowPass1(c.lowPassHz, fs).at(f, fs) *
                   highPass1(15, fs).at(f, fs) * antiAlias * antiAlias;
        };
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const Complex wanted = sections(kTones[k]) * own[k] / (sections(kTones[kReference]) * own[kReference]);
            EXPECT_NEAR(dB(std::abs(measured[k] / measured[kReference])), dB(std::abs(wanted)), 0.1)
                << kTones[k] << " Hz";
        }
    }
}

TYPED_TEST(GuvnorStages, ToneKnobsMoveTheStackAsItsOwnDesign)
{
    using namespace ped_guvnorIds;
    std::vector<uint8_t> fromRecord, toRecord;
    const std::vector<Complex> from =
        this->measure({{kBass, false, 2}, {kMid, false, 8}, {kTreble, false, 1}}, fromRecord);
    const std::vector<Complex> to = this->measure({{kBass, false, 9}, {kMid, false, 1}, {kTreble, false, 9}}, toRecord);
    const std::vector<Complex> ownFrom = this->stack(fromRecord), ownTo = this->stack(toRecord);
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(to[k] / from[k])), dB(std::abs(ownTo[k] / ownFrom[k])), 0.1) << kTones[k] << " Hz";
}
