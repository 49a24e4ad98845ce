// The presence and resonance network in the feedback loop of the Fernhold,
// Hexan and Hexanplus amplifiers, measured from outside at a level that
// keeps every tube on its small-signal slope, so the loop is linear (the
// input and output shaping off). The network is the only part of the loop
// the knobs move: the loop gain at one setting, read from the open and the
// closed loop (H0 / H - 1), scales with the network's response to give the
// closed loop at any other. The network, designed here from its parts: a
// first-order low pass at 1 / (2 pi C RA) whose stop band is the presence
// pot's share, (RA || Rp) / (RA || 10 k) with Rp 10 k on the 0.15 log
// taper of 1 - presence / 10; then a first-order high pass at
// 1 / (2 pi 10 nF (F || Rr)), its stop band F / (F + Rr), F = (RA || Rp) +
// RB and Rr 1 M on the 0.05 log taper of resonance / 10.
#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "CorvaneTrion/modules/amps/amp_tolvikHexan.h"
#include "CorvaneTrion/modules/amps/amp_tolvikHexanplus.h"
#include "CorvaneTrion/modules/amps/tolvikHexanplusPreset.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

using namespace tolvikFixedFilters;

namespace {

struct Network {
    double resistorA, resistorB, presenceCap;
    Complex at(double presence, double resonance, double f, double fs) const
    {
        const double rp = 10000 * logTaper(1 - presence / 10, 0.15);
        const double m = parallel(resistorA, rp);
        const Complex low = lowPass1(1 / (6.283185 * presenceCap * resistorA), fs).at(f, fs);
        const Complex u = low + (m / parallel(resistorA, 10000)) * (1.0 - low);
        const double rr = 1e6 * logTaper(resonance / 10, 0.05);
        const double lower = m + resistorB;
        const Complex high = highPass1(1 / (6.283185 * 1e-8 * parallel(lower, rr)), fs).at(f, fs);
        return u * (high + (lower / (lower + rr)) * (1.0 - high));
    }
};

struct Row {
    const char* name;
    const char* kind;
    size_t signalIO, feedback;
    Network network;
    std::vector<Setting> route;
    double amplitude;  // per tone: the tubes on their slopes, above the float engine's resolution
};

std::vector<Row> rows()
{
    return {
        {"Fernhold",
         "amp_tolvikFernhold", offsetof(tolvikFernholdPreset, signalIO), offsetof(tolvikFernholdPreset, feedback),
         {1350, 33000, 2.2e-7},
         {{amp_tolvikFernholdIds::kReverb, false, 0}, {amp_tolvikFernholdIds::kClean, true, 1}},
         1e-3},
        {"Hexan",
         "amp_tolvikHexan", offsetof(tolvikHexanPreset, signalIO), offsetof(tolvikHexanPreset, feedback),
         {4700, 39000, 1.33e-7},
         {{amp_tolvikHexanIds::kRhythmChannel, true, 0}},
         1e-4},
        {"Hexanplus",
         "amp_tolvikHexanplus", offsetof(tolvikHexanplusPreset, signalIO), offsetof(tolvikHexanplusPreset, feedback),
         {4700, 39000, 1.33e-7},
         {{amp_tolvikHexanplusIds::kRhythmChannel, true, 0}, {amp_tolvikHexanplusIds::kPre, false, 5},
          {amp_tolvikHexanplusIds::kPost, false, 5}},
         3e-4},
    };
}

template <typename E>
class TolvikPresenceLoops : public TolvikFixedFilters<E> {
protected:
    // The tones with the row's route, presence and resonance, the loop open
    // (`open`) or as the record has it.
    std::vector<Complex> at(const Row& row, float presence, float resonance, bool open)
    {
        std::vector<Setting> settings = row.route;
        settings.push_back({feedbackPowerSectionIds::kAmpPresence, false, presence});
        settings.push_back({feedbackPowerSectionIds::kAmpResonance, false, resonance});
        auto m = editedModule(this->bench, row.kind, [&](Image& im) {
            for (size_t k = 0; k < 3; ++k) {
                im.putInt(row.signalIO + offsetof(qvxcSignalIOParams, inputShapingOn) + 4 * k, 0);
                im.putInt(row.signalIO + offsetof(qvxcSignalIOParams, outputShapingOn) + 4 * k, 0);
            }
            if (open)
                im.putFloat(row.feedback, 0);
        });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        EXPECT_TRUE(applySettings(this->bench, *m, settings));
        const double fs = this->bench.internalRate();
        return tonesAt(this->bench.render(*m, multiTone(fs, row.amplitude), 256), kTones, fs);
    }
};
TYPED_TEST_SUITE(TolvikPresenceLoops, Engines);

}  // namespace

TYPED_TEST(TolvikPresenceLoops, KnobsScaleTheLoopGainByTheNetwork)
{
    const double fs = this->bench.internalRate();
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const std::vector<Complex> open = this->at(row, 5, 5, true);
        const std::vector<Complex> base = this->at(row, 5, 5, false);
        EXPECT_GT(dB(std::abs(open[kReference])), -100.0) << "the route plays";
        EXPECT_GT(dB(std::abs(open[kReference] / base[kReference])), 3.0) << "the loop lowers the gain";
        struct Knobs {
            float presence, resonance;
        };
        for (const Knobs& k : {Knobs{0, 5}, Knobs{10, 5}, Knobs{5, 0}, Knobs{5, 10}}) {
            SCOPED_TRACE(testing::Message() << "presence " << k.presence << " resonance " << k.resonance);
            const std::vector<Complex> measured = this->at(row, k.presence, k.resonance, false);
            // From 60 Hz: the lowest tone runs some 55 dB under the middle
            // ones through the Hexanplus lead channel, where the others'
            // faint products at its frequency would count.
            for (size_t t = 1; t < std::size(kTones); ++t) {
                const double f = kTones[t];
                const Complex loop = open[t] / base[t] - 1.0;
                const Complex scale = row.network.at(k.presence, k.resonance, f, fs) / row.network.at(5, 5, f, fs);
                const Complex predicted = open[t] / (1.0 + loop * scale);
                EXPECT_NEAR(dB(std::abs(measured[t])), dB(std::abs(predicted)), 0.25) << f << " Hz";
            }
        }
    }
}
