// The starter bank as a player hears it, in both engines. Four ways of
// playing at -12 dBFS peak (qvxGuitarRiff): a brief riff (single notes,
// chords, stabs, a held note and plucks), the six open strings plucked one by
// one, strummed chords and held notes. On each, every program comes out
// within 3 LU of one loudness (the bank's range on it is at most 6 LU), the
// riff within 3 LU of the bank's target, with room above the peak (below -3 dBFS); played at full
// scale, none takes any program past 0 dBFS. And each program sounds as its
// name says: "Warm" and "Jazz"
// darker than the bank's median (a smaller share of energy above 4 kHz),
// "Bass" fuller below than the median (the 63 Hz octave against 1 kHz),
// "Clean", "Surf" and "Jazz" less distorted than the median and "Lead",
// "Crunch" and "Metal" more (harmonic distortion of a -12 dBFS sine), and
// "Tremolo" pulses (the sine's level swings by more than 3 dB).
// Every figure is computed here from the rendered samples; the table is
// printed so a change of a program can be judged against the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "dsp/convolver/FFTReal.h"
#include "engine/core/qvxcModuleCore.h"
#include "platform/qvxFlushDenormals.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxTestDataFolder.h"
#include "tools/qvxStarterBankGen/qvxGuitarRiff.h"
#include "tools/qvxStarterBankGen/qvxLoudness.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;
const double kInputPeak = std::pow(10.0, -12.0 / 20.0);
constexpr double kTargetLufs = -28.0;   // the riff's loudness every program is levelled to
constexpr double kLoudnessSpanLu = 3.0;
constexpr double kPeakLimitDb = -3.0;
const float kToFullScale = float(std::pow(10.0, -qvxGuitarRiff::kPeakDbfs / 20.0));   // a playing at 0 dBFS peak
constexpr double kTremoloSwingDb = 3.0;
constexpr double kSineHz = 200.0;        // whole periods in every analysed stretch

double db(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

double peakDb(const std::vector<float>& x)
{
    float peak = 0;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    return db(peak);
}

std::vector<float> sine()
{
    std::vector<float> x(static_cast<size_t>(kRate / 2));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float(kInputPeak * std::sin(2.0 * M_PI * kSineHz * double(i) / kRate));
    return x;
}

struct Playing {
    std::string name;
    std::vector<float> samples;
};

std::vector<Playing> playings()
{
    std::vector<Playing> all = {{"riff", qvxGuitarRiff::brief(kRate)}};
    for (const qvxGuitarRiff::Playing& p : qvxGuitarRiff::kLevellingSet)
        if (std::string(p.name) != "riff")
            all.push_back({p.name, p.render(kRate)});
    return all;
}

struct Stereo {
    std::vector<float> left, right;
};

// Program `id` freshly loaded, run on silence until every ramp is done, then
// on `input` in both channels.
template <typename T, int Q>
Stereo render(CvxNative_regular<T, Q>& engine, int32_t id, const std::vector<float>& input)
{
    EXPECT_TRUE(engine.loadProgram(id));
    auto rampsRun = [&engine] {
        for (Xi_miscCoreAccess* entry : engine.getChain())
            if (entry->isActive() && static_cast<qvxcModuleCore<T, Q>*>(entry)->areStartRampsActive())
                return true;
        return engine.getInputRamp() < 1 || engine.getOutputRamp() < 1;
    };
    std::vector<float> l(kBlock), r(kBlock);
    float* io[2] = {l.data(), r.data()};
    for (int32_t done = 0; done < int32_t(kRate / 10) || rampsRun(); done += kBlock) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        engine.processHostBlock(io, io, kBlock);
    }
    Stereo out{input, input};
    for (size_t done = 0; done < input.size(); done += kBlock) {
        float* block[2] = {out.left.data() + done, out.right.data() + done};
        engine.processHostBlock(block, block, int32_t(std::min<size_t>(kBlock, input.size() - done)));
    }
    return out;
}

