// The Rostan preamp with its tubes bypassed and the reverb amount at 0 (the
// spring sends nothing) is a chain of first-order sections around the
// channel pots, then the dry path, the mix shelves, the shelf after V1B and
// the tone stack. Each channel is checked as the product of its sections.
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRostanSections.h"

using namespace tolvikFixedFilters;

namespace {

const Layout kRostan{"pre_tolvikRostan",
                     {offsetof(tolvikRostanPreset, stageV1A), offsetof(tolvikRostanPreset, stageV1B),
                      offsetof(tolvikRostanPreset, stageV2A), offsetof(tolvikRostanPreset, stageV2B),
                      offsetof(tolvikRostanPreset, stageV3A)},
                     offsetof(tolvikRostanPreset, tonestack),
                     offsetof(tolvikRostanPreset, signalIO)};

template <typename E>
using RostanFixedFilters = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(RostanFixedFilters, Engines);

}  // namespace

// The normal channel: shelves of -5 dB at 1850 Hz and -1 dB at 150 Hz, then
// the volume's shelf, at two volumes so the moving corner shows.
TYPED_TEST(RostanFixedFilters, NormalChannelIsTheProductOfItsSections)
{
    using namespace pre_tolvikRostanIds;
    const double fs = this->bench.internalRate();
    for (float volume : {3.0f, 8.0f}) {
        SCOPED_TRACE(testing::Message() << "volume " << volume);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->measure(kRostan,
                          {{kClean, true, 1}, {kBoost, true, 0}, {kReverbAmount, false, 0}, {kNormalVolume, false, volume},
                           {kAmpBass, false, 6}, {kAmpMid, false, 4}, {kAmpTreble, false, 7}},
                          record);
        this->expectChain(measured, this->stack(record, kRostan.tonestack), [&](double f) {
            return highShelfM(1850, -5, fs).at(f, fs) * lowShelfM(150, -1, fs).at(f, fs) *
                   normalVolume(volume, f, fs) * sharedSections(f, fs);
        });
    }
}

// The gain channel: shelves of -1.6 dB at 800 Hz and +0.8 dB at 200 Hz, the
// pre-gain pot behind a 190 Hz high pass, -2.5 dB at 850 Hz between V2A and
// V2B, then -4.4 dB at 580 Hz and -3.3 dB at 7 kHz; at two pre-gains so the
// pot's low pass moves through the top tones.
TYPED_TEST(RostanFixedFilters, GainChannelIsTheProductOfItsSections)
{
    using namespace pre_tolvikRostanIds;
    const double fs = this->bench.internalRate();
    for (float gain : {5.0f, 8.0f}) {
        SCOPED_TRACE(testing::Message() << "pre gain " << gain);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->measure(kRostan,
                          {{kClean, true, 0}, {kBoost, true, 0}, {kReverbAmount, false, 0}, {kPreGain, false, gain},
                           {kPostGain, false, 5}, {kAmpBass, false, 6}, {kAmpMid, false, 4}, {kAmpTreble, false, 7}},
                          record);
        this->expectChain(measured, this->stack(record, kRostan.tonestack), [&](double f) {
            return highShelfM(800, -1.6, fs).at(f, fs) * highShelfM(200, 0.8, fs).at(f, fs) *
                   highPass1(190, fs).at(f, fs) * preGain(gain, f, fs) * lowShelfM(850, -2.5, fs).at(f, fs) *
                   highShelfM(580, -4.4, fs).at(f, fs) * highShelfM(7000, -3.3, fs).at(f, fs) *
                   sharedSections(f, fs);
        });
    }
}
