// The tone-stack tool is its stack and nothing else: its response is the
// model's, worked out from the circuit's parts (the Tweed guitar stack, its
// factory model, and the British one), at every knob setting.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/tools/utl_tonestack.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

// Measures the tone stack's gain at seven frequencies and compares it in dB with a circuit model
// computed elsewhere. For two models and four knob settings, a module is built from an edited
// record, its knobs are set, and a sum of sines is rendered through it. Input and output are
// analysed in the same way, so their ratio gives the gain at each tone.
constexpr double kTones[] = {50, 120, 300, 700, 1500, 3500, 8000};
constexpr size_t kModelId = 16;

template <typename E>
class ToneStackStages : public BenchAt48k<E> {};
TYPED_TEST_SUITE(ToneStackStages, Engines);

}  // namespace

TYPED_TEST(ToneStackStages, ResponseIsTheModelsStack)
{
    const double fs = this->bench.internalRate();
    struct Knobs {
        float bass, mid, treble;
    };
    for (int model : {1, 0}) {
        for (Knobs k : {Knobs{5, 5, 5}, Knobs{10, 0, 0}, Knobs{2, 8, 3}, Knobs{0, 10, 10}}) {
            SCOPED_TRACE(testing::Message() << "model " << model << ": bass " << k.bass << " mid " << k.mid
                                            << " treble " << k.treble);
            // The model goes in through the record because it takes effect at a preparation,
            // whereas the knobs set below act at once.
            auto m = editedModule(this->bench, "utl_tonestack", [&](Image& im) { im.putInt(kModelId, model); });
            ASSERT_TRUE(m);
            ASSERT_TRUE(applySettings(this->bench, *m,
                                      std::initializer_list<Setting>{{utl_tonestackIds::kBass, false, k.bass},
                                                                     {utl_tonestackIds::kMid, false, k.mid},
                                                                     {utl_tonestackIds::kTreble, false, k.treble}}));
            // These frequencies have to match kTones, which is where both signals are analysed; a
            // tone missing here would leave almost nothing to divide by.
            const std::vector<double> x = tones({50, 120, 300, 700, 1500, 3500, 8000}, 1e-2, fs, 1.1);
            const std::vector<Complex> in = tonesAt(x, kTones, fs);
            const std::vector<Complex> out = tonesAt(this->bench.render(*m, x, 256), kTones, fs);
            for (size_t i = 0; i < std::size(kTones); ++i) {
                const double f = kTones[i];
                // Model 1 is the Tweed stack and 0 the British one, so a third model in the loop
                // would need its own branch.
                const Complex wanted = model == 1 ? kTweedGuitar.at(k.bass, k.mid, k.treble, f, fs)
                                                  : kBritish.at(k.bass, k.mid, k.treble, f, fs);
                EXPECT_NEAR(dB(std::abs(out[i] / in[i])), dB(std::abs(wanted)), 0.1) << f << " Hz";
            }
        }
    }
}
