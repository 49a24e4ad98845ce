// amp_01 measured from outside, stage by stage: each of its three preamp
// paths, played alone through its blend, against another, and each stored
// filter against a changed record of itself. What the two renders share drops
// out of their ratio, taken relative to 1 kHz so plain gains drop out too.
#include "CorvaneTrion/modules/amps/amp_01.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

using namespace tolvikFixedFilters;

namespace {

const Layout kAmp01{"amp_01",
                    {offsetof(amp_01Preset, preampTube1), offsetof(amp_01Preset, preampTube2),
                     offsetof(amp_01Preset, powerTube)},
                    offsetof(amp_01Preset, tonestack),
                    offsetof(amp_01Preset, signalIO)};

template <typename E>
using Amp01Stages = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(Amp01Stages, Engines);

}  // namespace

// Each path against the clean one, both played alone through their blends:
// the input equaliser and everything behind the merge drop out, and what is
// left is the paths' own filters. The clean path has its 75 Hz high pass
// (first order); the triodes' path the low pass at 2500 + 300 (10 - g3) Hz
// ahead of the bypassed triodes, the mid cut behind the merge keeping its
// stored depth as a load does; the diode path a 175 Hz high pass (first
// order), the low pass at 2200 + 400 (10 - g2) Hz, the stored 150 Hz high
// pass, 1800 Hz low pass and 5500 Hz low pass (Q 0.7) around the diode. The
// diode path runs at 1e-4 per tone with every tube as it is, so the clipper
// stays on its slope (a plain gain) and the tubes behind the merge, shared,
// drop out. Second-order filters have Q 0.5 unless named.
TYPED_TEST(Amp01Stages, EachPathAgainstTheCleanOne)
{
    using namespace amp_01Ids;
    const double fs = this->bench.internalRate();
    const float g2 = 3, g3 = 7;
    auto at = [&](const Layout& layout, float clean, float diode, float triodes, int32_t gainId, float gain) {
        std::vector<uint8_t> record;
        return this->measure(layout,
                             {{kBlend1, false, clean}, {kBlend2, false, diode}, {kBlend3, false, triodes},
                              {kGain1, false, 5}, {gainId, false, gain}},
                             record);
    };
    auto cleanPath = [&](double f) { return Complex(highPass1(75, fs).at(f, fs)); };
    {
        SCOPED_TRACE("triodes");
        this->expectRatio(at(kAmp01, 0, 0, 10, kGain3, g3), at(kAmp01, 10, 0, 0, kGain1, 5), [&](double f) {
            return lowPass2(2500 + 300 * (10 - g3), 0.5, fs).at(f, fs) / cleanPath(f);
        });
    }
    {
        SCOPED_TRACE("diode");
        Layout small{"amp_01", {}, kAmp01.tonestack, kAmp01.signalIO, 1e-4};
        this->expectRatio(at(small, 0, 10, 0, kGain2, g2), at(small, 10, 0, 0, kGain1, 5), [&](double f) {
            return highPass1(175, fs).at(f, fs) * lowPass2(2200 + 400 * (10 - g2), 0.5, fs).at(f, fs) *
                   highPass2(150, 0.5, fs).at(f, fs) * lowPass2(1800, 0.5, fs).at(f, fs) *
                   lowPass2(5500, 0.7, fs).at(f, fs) / cleanPath(f);
        });
    }
}

// A stored filter's record changed and nothing else: the ratio of the two
// renders is the ratio of the two designs, whatever the rest of the chain
// does at 1e-4 per tone. The input equaliser (type 1, a peak) feeds every
// path; the diode path's high pass (type 5) is heard with the diode path
// alone; "Character" (type 2, a low shelf) and the mid cut (type 1) follow
// the power stage.
TYPED_TEST(Amp01Stages, StoredFiltersAreTheirRecordsDesigns)
{
    using namespace amp_01Ids;
    const double fs = this->bench.internalRate();
    const Layout small{"amp_01", {}, kAmp01.tonestack, kAmp01.signalIO, 1e-4};
    struct Case {
        const char* name;
        size_t at;
        int32_t type;
        float hz, bandDb, q;
        std::function<Complex(double)> stored, changed;
        bool diodeAlone;
    };
    const Case cases[] = {
        {"input equaliser", offsetof(amp_01Preset, inputEq), 1, 700, -9, 1.0f,
         [&](double f) { return peaking(1820, 18, 0.4, fs).at(f, fs); },
         [&](double f) { return peaking(700, -9, 1.0, fs).at(f, fs); }, false},
        {"diode high pass", offsetof(amp_01Preset, diodeHighPass), 5, 600, 0, 0.7f,
         [&](double f) { return highPass2(150, 0.5, fs).at(f, fs); },
         [&](double f) { return highPass2(600, 0.7, fs).at(f, fs); }, true},
        {"character", offsetof(amp_01Preset, character), 2, 300, -8, 0.8f,
         [&](double f) { return lowShelf2(120, 6, 0.3, fs).at(f, fs); },
         [&](double f) { return lowShelf2(300, -8, 0.8, fs).at(f, fs); }, false},
        {"mid cut", offsetof(amp_01Preset, midCut), 1, 2000, 10, 2.0f,
         [&](double f) { return peaking(450, -16, 10, fs).at(f, fs); },
         [&](double f) { return peaking(2000, 10, 2, fs).at(f, fs); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float cleanBlend = c.diodeAlone ? 0 : 10, triodeBlend = c.diodeAlone ? 0 : 10;
        const std::initializer_list<Setting> settings = {
            {kBlend1, false, cleanBlend}, {kBlend2, false, 10}, {kBlend3, false, triodeBlend}, {kGain2, false, 3}};
        std::vector<uint8_t> record;
        const std::vector<Complex> stored = this->measure(small, settings, record);
        const std::vector<Complex> changed = this->measure(small, settings, record, [&](Image& im) {
            im.putInt(c.at + offsetof(qvxcGenfilterSettings, type), c.type);
            im.putFloat(c.at + offsetof(qvxcGenfilterSettings, frequency), c.hz);
            im.putFloat(c.at + offsetof(qvxcGenfilterSettings, bandGainDb), c.bandDb);
            im.putFloat(c.at + offsetof(qvxcGenfilterSettings, q), c.q);
        });
        this->expectRatio(changed, stored, [&](double f) { return c.changed(f) / c.stored(f); });
    }
}
