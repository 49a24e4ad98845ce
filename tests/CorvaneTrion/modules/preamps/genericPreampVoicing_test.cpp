// The generic preamps' voicing filters, measured from outside.
//
// Those kept in the records: at small signal every stage is linear, so the
// ratio of a render with one filter as stored to a render with that filter
// made neutral (type 0) is that filter's response, designed here from its
// record with the textbook formulas. A filter that stops running, or runs at
// another order, corner or gain, bends the ratio; one that is stored but
// never run must leave it flat.
//
// The four-triode preamps' fixed voicing: with every triode bypassed the
// preamp is a chain of linear sections (first-order shelves centred on their
// corners, the gain pot with its bright capacitor, the tone stack, the
// presence shelf), and its response relative to 1 kHz, so that plain gains
// drop out, is their product. The tone stack is the test's own, built from
// the record as the module's is; the rest is designed here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/preamps/pre_01.h"
#include "CorvaneTrion/modules/preamps/pre_02.h"
#include "CorvaneTrion/modules/preamps/pre_07.h"
#include "CorvaneTrion/modules/preamps/pre_08.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 400, 1000, 2500, 5500, 11000};

// How a slot runs: a biquad, a first-order step, or not at all.
enum class Run { secondOrder, firstOrder, never };

struct Slot {
    const char* kind;
    const char* name;
    size_t record;               // where its qvxcGenfilterSettings lie in the stored record
    Run run;
    std::vector<Setting> route;  // settings that leave the filter's path alone in the output
};

// The response of a stored filter at f, as the slot runs it.
Complex designed(const qvxcGenfilterSettings& s, Run run, double f, double fs)
{
    if (run == Run::never)
        return 1.0;
    const double hz = s.frequency, band = s.bandGainDb, q = s.q;
    if (run == Run::firstOrder) {
        switch (s.type) {
        case 4: return lowPass1(hz, fs).at(f, fs);
        case 5: return highPass1(hz, fs).at(f, fs);
        default: ADD_FAILURE() << "no first-order form for type " << s.type; return 1.0;
        }
    }
    switch (s.type) {
    case 1: return peaking(hz, band, q, fs).at(f, fs);
    case 2: return lowShelf2(hz, band, q, fs).at(f, fs);
    case 3: return highShelf2(hz, band, q, fs).at(f, fs);
    case 4: return lowPass2(hz, q, fs).at(f, fs);
    case 5: return highPass2(hz, q, fs).at(f, fs);
    default: ADD_FAILURE() << "no second-order form for type " << s.type; return 1.0;
    }
}

const std::vector<Slot>& slots()
{
    using namespace pre_02Ids;
    // pre_02's two paths are summed: each slot is measured with the other
    // path's knob at 0.
    const std::vector<Setting> clean = {{kGain2, false, 0}};
    const std::vector<Setting> drive = {{kGain1, false, 0}};
    static const std::vector<Slot> table = {
        {"pre_01", "pre-shape", offsetof(pre_01Preset, preShapeSettings), Run::secondOrder, {}},
        {"pre_01", "post", offsetof(pre_01Preset, postSettings), Run::secondOrder, {}},
        {"pre_02", "clean pre-shape", offsetof(pre_02Preset, gf0Settings), Run::firstOrder, clean},
        {"pre_02", "clean closing low pass", offsetof(pre_02Preset, gf1Settings), Run::secondOrder, clean},
        {"pre_02", "drive pre-shape", offsetof(pre_02Preset, gf3Settings), Run::secondOrder, drive},
        {"pre_02", "shelf behind the diodes", offsetof(pre_02Preset, gf4Settings), Run::secondOrder, drive},
        {"pre_02", "drive closing low pass", offsetof(pre_02Preset, gf2Settings), Run::secondOrder, drive},
        {"pre_02", "filter five", offsetof(pre_02Preset, gf5Settings), Run::never, clean},
        {"pre_02", "filter five", offsetof(pre_02Preset, gf5Settings), Run::never, drive},
    };
    return table;
}

