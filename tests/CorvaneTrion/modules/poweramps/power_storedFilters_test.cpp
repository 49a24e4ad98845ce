// The power stages' stored filters, each heard by the ratio of two renders
// whose records differ in that filter alone: at 1e-4 per tone the tubes,
// the compressor and the transformer work on their small-signal slopes, the
// same in both renders, so the ratio is the ratio of the two designs,
// evaluated here from the cookbook's formulas. A filter that stops running
// leaves the ratio flat.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CorvaneTrion/modules/poweramps/power_01.h"
#include "CorvaneTrion/modules/poweramps/power_02.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 400, 1000, 2500, 6000, 11000};

struct Design {
    int32_t type;  // 1 peak, 2 low shelf, 3 high shelf, 5 high pass
    float hz, bandDb, q;
    Complex at(double f, double fs) const
    {
        switch (type) {
        case 1: return peaking(hz, bandDb, q, fs).at(f, fs);
        case 2: return lowShelf2(hz, bandDb, q, fs).at(f, fs);
        case 3: return highShelf2(hz, bandDb, q, fs).at(f, fs);
        default: return highPass2(hz, q, fs).at(f, fs);
        }
    }
};

template <typename E>
class PowerStoredFilters : public BenchAt48k<E> {
protected:
    // The tones through a fresh module whose filter record at `at` holds d.
    std::vector<Complex> measure(const char* kind, size_t at, const Design& d, std::initializer_list<Setting> settings)
    {
        auto m = editedModule(this->bench, kind, [&](Image& im) {
            im.putInt(at + offsetof(qvxcGenfilterSettings, type), d.type);
            im.putFloat(at + offsetof(qvxcGenfilterSettings, frequency), d.hz);
            im.putFloat(at + offsetof(qvxcGenfilterSettings, bandGainDb), d.bandDb);
            im.putFloat(at + offsetof(qvxcGenfilterSettings, q), d.q);
            im.putFloat(at + offsetof(qvxcGenfilterSettings, gainDb), 0);
        });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        EXPECT_TRUE(applySettings(this->bench, *m, settings));
        return toneResponses(this->bench, *m, kTones, 1e-4, 1.3);
    }
};
TYPED_TEST_SUITE(PowerStoredFilters, Engines);

}  // namespace

// power_01's "Character" filters ahead of and behind the transformer;
// power_02's normal and clean voicings, each heard in its own mode (clean is
// the stored default), and its "Shape" behind the transformer.
TYPED_TEST(PowerStoredFilters, EachFilterIsItsRecordsDesign)
{
    struct Case {
        const char* name;
        const char* kind;
        size_t at;
        Design from, to;
        bool clean;  // power_02's mode
    };
    const Case cases[] = {
        {"power_01 character ahead", "power_01", offsetof(power_01Preset, characterPre), {2, 180, 3, 0.5f},
         {1, 800, -8, 1.0f}, false},
        {"power_01 character behind", "power_01", offsetof(power_01Preset, characterPost), {2, 330, 3, 0.5f},
         {3, 3000, 6, 0.7f}, false},
        {"power_02 normal voicing", "power_02", offsetof(power_02Preset, normalFilter), {2, 375, -6, 0.7f},
         {1, 1500, 9, 0.8f}, false},
        {"power_02 clean voicing", "power_02", offsetof(power_02Preset, cleanFilter), {1, 2350, 0, 0.4f},
         {2, 250, -7, 0.6f}, true},
        {"power_02 shape", "power_02", offsetof(power_02Preset, shape), {1, 1000, 0, 1.0f},
         {5, 300, 0, 0.7f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::initializer_list<Setting> clean = {{power_02Ids::kClean, true, 1}};
        const std::initializer_list<Setting> normal = {{power_02Ids::kClean, true, 0}};
        const std::initializer_list<Setting> none = {};
        const auto& settings = c.kind == std::string("power_02") ? (c.clean ? clean : normal) : none;
        const std::vector<Complex> from = this->measure(c.kind, c.at, c.from, settings);
        const std::vector<Complex> to = this->measure(c.kind, c.at, c.to, settings);
        const double fs = this->bench.internalRate();
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(to[k] / from[k])), dB(std::abs(c.to.at(kTones[k], fs) / c.from.at(kTones[k], fs))),
                        0.1)
                << kTones[k] << " Hz";
    }
}
