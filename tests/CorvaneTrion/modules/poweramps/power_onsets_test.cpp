// The power amps with a compressor behind their triodes, through the rack:
// the triodes' output at rest wanders by a few 1e-7 however quiet the input,
// so the detector never started a note from rest. power_02's 0 dBFS 1 kHz
// note peaked at 4.1 against a settled 1.2 and stayed near 3.2 from 20 to
// 100 ms while its 250 ms detector climbed; power_01's left at +12 dB. Notes
// after silence and after releases from 3 ms to 3 s, over no hiss and hiss
// at -90 and -60 dBFS, in both engines: each note's first 100 ms stay within
// 1 dB of its settled peak.
#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxRackRender.h"

namespace {

template <typename E>
class PowerOnsets : public ::testing::Test {};
TYPED_TEST_SUITE(PowerOnsets, Engines);

}  // namespace

TYPED_TEST(PowerOnsets, OnsetsHoldThroughTheRackAfterAnyRelease)
{
    using namespace qvxRackRender;
    struct Tone {
        double frequency, amplitude;
    };
    for (const char* kind : {"power_01", "power_02"})
    for (const Tone& tone : {Tone{1000, 1.0}, Tone{220, 0.25}})
        for (double hiss : {0.0, -90.0, -60.0}) {
            SCOPED_TRACE(testing::Message() << kind << ", " << tone.frequency << " Hz at " << tone.amplitude << ", hiss " << hiss
                                            << " dBFS");
            std::vector<Note> places;
            std::vector<float> x = notes(tone.frequency, tone.amplitude, 0.4, {0.5, 0.003, 0.005, 0.01, 0.05, 0.2, 0.9, 3.0}, places);
            addHiss(x, hiss);
            const std::vector<float> y = render<typename TypeParam::Sample, TypeParam::kQ>({kind}, x);
            ASSERT_EQ(y.size(), x.size());
            for (const Note& n : places) {
                const size_t tenth = size_t(0.1 * kRate);
                const double onset = peakOf(y, n.start, n.start + tenth);
                const double settled = peakOf(y, n.start + n.length - tenth, n.start + n.length);
                EXPECT_GT(settled, 0.05);
                EXPECT_LT(onset, 1.122 * settled) << "note at " << double(n.start) / kRate << " s";
            }
        }
}