template <typename E>
class GenericPreampVoicing : public BenchAt48k<E> {
protected:
    // The tones through a fresh module with the slot as stored or neutral;
    // also the slot's stored settings.
    std::vector<Complex> measure(const Slot& slot, bool neutral, qvxcGenfilterSettings* stored = nullptr)
    {
        auto m = this->bench.create(slot.kind);
        EXPECT_TRUE(m) << slot.kind;
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        Image im(0);
        im.bytes = this->bench.record(*m);
        if (stored)
            std::memcpy(stored, im.bytes.data() + slot.record, sizeof(*stored));
        if (neutral) {
            im.putInt(slot.record + offsetof(qvxcGenfilterSettings, type), 0);
            EXPECT_EQ(this->bench.load(*m, im.bytes), 1);
            this->bench.prepare(*m);
        }
        EXPECT_TRUE(applySettings(this->bench, *m, slot.route));
        const double fs = this->bench.internalRate();
        const std::vector<double> y =
            this->bench.render(*m, tones({60, 150, 400, 1000, 2500, 5500, 11000}, 1e-4, fs, 1.3), 256);
        return tonesAt(y, kTones, fs);
    }
};
TYPED_TEST_SUITE(GenericPreampVoicing, Engines);

}  // namespace

TYPED_TEST(GenericPreampVoicing, EachStoredFilterShapesItsPathAsDesigned)
{
    const double fs = this->bench.internalRate();
    for (const Slot& slot : slots()) {
        SCOPED_TRACE(std::string(slot.kind) + " " + slot.name);
        qvxcGenfilterSettings stored{};
        const std::vector<Complex> with = this->measure(slot, false, &stored);
        const std::vector<Complex> without = this->measure(slot, true);
        double largest = 0;
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double wanted = dB(std::abs(designed(stored, slot.run, kTones[k], fs)));
            largest = std::max(largest, std::fabs(wanted));
            EXPECT_NEAR(dB(std::abs(with[k] / without[k])), wanted, 0.1) << kTones[k] << " Hz";
        }
        // A filter that runs must be worth noticing somewhere in the band.
        if (slot.run != Run::never) {
            EXPECT_GT(largest, 3.0);
        }
    }
}

namespace {

// The centred first-order shelves: a low shelf with dB at 0 Hz and a high
// shelf with dB at the top, pole and zero a square root of the shelf's gain
// either side of f, and an output gain.
FirstOrder lowShelfM(double f, double dB, double fs, double gainDb = 0)
{
    const double l = level(-dB / 2);
    return poleZero(f * l, f / l, fs, level(gainDb) / (l * l));
}

FirstOrder highShelfM(double f, double dB, double fs, double gainDb = 0)
{
    const double c = level(dB / 2);
    return poleZero(f * c, f / c, fs, level(gainDb));
}

// What both four-triode preamps run ahead of their stack: the shelves round
// the gain pot and the triodes, and the pot (1 M, 1 nF across its upper part).
Complex fourTriodeFront(double gain, double f, double fs)
{
    return lowShelfM(90, -2.2, fs, -0.75).at(f, fs) * brightPot(1e6, 1e-9, logTaper(gain / 10, 0.1), f, fs) *
           lowShelfM(25, 0.6, fs, -3.15).at(f, fs) * highShelfM(6000, -20.5, fs, -4.4).at(f, fs) *
           highShelfM(18000, -4.0, fs).at(f, fs) * lowShelfM(60, 0.5, fs, 0.6).at(f, fs);
}

template <typename E>
class FourTriodeVoicing : public BenchAt48k<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    // The tones through a fresh module with every triode bypassed, and the
    // stored record it ran with.
    std::vector<Complex> measure(const char* kind, std::initializer_list<size_t> triodes, std::vector<uint8_t>& record)
    {
        auto m = editedModule(this->bench, kind, [&](Image& im) {
            for (size_t at : triodes)
                im.putInt(at + offsetof(qvxcTubeParams, disabled), QVX_SWITCH_ON);
        });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        record = this->bench.record(*m);
        const double fs = this->bench.internalRate();
        const std::vector<double> y =
            this->bench.render(*m, tones({60, 150, 400, 1000, 2500, 5500, 11000}, 1e-4, fs, 1.3), 256);
        return tonesAt(y, kTones, fs);
    }

