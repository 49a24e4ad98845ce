// The stomp boxes' fixed filters, the ones no control moves, so no ratio of
// two renders sees them: each pedal's whole small-signal response, relative
// to 1100 Hz so plain gains drop out, against the product of its sections
// designed here from their corners and gains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "CorvaneTrion/modules/stomps/ped_qvs01.h"
#include "CorvaneTrion/modules/stomps/ped_qvs03.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 450, 1100, 3200, 8000};
constexpr size_t kReference = 3;  // 1100 Hz

std::vector<double> multiTone(double fs, double amplitude)
{
    return tones({60, 150, 450, 1100, 3200, 8000}, amplitude, fs, 1.3);
}

template <typename E>
class StompFixedFilters : public BenchAt48k<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    // The tones through a fresh pedal, its record edited, then its settings
    // applied; `record` gets the record it ran with.
    std::vector<Complex> measure(const char* kind, std::initializer_list<Setting> settings, double amplitude,
                                 std::vector<uint8_t>& record, const std::function<void(Image&)>& edit)
    {
        auto m = editedModule(this->bench, kind, edit);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        EXPECT_TRUE(applySettings(this->bench, *m, settings));
        record = this->bench.record(*m);
        const double fs = this->bench.internalRate();
        return tonesAt(this->bench.render(*m, multiTone(fs, amplitude), 256), kTones, fs);
    }

    // A section the test runs itself, sample by sample, over the tones.
    std::vector<Complex> own(const std::function<T(T)>& section)
    {
        const double fs = this->bench.internalRate();
        std::vector<double> y = multiTone(fs, 1e-2);
        for (double& v : y)
            v = double(section(T(v)));
        return tonesAt(y, kTones, fs);
    }

    // measured against sections(f) x the own sections, all relative to 1100 Hz.
    void expectChain(const std::vector<Complex>& measured, const std::vector<Complex>& ownSections,
                     const std::function<Complex(double)>& sections)
    {
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const Complex wanted =
                sections(kTones[k]) * ownSections[k] / (sections(kTones[kReference]) * ownSections[kReference]);
            EXPECT_NEAR(dB(std::abs(measured[k] / measured[kReference])), dB(std::abs(wanted)), 0.1)
                << kTones[k] << " Hz";
        }
    }
};
TYPED_TEST_SUITE(StompFixedFilters, Engines);

}  // namespace

// The qvs01 with its three tubes bypassed is linear at any level the
// transformer's core stays far under: the gain's two low passes (Q 0.5) at
// 8500 - 250 g Hz, the fixed 5 kHz low pass (Q 0.5) between the distortion
// stages, the transformer and the tone stack. Cool 0 leaves its peak and
// shelves flat and the mix is all wet. The transformer is the pedal's own,
// loaded from its defaults; it and the tone stack from the record run here
// on the same tones. At two gains so the moving low passes show apart from
// the fixed one.
TYPED_TEST(StompFixedFilters, Qvs01IsTheProductOfItsSections)
{
    using namespace ped_qvs01Ids;
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    const double fs = this->bench.internalRate();
    auto bypassTubes = [](Image& im) {
        for (size_t at : {offsetof(ped_qvs01Preset, inputStage), offsetof(ped_qvs01Preset, firstDistortion),
                          offsetof(ped_qvs01Preset, secondDistortion)})
            im.putInt(at + offsetof(qvxcTubeParams, disabled), QVX_SWITCH_ON);
    };
    for (float gain : {2.0f, 9.0f}) {
        SCOPED_TRACE(testing::Message() << "gain " << gain);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->measure("ped_qvs01", {{kMix, false, 100}, {kCool, false, 0}, {kGain, false, gain}}, 1e-2, record,
                          bypassTubes);

        qvxcTransformerParams transformerParams{};
        qvxcTransformer<T, Q>::loadDefaults(1, &transformerParams);
        auto transformer = std::make_unique<qvxcTransformer<T, Q>>();
        transformer->prepare(T(fs), &transformerParams, false, 1.0f);
        qvxcTonestackParams stackParams;
        std::memcpy(&stackParams, record.data() + offsetof(ped_qvs01Preset, tonestack), sizeof(stackParams));
        auto stack = std::make_unique<qvxcTonestack<T, Q>>();
        stack->setup(T(fs), &stackParams);
        stack->update();
        T unused = T(0);
        const std::vector<Complex> ownSections = this->own([&](T x) {
            return stack->processFilterChainSample(transformer->processSample(x, 0, T(1), &unused), 0);
        });

        const double moving = 8500 - 250 * gain;
        this->expectChain(measured, ownSections, [&](double f) {
            return lowPass2(moving, 0.5, fs).at(f, fs) * lowPass2(5000, 0.5, fs).at(f, fs) *
                   lowPass2(moving, 0.5, fs).at(f, fs);
        });
    }
}

// The qvs03 at 1e-3 per tone, where its three diode clippers still work on
// their small-signal slopes (plain gains); much lower, and the float engine's
// rounding of the 5 V bias shows in the low tones. The input high pass at
// 80 + 70 g Hz, the turbo peak (flat at turbo 8), the gain pot bridged by
// 120 pF, the first stage's fixed 1500 Hz low pass, two 20 Hz coupling high
// passes, the second and third stages' low passes at 2000 - 100 g Hz, the
// fixed 60 Hz high pass after the third stage, the low shelf at two thirds
// of the input corner and the tone shelf (flat at tone 5), all first order.
// No sag, all wet.
TYPED_TEST(StompFixedFilters, Qvs03IsTheProductOfItsSections)
{
    using namespace ped_qvs03Ids;
    const double fs = this->bench.internalRate();
    for (float gain : {1.0f, 4.0f}) {
        SCOPED_TRACE(testing::Message() << "gain " << gain);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured = this->measure(
            "ped_qvs03", {{kMix, false, 100}, {kSag, false, 0}, {kTurbo, false, 8}, {kTone, false, 5}, {kGain, false, gain}},
            1e-3, record, [](Image&) {});
        const double inputHz = 70 * gain + 80, stageHz = 2000 - 100 * gain;
        const double position = std::min(0.1 * gain + 0.1, 0.5);
        this->expectChain(measured, std::vector<Complex>(std::size(kTones), Complex(1)), [&](double f) {
            return highPass1(inputHz, fs).at(f, fs) * brightPot(1e6, 1.2e-10, logTaper(position, 0.1), f, fs) *
                   lowPass1(1500, fs).at(f, fs) * highPass1(20, fs).at(f, fs) * highPass1(20, fs).at(f, fs) *
                   lowPass1(stageHz, fs).at(f, fs) * lowPass1(stageHz, fs).at(f, fs) * highPass1(60, fs).at(f, fs) *
                   lowShelf1(0.66 * inputHz, 6 - 0.4 * gain, fs).at(f, fs);
        });
    }
}
