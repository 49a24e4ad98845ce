// The speaker cabinet's speaker-type bands and its two fixed filters
// measured from outside. The bands are read here from the shipped
// speaker-model files (their layout as the files document it) and designed
// with the cookbook's formulas; the ratio of a render with a speaker type to
// one with the flat type 0 is their product. With the flat type, the shape of
// the whole response (relative to 700 Hz, so plain gains drop out) is the
// fixed +4 dB low shelf at 230 Hz and 10 kHz low pass times the speaker's
// distortion at small signal, the box, the microphone and its cone-offset
// shelf.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/core/qvxRecordIO.h"
#include "dsp/cabinet/speaker_dist.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {50, 120, 300, 700, 1600, 3300, 6100, 9100};
constexpr size_t kReference = 3; // 700 Hz
constexpr size_t kSpeakerType = 0, kMicModel = 68;

// The product of a speaker-model file's bands that are on, each as a biquad
// of its type (1 peak, 4 low pass, 5 high pass: the types the shipped files
// use) with its output gain; a band run as first order is not expected there.
Complex bands(const std::vector<uint8_t>& file, double f, double fs)
{
    Complex h = 1;
    for (int i = 0; i < 8; ++i) {
        if (qvxGetLEInt32(file.data() + 8 + 4 * i) != QVX_SWITCH_ON)
            continue;
        EXPECT_EQ(qvxGetLEInt32(file.data() + 40 + 4 * i), QVX_SWITCH_ON) << "band " << i;
        const uint8_t* r = file.data() + 72 + 36 * i;
        const double freq = qvxGetLEFloat(r), gain = qvxGetLEFloat(r + 4), q = qvxGetLEFloat(r + 8);
        const double out = level(qvxGetLEFloat(r + 12));
        switch (qvxGetLEInt32(r + 16)) {
        case 1: h *= out * peaking(freq, gain, std::max(q, 0.05), fs).at(f, fs); break;
        case 4: h *= out * lowPass2(freq, q, fs).at(f, fs); break;
        case 5: h *= out * highPass2(freq, std::max(q, 0.05), fs).at(f, fs); break;
        default: ADD_FAILURE() << "band " << i << " of a type this test does not design";
        }
    }
    return h;
}

std::vector<uint8_t> modelFile(int n)
{
    std::ifstream in(std::string(QVX_SOURCE_DIR) + "/data/speakers/model_" + std::to_string(n) + ".eq8",
                     std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(b.size(), 384u) << "model " << n;
    b.resize(384);
    return b;
}

// The box of the default 0.55 x 0.4 x 0.22 m cabinet, one speaker: direct low
// pass plus a twentieth of the high-passed reflections (delays from the
// dimensions at 330 m/s), then the three standing-wave peaks.
Complex box(double f, double fs)
{
    const double h = float(0.55), w = float(0.4), d = float(0.22);
    const int lengths[5] = {int(2 * d * fs / 330), int(double(float(w) + 0.01f) * fs / 330),
                            int(double(float(w) + 0.02f) * fs / 330), int(double(float(h) + 0.03f) * fs / 330),
                            int(double(float(h) + 0.04f) * fs / 330)};
    Complex reflections = 0;
    for (int n : lengths)
        reflections += std::polar(1.0, -2 * M_PI * f * n / fs);
    return (lowPass1(3000, fs).at(f, fs) + 0.05 * highPass1(3000, fs).at(f, fs) * reflections) *
           peaking(330 / (2 * w), 6, 0.5, fs).at(f, fs) * peaking(330 / (2 * h), 6, 0.5, fs).at(f, fs) *
           peaking(330 / (2 * d), 6, 0.5, fs).at(f, fs);
}

template <typename E>
class SpeakerBands : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    SpeakerBands() { bench.setRate(48000.0f); }

    // The shipped speaker-model files in the process's data folder, where the
    // module reads them.
    static void SetUpTestSuite()
    {
        std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/speakers", dataFolder() + "/speakers",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::skip_existing);
    }

    std::vector<Complex> measure(int speakerType, int micModel)
    {
        auto m = bench.create("speaker_01");
        EXPECT_TRUE(m);
        bench.prepare(*m);
        Image im(0);
        im.bytes = bench.record(*m);
        im.putInt(kSpeakerType, speakerType);
        im.putInt(kMicModel, micModel);
        EXPECT_EQ(bench.load(*m, im.bytes), 1);
        bench.prepare(*m);
        const double fs = bench.internalRate();
        const std::vector<double> y =
            bench.render(*m, tones({50, 120, 300, 700, 1600, 3300, 6100, 9100}, 0.002, fs, 1.2), 256);
        return tonesAt(y, kTones, fs);
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(SpeakerBands, Engines);

}  // namespace

TYPED_TEST(SpeakerBands, SpeakerTypesFollowTheirModelFiles)
{
    const double fs = this->bench.internalRate();
    const std::vector<Complex> flat = this->measure(0, 14);
    for (int type : {1, 2, 5, 8}) {
        SCOPED_TRACE(testing::Message() << "speaker type " << type);
        const std::vector<uint8_t> file = modelFile(type);
        const std::vector<Complex> measured = this->measure(type, 14);
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(measured[k] / flat[k])), dB(std::abs(bands(file, kTones[k], fs))), 0.05)
                << kTones[k] << " Hz";
    }
}

// The flat type through the omni microphone (a +5 dB peak at 6300 Hz) and
// the default cone offset's -0.15 dB shelf at 4500 Hz. The speaker's
// distortion, with its differentiator, integrator and resampling filters, is
// the test's own, set from the same record and driven at small signal.
TYPED_TEST(SpeakerBands, FlatTypeShowsTheFixedFiltersBoxAndMicrophone)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    const double fs = this->bench.internalRate();
    std::vector<uint8_t> record;
    {
        auto m = this->bench.create("speaker_01");
        this->bench.prepare(*m);
        record = this->bench.record(*m);
    }
    speaker_distParams params;
    std::memcpy(&params, record.data() + 96, sizeof(params));
    speaker_dist<T, Q> dist;
    dist.setLogStage(T(fs), &params);
    dist.setAtanStage(T(fs), &params);
    std::vector<double> x = tones({50, 120, 300, 700, 1600, 3300, 6100, 9100}, 2e-4, fs, 1.2);
    for (double& v : x)
        v = double(dist.processSample(T(v), 0));
    std::vector<Complex> distortion;
    for (double f : kTones)
        distortion.push_back(toneAt(x, f, fs));

    auto chain = [&](size_t k) {
        const double f = kTones[k];
        return lowShelf2(230, 4, 0.5, fs).at(f, fs) * lowPass2(std::min(10000.0, 0.49 * fs), 1, fs).at(f, fs) *
               distortion[k] * box(f, fs) * peaking(6300, 5, 0.4, fs).at(f, fs) *
               centredHighShelf1(4500, -0.15, fs).at(f, fs);
    };
    const std::vector<Complex> measured = this->measure(0, 14);
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(measured[k] / measured[kReference])),
                    dB(std::abs(chain(k) / chain(kReference))), 0.05)
            << kTones[k] << " Hz";
}