    // The test's own tone stack from the record's.
    std::vector<Complex> stack(const std::vector<uint8_t>& record, size_t at)
    {
        qvxcTonestackParams params;
        std::memcpy(&params, record.data() + at, sizeof(params));
        const double fs = this->bench.internalRate();
        auto own = std::make_unique<qvxcTonestack<T, Q>>();
        own->setup(T(fs), &params);
        std::vector<double> y = tones({60, 150, 400, 1000, 2500, 5500, 11000}, 1e-4, fs, 1.3);
        for (double& v : y)
            v = double(own->processFilterChainSample(T(v), 0));
        return tonesAt(y, kTones, fs);
    }

    // measured against chain(f) x the own stack, both relative to 1 kHz.
    void expectChain(const std::vector<Complex>& measured, const std::vector<Complex>& ownStack,
                     const std::function<Complex(double)>& chain)
    {
        constexpr size_t reference = 3;  // 1 kHz
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const Complex wanted = chain(kTones[k]) * ownStack[k] / (chain(kTones[reference]) * ownStack[reference]);
            EXPECT_NEAR(dB(std::abs(measured[k] / measured[reference])), dB(std::abs(wanted)), 0.1)
                << kTones[k] << " Hz";
        }
    }
};
TYPED_TEST_SUITE(FourTriodeVoicing, Engines);

}  // namespace

// pre_07 behind its stack: a -10 dB low shelf at 5 kHz and +11.5 dB at 225 Hz.
TYPED_TEST(FourTriodeVoicing, Pre07IsTheProductOfItsSections)
{
    const double fs = this->bench.internalRate();
    std::vector<uint8_t> record;
    const std::vector<Complex> measured =
        this->measure("pre_07",
                      {offsetof(pre_07Preset, inputStage), offsetof(pre_07Preset, triodeStage1),
                       offsetof(pre_07Preset, triodeStage2), offsetof(pre_07Preset, triodeStage3)},
                      record);
    float gain;
    std::memcpy(&gain, record.data() + offsetof(pre_07Preset, gain), sizeof(gain));
    this->expectChain(measured, this->stack(record, offsetof(pre_07Preset, tonestack)), [&](double f) {
        return fourTriodeFront(gain, f, fs) * lowShelfM(5000, -10, fs, -1.75).at(f, fs) *
               lowShelfM(225, 11.5, fs).at(f, fs);
    });
}

// pre_08 behind its stack: a +14 dB high shelf at 4 kHz, low shelves of
// -2.8 dB at 2 kHz, +11 dB at 320 Hz and +3 dB at 60 Hz, then the presence
// shelf (3 nF against 22 k + 25 k x presence / 10, 6 x presence / 10 - 10 dB).
TYPED_TEST(FourTriodeVoicing, Pre08IsTheProductOfItsSections)
{
    const double fs = this->bench.internalRate();
    std::vector<uint8_t> record;
    const std::vector<Complex> measured =
        this->measure("pre_08",
                      {offsetof(pre_08Preset, inputStage), offsetof(pre_08Preset, triodeStage1),
                       offsetof(pre_08Preset, triodeStage2), offsetof(pre_08Preset, triodeStage3)},
                      record);
    float gain, presence;
    std::memcpy(&gain, record.data() + offsetof(pre_08Preset, gain), sizeof(gain));
    std::memcpy(&presence, record.data() + offsetof(pre_08Preset, presence), sizeof(presence));
    const double p = presence / 10;
    const double presenceHz = 1 / (6.283185 * (22000 + 25000 * p) * 3e-9);
    this->expectChain(measured, this->stack(record, offsetof(pre_08Preset, tonestack)), [&](double f) {
        return fourTriodeFront(gain, f, fs) * highShelfM(4000, 14, fs, 8.8).at(f, fs) *
               lowShelfM(2000, -2.8, fs).at(f, fs) * lowShelfM(320, 11, fs).at(f, fs) *
               lowShelfM(60, 3, fs).at(f, fs) * highShelfM(presenceHz, 6 * p - 10, fs).at(f, fs);
    });
}