// Power spectrum of both channels together, Hann-windowed frames averaged.
class Spectrum {
public:
    explicit Spectrum(const Stereo& s) : m_power(kLength / 2 + 1, 0.0)
    {
        FFTReal<double> fft(kLength);
        std::vector<double> frame(kLength);
        for (const std::vector<float>* channel : {&s.left, &s.right})
            for (size_t from = 0; from + kLength <= channel->size(); from += kLength / 2) {
                for (int k = 0; k < kLength; ++k)
                    frame[size_t(k)] = (*channel)[from + size_t(k)] * (0.5 - 0.5 * std::cos(2 * M_PI * k / kLength));
                fft.forward(frame.data(), frame.data());
                m_power[0] += frame[0] * frame[0];
                m_power[kLength / 2] += frame[kLength / 2] * frame[kLength / 2];
                for (int k = 1; k < kLength / 2; ++k)
                    m_power[size_t(k)] += frame[size_t(k)] * frame[size_t(k)] +
                                          frame[size_t(kLength / 2 + k)] * frame[size_t(kLength / 2 + k)];
            }
    }
    // Power between two frequencies.
    double between(double low, double high) const
    {
        double sum = 0;
        for (size_t k = 1; k < m_power.size(); ++k) {
            const double hz = double(k) * kRate / kLength;
            if (hz >= low && hz < high)
                sum += m_power[k];
        }
        return sum;
    }
    // Level of the octave band around `hz`, in dB of power.
    double octave(double hz) const { return 10.0 * std::log10(between(hz / M_SQRT2, hz * M_SQRT2) + 1e-30); }

private:
    static constexpr int kLength = 8192;
    std::vector<double> m_power;
};

