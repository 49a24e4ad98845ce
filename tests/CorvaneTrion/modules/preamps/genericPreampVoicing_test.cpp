// The voicing filters the generic preamps keep in their records, measured
// from outside. At small signal every stage is linear, so the ratio of a
// render with one filter as stored to a render with that filter made neutral
// (type 0) is that filter's response, designed here from its record with the
// textbook formulas. A filter that stops running, or runs at another order,
// corner or gain, bends the ratio; one that is stored but never run must
// leave it flat.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/preamps/pre_01.h"
#include "CorvaneTrion/modules/preamps/pre_02.h"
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