// Amplitude of the `hz` component of x from `from` on, by correlation over
// whole periods.
double toneLevel(const std::vector<float>& x, double hz, size_t from)
{
    double re = 0, im = 0;
    for (size_t k = from; k < x.size(); ++k) {
        const double w = 2.0 * M_PI * hz * double(k) / kRate;
        re += x[k] * std::cos(w);
        im += x[k] * std::sin(w);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(x.size() - from);
}

// Harmonic distortion of the sine's second half, in percent of the fundamental.
double thdPercent(const std::vector<float>& x)
{
    const size_t from = x.size() / 2;
    const double fundamental = toneLevel(x, kSineHz, from);
    double harmonics = 0;
    for (int h = 2; h * kSineHz < 16000.0; ++h)
        harmonics += std::pow(toneLevel(x, h * kSineHz, from), 2);
    return 100.0 * std::sqrt(harmonics) / std::max(fundamental, 1e-12);
}

// How far a steady tone's level swings, in dB: the loudest against the
// softest 10 ms (two whole periods) after the first 150 ms.
double swingDb(const std::vector<float>& x)
{
    const size_t window = size_t(kRate / 100);
    double loudest = 0, softest = 1e30;
    for (size_t from = size_t(0.15 * kRate); from + window <= x.size(); from += window) {
        double sum = 0;
        for (size_t k = from; k < from + window; ++k)
            sum += double(x[k]) * x[k];
        loudest = std::max(loudest, sum);
        softest = std::min(softest, sum);
    }
    return 10.0 * std::log10(std::max(loudest, 1e-30) / std::max(softest, 1e-30));
}

struct Sound {
    std::string name;
    double lufs = 0, peakDb = 0;
    double low = 0, high = 0;   // the 63 Hz and 4 kHz octaves against the 1 kHz one, dB
    double highShare = 0;       // percent of the energy above 4 kHz
    double thd = 0;             // percent
    double swing = 0;           // dB
};

Sound measure(const std::string& name, const Stereo& notes, const Stereo& tone)
{
    Sound s;
    s.name = name;
    double peak = 0;
    for (const std::vector<float>* channel : {&notes.left, &notes.right})
        for (float v : *channel)
            peak = std::max(peak, double(std::fabs(v)));
    s.lufs = qvxLoudness::integrated({notes.left, notes.right}, kRate);
    s.peakDb = db(peak);
    const Spectrum spectrum(notes);
    const double mid = spectrum.octave(1000.0);
    s.low = spectrum.octave(63.0) - mid;
    s.high = spectrum.octave(4000.0) - mid;
    s.highShare = 100.0 * spectrum.between(4000.0, kRate / 2) / std::max(spectrum.between(20.0, kRate / 2), 1e-30);
    s.thd = thdPercent(tone.left);
    s.swing = swingDb(tone.left);
    return s;
}

double median(const std::vector<Sound>& bank, double Sound::*field)
{
    std::vector<double> v;
    for (const Sound& s : bank)
        v.push_back(s.*field);
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

bool says(const std::string& name, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (name.find(w) != std::string::npos)
            return true;
    return false;
}

// The process's data folder with the bank in place as bank 0.
void placeBank()
{
    static const bool placed = [] {
        const std::string& data = qvxTest::dataFolder();
        for (const char* folder : {"impulses", "reverbs"})
            fs::create_directory_symlink(std::string(QVX_INSTALL_DIR) + "/" + folder, data + "/" + folder);
        fs::create_directories(data + "/banks");
        fs::copy_file(QVX_STARTER_BANK, data + "/banks/0.bank");
        return true;
    }();
    (void)placed;
}

template <typename E>
class StarterBankSound : public ::testing::Test {};
TYPED_TEST_SUITE(StarterBankSound, Engines);

}  // namespace

TYPED_TEST(StarterBankSound, EveryProgramIsLevelledAndSoundsAsItsNameSays)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::kQ;
    placeBank();
    qvxScopedFlushDenormals flushDenormals;
    CvxNative_regular<T, Q> engine(nullptr);
    engine.postCtor(-1, -1);
    ASSERT_EQ(engine.getCurrentBank(), 0);
    engine.setExternalSampleRate(float(kRate));
    ASSERT_TRUE(engine.prepareProcessing());

    const std::vector<Playing> played = playings();
    for (const Playing& p : played)
        ASSERT_GT(p.samples.size(), size_t(kRate)) << p.name;
    const std::vector<float> tone = sine();
    std::vector<Sound> bank;
    // [program][playing]: loudness at -12 dBFS peak in, peak with the playing at full scale.
    std::vector<std::vector<double>> lufs, fullScalePeakDb;
    for (int32_t id = 0; id < engine.getPresetsInBank(); ++id) {
        const Stereo heard = render(engine, id, played[0].samples);
        const Stereo sine = render(engine, id, tone);
        bank.push_back(measure(engine.getProgramNameString(), heard, sine));
        lufs.emplace_back();
        fullScalePeakDb.emplace_back();
        for (const Playing& p : played) {
            const Stereo out = render(engine, id, p.samples);
            lufs.back().push_back(qvxLoudness::integrated({out.left, out.right}, kRate));
            std::vector<float> loud = p.samples;
            for (float& v : loud)
                v *= kToFullScale;
            const Stereo full = render(engine, id, loud);
            fullScalePeakDb.back().push_back(std::max(peakDb(full.left), peakDb(full.right)));
        }
    }
    engine.unprepareProcessing();
    ASSERT_GE(bank.size(), 16u);

    std::printf("%-18s %7s %7s %7s %7s %7s %7s %7s\n", Q ? "64-bit engine" : "float engine", "LUFS", "peak dB",
                "63 Hz", "4 kHz", ">4k %", "THD %", "swing");
    for (const Sound& s : bank)
        std::printf("%-18s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f\n", s.name.c_str(), s.lufs, s.peakDb, s.low,
                    s.high, s.highShare, s.thd, s.swing);

    // On each playing the programs lie within 3 LU of one loudness, the
    // middle of their range: a program farther out on any playing would
    // jump out when a player picks it.
    std::printf("%-18s", "LUFS (0 dBFS in)");
    for (const Playing& p : played)
        std::printf(" %17s", p.name.c_str());
    std::printf("\n");
    std::vector<double> centre;
    for (size_t k = 0; k < played.size(); ++k) {
        double lowest = INFINITY, highest = -INFINITY;
        for (const std::vector<double>& program : lufs) {
            lowest = std::min(lowest, program[k]);
            highest = std::max(highest, program[k]);
        }
        centre.push_back(0.5 * (lowest + highest));
    }
    for (size_t id = 0; id < bank.size(); ++id) {
        SCOPED_TRACE(bank[id].name);
        std::printf("%-18s", bank[id].name.c_str());
        for (size_t k = 0; k < played.size(); ++k) {
            std::printf(" %9.1f (%5.1f)", lufs[id][k], fullScalePeakDb[id][k]);
            EXPECT_NEAR(lufs[id][k], centre[k], kLoudnessSpanLu) << played[k].name;
            EXPECT_LT(fullScalePeakDb[id][k], 0.0) << played[k].name << " at full scale passes full scale";
        }
        std::printf("\n");
    }

    const double highShare = median(bank, &Sound::highShare), low = median(bank, &Sound::low),
                 thd = median(bank, &Sound::thd);
    for (const Sound& s : bank) {
        SCOPED_TRACE(s.name);
        EXPECT_NEAR(s.lufs, kTargetLufs, kLoudnessSpanLu);
        EXPECT_LT(s.peakDb, kPeakLimitDb);
        if (says(s.name, {"Warm", "Jazz"})) {
            EXPECT_LT(s.highShare, highShare) << "not darker than the bank's median";
        }
        if (says(s.name, {"Bass"})) {
            EXPECT_GT(s.low, low) << "no more low end than the bank's median";
        }
        if (says(s.name, {"Clean", "Surf", "Jazz"})) {
            EXPECT_LT(s.thd, thd) << "not among the least distorted";
        }
        if (says(s.name, {"Tremolo"})) {
            EXPECT_GT(s.swing, kTremoloSwingDb) << "no pulse a player hears";
        }
        if (says(s.name, {"Lead", "Crunch", "Metal"})) {
            EXPECT_GT(s.thd, thd) << "not among the more distorted";
        }
    }
}
