// The measurement pages over test kinds with known responses, in both
// engines: the frequency response of a pass-through and of a four-tap FIR
// against its transfer function, the impulse response saved and read back
// by sox, the harmonics of two memoryless curves against their Fourier
// series seen through the Hann window, the oscilloscope and transient
// traces sample for sample, a tube stage measured in stage mode against its
// own steps, pages over a module that emits NaN and infinities, the
// runners of the board's kinds, and a picture of every page.
#include "gui/tweak/qvxMeasurePages.h"

#include "storage/fileselector/qvxHeadlessFileSelector.h"
#include "widgets/graph/qvxGraph.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/measure/qvxAnalysisWindow.h"
#include "gui/tweak/qvxTweakSupport.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/gui/rack/screenShot.h"
#include "tests/gui/tweak/tweakTestSupport.h"
#include "tests/support/qvxModalAnswerer.h"
#include "tests/support/qvxTestModules.h"

#include <wx/choice.h>
#include <wx/stattext.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace qvxTweakTest;
using namespace qvxEngineTest;
using namespace qvxTestModules;

namespace {

// The initialiser registers the session before main reaches RUN_ALL_TESTS, which GoogleTest
// requires of an environment. GoogleTest takes ownership of the pointer, so it must not be deleted
// here.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Half of the 8192-point transform that the formulas below assume: bin k lies at k * rate / 8192,
// so the bins stop just short of half the sample rate.
constexpr int kBins = 4096;

// The Hann window's magnitude response at a peak offset of d bins, 1 at 0.
double hannResponse(double d)
{
    // At d = 0 the quotient below would be 0/0, so its limit is returned directly. The callers
    // pass the distance to the nearest bin, at most 0.5, which keeps 1 - d * d at 0.75 or more.
    if (std::fabs(d) < 1e-12)
        return 1.0;
    const double x = M_PI * d;
    return std::sin(x) / x / (1.0 - d * d);
}

// The level the page reports for harmonic n of amplitude an against a
// fundamental of amplitude a1: each peak read in its nearest bin.
double expectedHarmonic(double an, double a1, int n, double b)
{
    // Signed distance from the true position to the bin that is read. With b = 27.86 the
    // fundamental sits 0.14 below bin 28, and its third harmonic at 83.59 sits 0.41 below bin 84,
    // so the window lowers the two peaks by different amounts.
    auto offset = [](double position) { return position - std::round(position); };
    // The absolute values drop the sign of a Fourier coefficient, which a level cannot show. The
    // window loss of the fundamental divides out of the result because the page's levels are
    // relative to that peak.
    return 8.656 * std::log(std::fabs(an) * hannResponse(offset(n * b)) / (std::fabs(a1) * hannResponse(offset(b))));
}

// Fourier sine coefficient n of f(sin t) over one period.
template <typename F>
double sineCoefficient(F f, int n)
{
    // The midpoint rule: the sum times 2 / steps approximates the integral over one period divided
    // by pi. Only sine terms are gathered, which is enough for odd curves such as tanh(3x), whose
    // series in t has no cosine terms.
    constexpr int steps = 200000;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * M_PI * (i + 0.5) / steps;
        sum += f(std::sin(t)) * std::sin(n * t);
    }
    return 2.0 * sum / steps;
}

// Returns what the command writes to standard output, with its newlines, which is why the expected
// strings end in one. A pipe that cannot be opened and a command that prints nothing both give an
// empty string, and the exit status is dropped.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, p))
            out += line;
        pclose(p);
    }
    return out;
}

// A page dialog ended as soon as it runs modally; records what ran.
class PageCloser : public qvxTest::ModalAnswerer {
public:
    PageCloser() : ModalAnswerer([](wxDialog* d) { d->EndModal(0); }) {}
};

// Runs each test once per engine type, with P supplying the sample type and the quality. The pages
// are locals of the test bodies, so they are destroyed before the engine member whose modules they
// measure.
template <typename P>
class MeasurePages : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;

    void SetUp() override
    {
        qvxTest::dataFolder();
        qvxTest::Messages::record();
        // The page settings are statics that outlive a page, and several tests change them (the
        // oscilloscope test leaves its level at 50 dB). Setting them again here keeps a test from
        // depending on which one ran before it.
        TweakModuleThdAnalysis::s_frequency = 150.0f;
        TweakModuleThdAnalysis::s_levelDb = 0.0f;
        TweakModuleThdAnalysis::s_harmonicCount = 6;
        TweakModuleOscilloscope::s_frequency = 300.0f;
        TweakModuleOscilloscope::s_levelDb = 0.0f;
        TweakModuleOscilloscope::s_periods = 4.0f;
        TweakModuleTransient::s_burstFrequency = 300.0f;
        TweakModuleTransient::s_peakVolume = 0.0f;
        TweakModuleTransient::s_transientLength = 100.0f;
        TweakModuleTransient::s_analysisLength = 1000.0f;
    }
    // Builds a module of the given kind for the engine under test and appends it to the chain,
    // with its channels reset before and prepare called after. The tests keep the returned pointer
    // but do not delete it; the one early removal goes through engine.deleteModule.
    template <template <typename, int> class Kind>
    Kind<T, Q>* add()
    {
        auto* m = new Kind<T, Q>(&engine);
        m->resetProcessChannels();
        engine.append(m);
        m->prepare();
        return m;
    }
    // The cast removes the const that this const method puts on engine. The rate is 44100 Hz at
    // quality 0 and four times that in the other engine, so tests derive their sample counts from
    // it.
    float rate() const { return const_cast<TestEngine<T, Q>&>(engine).getInternalSampleRate(); }

    TestEngine<T, Q> engine;
};
// Inside a TYPED_TEST the fixture is a dependent base class, so its members are reached through
// this-> and add also needs the template keyword.
TYPED_TEST_SUITE(MeasurePages, EngineTypes);

TYPED_TEST(MeasurePages, FrequencyResponseOfIdentityAndOfTheFir)
{
    auto* identity = this->template add<test_stereo>();
    TweakModuleFrequencyResponse page(nullptr, wxID_ANY, "Frequency response");
    page.set(identity);
    // The reference stays bound to the page's graph, so after the second set below the same g
    // shows the curves of the FIR. Curve 0 is the level and curve 1 the phase.
    const qvxGraph& g = *page.m_pGraph;
    ASSERT_EQ(g.m_curves[0].count, kBins);
    ASSERT_EQ(g.m_curves[1].count, kBins);
    for (int k = 0; k < kBins; ++k) {
        ASSERT_NEAR(g.m_curves[0].values[size_t(k)], 0.0, 1e-5) << "bin " << k;
        ASSERT_NEAR(g.m_curves[1].values[size_t(k)], 0.0, 1e-5) << "bin " << k;
    }
    EXPECT_NEAR(g.m_axes[0].yMin, -64.0, 1e-4);
    EXPECT_NEAR(g.m_axes[0].yMax, 1.0, 1e-4);
    EXPECT_NEAR(g.m_axes[1].yMin, -1.0, 1e-4);
    EXPECT_NEAR(g.m_axes[1].yMax, 1.0, 1e-4);
    EXPECT_FLOAT_EQ(g.m_axes[0].xMax, this->rate() * 0.5f);
    // The skip count must be back at 0 once the page has measured. The other MeasurePages tests
    // repeat this check, since a measurement that left it changed would affect the running engine.
    EXPECT_EQ(this->engine.getSkipCounter(), 0);

    // The FIR alone in the chain: H(w) = sum h[n] e^{-iwn}.
    this->engine.deleteModule(identity);
    auto* fir = this->template add<test_fir>();
    page.set(fir);
    double worstLevel = 0, worstPhase = 0;
    for (int k = 0; k < kBins; ++k) {
        // Bin k of an 8192-point transform stands for w = 2 pi k / 8192 radians per sample; bin
        // 1024, for example, is pi / 4.
        const double w = 2 * M_PI * k / 8192.0;
        std::complex<double> h = 0;
        for (int n = 0; n < 4; ++n)
            h += TEST_FIR_TAPS[n] * std::exp(std::complex<double>(0, -w * n));
        worstLevel = std::max(worstLevel, std::fabs(g.m_curves[0].values[size_t(k)] - 8.656 * std::log(std::abs(h))));
        // Phases that differ by a whole multiple of pi count as equal. A page value of 3.10
        // against an argument of -0.04 differs by 3.14, and the remainder leaves about -0.0016.
        double d = std::remainder(g.m_curves[1].values[size_t(k)] - std::arg(h), M_PI);
        worstPhase = std::max(worstPhase, std::fabs(d));
    }
    EXPECT_LT(worstLevel, 1e-3);
    EXPECT_LT(worstPhase, 1e-3);
    EXPECT_EQ(this->engine.getSkipCounter(), 0);
}

TYPED_TEST(MeasurePages, ImpulseResponseDrawsAndSavesWhatSoxReads)
{
    // The shell prints the program's path when it finds it and nothing otherwise, so an empty
    // answer means there is no tool to read the file back.
    if (run("command -v soxi").empty())
        GTEST_SKIP() << "sox is not installed";
    auto* fir = this->template add<test_fir>();
    TweakModuleIR page(nullptr, wxID_ANY, "Save as IR...");
    page.set(fir);
    const int whole = int(this->rate());
    EXPECT_EQ(page.m_pAudioText->GetLabel(), wxString::Format("%d Hz, Stereo, 32 bit float.", whole));
    // Its peak lies below 0 dB, so the curve keeps its level.
    EXPECT_NEAR(page.m_pGraph->m_curves[0].values[0], 8.656 * std::log(0.6875), 1e-3);

    const std::filesystem::path dir = std::filesystem::path(qvxTest::dataFolder()) / "ir";
    std::filesystem::create_directories(dir);
    // The chosen name ends in .txt on purpose: the page has to save under .wav instead, and the
    // loop at the end finds any file left with another extension.
    const std::string chosen = (dir / "fir.txt").string();
    const std::string saved = (dir / "fir.wav").string();
    // Removing an earlier result makes the existence check below prove that this save wrote the
    // file.
    std::filesystem::remove(saved);
    // The page's file dialog is answered from a queue. Clearing it first keeps an answer left by
    // another test from being taken before this one.
    qvxHeadlessFileSelector::clearAnswers();
    qvxHeadlessFileSelector::queueAnswer(chosen);
    const int code = runModal(page, {once([&] { pressButton(&page, 10004); })});
    EXPECT_EQ(code, 1) << "a successful save ends the page";
    ASSERT_TRUE(std::filesystem::exists(saved));
    // 12 bytes of RIFF header, 24 of format chunk, 8 of data chunk header and 4 frames * 2
    // channels * 4 bytes = 32 of samples. Only the four taps are stored, not the silence after
    // them.
    EXPECT_EQ(std::filesystem::file_size(saved), 76u);
    EXPECT_EQ(run("soxi -c " + saved), "2\n");
    EXPECT_EQ(run("soxi -r " + saved), std::to_string(whole) + "\n");
    EXPECT_EQ(run("soxi -s " + saved), "4\n");
    EXPECT_EQ(run("soxi -e " + saved), "Floating Point PCM\n");
    std::istringstream dat(run("sox " + saved + " -t dat -"));
    std::vector<double> left;
    for (std::string line; std::getline(dat, line);) {
        // The dat format opens with header lines marked by a semicolon; the lines after them hold
        // the time and then one value per channel.
        if (line.empty() || line[0] == ';')
            continue;
        double t, l, r;
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &t, &l, &r) == 3) {
            left.push_back(l);
            EXPECT_DOUBLE_EQ(l, r);
        }
    }
    ASSERT_EQ(left.size(), 4u);
    // The response is scaled on saving so that its largest sample is 1; only the ratios of the
    // taps survive in the file.
    const double want[4] = {1, 0.5, -0.25, 0.125};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(left[size_t(i)], want[i], 1e-6);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().extension(), ".wav") << "left behind: " << e.path();
    EXPECT_EQ(this->engine.getSkipCounter(), 0);
}

// Saves that cannot succeed leave no file behind, keep the file they would
// have replaced, and say why.
TYPED_TEST(MeasurePages, SavesThatFailSayWhyAndLeaveFilesAlone)
{
    auto* silent = this->template add<test_stereo>();
    silent->setParameterFloat(PARAM_GAIN, 0.0f);
    TweakModuleIR page(nullptr, wxID_ANY, "Save as IR...");
    page.set(silent);
    const std::filesystem::path dir = std::filesystem::path(qvxTest::dataFolder()) / "ir_fail";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    // Starting the record again empties it, so the count of 1 after each attempt covers that
    // attempt alone.
    qvxTest::Messages::record();
    EXPECT_FALSE(page.saveImpulseResponse(wxString::FromUTF8((dir / "quiet.wav").string())));
    EXPECT_FALSE(std::filesystem::exists(dir / "quiet.wav"));
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_EQ(qvxTest::Messages::texts()[0], "Nothing to save: the impulse response is silent.");

    silent->setParameterFloat(PARAM_GAIN, 1.0f);
    qvxTest::Messages::record();
    // The folder "missing" is never created, so the file cannot be opened, and the message has to
    // name the full path.
    const std::string nowhere = (dir / "missing" / "x.wav").string();
    EXPECT_FALSE(page.saveImpulseResponse(wxString::FromUTF8(nowhere)));
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_EQ(qvxTest::Messages::texts()[0], "Could not create " + nowhere);

    // The temporary name taken by a folder: creation fails, the old file stays.
    const std::filesystem::path old = dir / "kept.wav";
    // The stream is a temporary that closes at the end of this statement, so the old content is on
    // disk before the save is tried.
    std::ofstream(old) << "old content";
    // The save writes under the target's name plus the process id and .tmp, so this name must
    // match the page's own scheme exactly. The message is still expected to name the file the user
    // chose, not the temporary one.
    std::filesystem::create_directory(old.string() + "." + std::to_string(getpid()) + ".tmp");
    qvxTest::Messages::record();
    EXPECT_FALSE(page.saveImpulseResponse(wxString::FromUTF8(old.string())));
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_EQ(qvxTest::Messages::texts()[0], "Could not create " + old.string());
    std::ifstream in(old);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old content");

    // Replacing a file: the new one lands complete, nothing else remains.
    std::filesystem::remove(old.string() + "." + std::to_string(getpid()) + ".tmp");
    EXPECT_TRUE(page.saveImpulseResponse(wxString::FromUTF8(old.string())));
    // At a gain of 1 the impulse comes back as a single frame, so the sample data is 2 channels *
    // 4 bytes = 8 after the 44 bytes of headers.
    EXPECT_EQ(std::filesystem::file_size(old), 12u + 24u + 8u + 8u);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    EXPECT_EQ(this->engine.getSkipCounter(), 0);
}

TYPED_TEST(MeasurePages, HarmonicsOfTwoCurvesFollowTheirFourierSeries)
{
    // The shaper starts with the curve x + 0.2 x^3. As sin^3 t = (3 sin t - sin 3t) / 4, a
    // full-scale sine gives a fundamental of 1 + 0.15 = 1.15 and a third harmonic of size 0.05,
    // the amplitudes used below.
    auto* shaper = this->template add<test_shaper>();
    // The same fundamental bin in both engines.
    const float f = this->Q == 0 ? 150.0f : 600.0f;
    TweakModuleThdAnalysis::s_frequency = f;
    // 150 * 8192 / 44100 = 27.86; the other engine runs four times as fast, so 600 Hz lands on the
    // same position and one set of expected levels serves both.
    const double b = f * 8192.0 / this->rate();
    EXPECT_NEAR(b, 27.86, 0.005);
    TweakModuleThdAnalysis page(nullptr, wxID_ANY, "Harmonic Distortion Analysis");
    page.set(shaper);
    const qvxGraph& g = *page.m_pGraph;
    EXPECT_EQ(g.m_labels[0].text, wxString::Format("Fundamental (%d Hz) 0.0 dB", int(f)));
    EXPECT_EQ(g.m_labels[2].text.substr(0, 12), "3rd, odd,  (");
    // Label n - 1 belongs to harmonic n, so index 2 is the third.
    EXPECT_NEAR(g.m_labels[2].y, expectedHarmonic(0.05, 1.15, 3, b), 0.05);
    // Checks the helper against a value worked by hand: 8.656 ln(0.05 / 1.15) = -27.14, and the
    // window's unequal losses take off another 0.84.
    EXPECT_NEAR(expectedHarmonic(0.05, 1.15, 3, b), -27.98, 0.01);
    EXPECT_EQ(g.m_labels[3].text, wxString::Format("4th, even, (%d Hz) %.1f dB", int(4 * f), double(g.m_labels[3].y)));
    EXPECT_EQ(g.m_curves[0].count, kBins);

    shaper->setParameterInt(PARAM_FACTOR, SHAPE_TANH);
    page.set(shaper);
    auto curve = [](double x) { return std::tanh(3 * x); };
    const double a1 = sineCoefficient(curve, 1);
    EXPECT_NEAR(g.m_labels[2].y, expectedHarmonic(sineCoefficient(curve, 3), a1, 3, b), 0.05);
    EXPECT_NEAR(g.m_labels[4].y, expectedHarmonic(sineCoefficient(curve, 5), a1, 5, b), 0.05);
    // Fixed numbers beside the computed ones, so that an error in sineCoefficient or
    // expectedHarmonic cannot go unseen.
    EXPECT_NEAR(g.m_labels[2].y, -13.36, 0.06);
    EXPECT_NEAR(g.m_labels[4].y, -22.25, 0.06);
    // Indices 1, 3 and 5 are harmonics 2, 4 and 6. tanh is an odd curve and produces no even
    // harmonics, so only a residue far below the fundamental may remain.
    for (int even : {1, 3, 5})
        EXPECT_LT(g.m_labels[even].y, -90.0) << "harmonic " << even + 1;
    EXPECT_EQ(this->engine.getSkipCounter(), 0);
}

TYPED_TEST(MeasurePages, OscilloscopeShowsTheCurveSampleForSample)
{
    auto* shaper = this->template add<test_shaper>();
    TweakModuleOscilloscope page(nullptr, wxID_ANY, "Oscilloscope");
    EXPECT_EQ(page.m_pFrequencyChoice->GetStringSelection(), "300 Hz");
    EXPECT_EQ(page.m_pLevelChoice->GetStringSelection(), "0 dB");
    EXPECT_EQ(page.m_pPeriodsChoice->GetStringSelection(), "4 periods");
    page.set(shaper);
    const qvxGraph& g = *page.m_pGraph;
    // Four periods of 300 Hz: 4 * 44100 / 300 = 588 samples, or 13.33 ms, and 2352 samples over
    // the same time in the faster engine.
    const int n = int(4.0f * this->rate() / 300.0f);
    if (this->Q == 0) {
        EXPECT_EQ(n, 588);
    }
    ASSERT_EQ(g.m_curves[0].count, n);
    ASSERT_EQ(g.m_curves[1].count, n);
    EXPECT_NEAR(g.m_axes[0].xMax, 1000.0 * n / this->rate(), 1e-3);
    EXPECT_NEAR(g.m_axes[0].xMax, 13.33, 0.005);
    for (int i = 0; i < n; ++i) {
        // The expected output is worked out from the input trace the page itself recorded, so
        // rounding in its sine generator does not enter the comparison.
        const double x = g.m_curves[1].values[size_t(i)];
        ASSERT_NEAR(g.m_curves[0].values[size_t(i)], x + 0.2 * x * x * x, 1e-6) << i;
    }
    EXPECT_EQ(g.m_labels[0].text, "Output (Red)");
    EXPECT_EQ(g.m_labels[1].text, "Input (Blue)");

    // The page already exists, so this checks that set takes the level from the static. 50 dB is a
    // factor of exp(50 / 8.656) = 322.58, the amplitude expected below.
    TweakModuleOscilloscope::s_levelDb = 50.0f;
    page.set(shaper);
    float peak = 0;
    for (int i = 0; i < n; ++i) {
        const float v = g.m_curves[1].values[size_t(i)];
        peak = std::max(peak, std::fabs(v));
        // the page's phase runs in floats: a little drift by the end
        ASSERT_NEAR(v, 322.58 * std::sin(2 * M_PI * 300.0 * i / this->rate()), 0.2) << i;
    }
    // The second axis follows the input's peak alone. The output peaks near 0.2 * 322.58^3, about
    // 6.7 million, and would flatten the input on a shared scale.
    EXPECT_NEAR(g.m_axes[1].yMax, 1.5 * peak, 1e-3);
    for (int i = 0; i < n; ++i) {
        const double x = g.m_curves[1].values[size_t(i)];
        // The tolerance grows with the cube because floats near 6.7 million are 0.5 apart; a fixed
        // 1e-6 could not be met.
        ASSERT_NEAR(g.m_curves[0].values[size_t(i)], x + 0.2 * x * x * x, 1e-6 * (1 + std::fabs(x * x * x))) << i;
    }
    EXPECT_EQ(this->engine.getSkipCounter(), 0);
}

TYPED_TEST(MeasurePages, TransientBurstStartsAtAQuarterAndHalvesInRealTime)
{
    auto* identity = this->template add<test_stereo>();
    TweakModuleTransient page(nullptr, wxID_ANY, "Transient");
    EXPECT_EQ(page.m_pAnalysisLengthChoice->GetStringSelection(), "1 sec");
    page.set(identity);
    const qvxGraph& g = *page.m_pGraph;
    const int n = int(this->rate());
    const int start = n / 4;
    // The burst loses half its size per transient length, set to 100 ms in SetUp, which is a tenth
    // of the rate in samples.
    const int halving = int(this->rate() / 10.0f);
    if (this->Q == 0) {
        EXPECT_EQ(start, 11025);
        EXPECT_EQ(halving, 4410);
    }
    ASSERT_EQ(g.m_curves[1].count, n);
    EXPECT_NEAR(g.m_axes[0].xMax, 1000.0, 1e-3);
    const std::vector<float>& in = g.m_curves[1].values;
    // The range includes start itself: the sine begins there at phase 0, so the first sample that
    // differs from 0 is start + 1.
    for (int i = 0; i <= start; ++i)
        ASSERT_EQ(in[size_t(i)], 0.0f) << i;
    EXPECT_NE(in[size_t(start + 1)], 0.0f);
    // 300 Hz over a halving: whole periods, so the same phase at half the size.
    const int quarterPeriod = int(this->rate() / 1200.0f);
    // Reads the burst a quarter period after its start, near the crest, where a small timing error
    // hardly changes the value. 100 ms holds 30 periods of 300 Hz, so the later readings meet the
    // same phase and should be 1/2, 1/4 and 1/8 of the first.
    for (int k = 1; k <= 3; ++k) {
        const double a = in[size_t(start + quarterPeriod)];
        const double later = in[size_t(start + k * halving + quarterPeriod)];
        EXPECT_NEAR(later / a, std::pow(0.5, k), 2e-3) << k << " halvings";
    }
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(g.m_curves[0].values[size_t(i)], in[size_t(i)]) << i;
    EXPECT_EQ(this->engine.getSkipCounter(), 0);
}

// Stage mode runs the stage's own steps and never the module.
TYPED_TEST(MeasurePages, StageModeRunsTheStageNotTheModule)
{
    auto* module = this->template add<test_stereo>();
    const int callsBefore = module->processCalls.load();
    struct Case {
        int tubeType, configuration;
    };
    // Configuration 7 stands for one without a step. Its parameters are loaded as configuration 0,
    // and the member is overwritten on both stages after prepare.
    for (const Case c : {Case{1, 0}, Case{15, 2}, Case{15, 3}, Case{1, 7}}) {
        qvxcTubeParams params{};
        qvxcTube3<float, 0>::loadTubeType(c.tubeType, &params);
        params.configuration = c.configuration == 7 ? 0 : c.configuration;
        // The same seed is set before both prepare calls, so whatever prepare draws from it is
        // equal for the two. The twin can then predict the stage sample for sample.
        qvxSeedTubeTopCut(7);
        qvxcTube3<float, 0> stage;
        stage.prepare(this->rate(), &params);
        qvxSeedTubeTopCut(7);
        qvxcTube3<float, 0> twin;
        twin.prepare(this->rate(), &params);
        // A configuration the pages have no step for: the signal passes.
        if (c.configuration == 7)
            stage.m_configuration = twin.m_configuration = 7;
        qvxcGenfilter<float, 0> highPass(1, 44100.0f);
        auto step = [&](float x) {
            switch (twin.m_configuration) {
            case 0: return twin.processSample(x, 1.0f, 0);
            case 2: return twin.processPushPull(x, -x, 1.0f, 0);
            case 3: return highPass.runSecondOrder(twin.processPushPull(x, -x, 1.0f, 0), 0);
            default: return x;
            }
        };
        // Repeats the run-up before a measurement: the filter is set to 30 Hz at the stage's rate
        // and cleared, then 44100 samples of silence pass. The twin needs the same count of silent
        // steps, or its state would differ from the stage's when the signal starts.
        auto settle = [&] {
            highPass.setupHP(twin.m_sampleRate, 30.0f, 0.5f);
            highPass.clearHistory();
            for (int i = 0; i < 44100; ++i)
                step(0.0f);
        };
        settle();
        for (auto opener : {0, 1}) {
            std::vector<float> in, out;
            if (opener == 0) {
                TweakModuleOscilloscope page(nullptr, wxID_ANY, "Sine wave response");
                page.set(module, &stage);
                // Refresh measures the same stage again.
                pressButton(&page, 10033);
                in = page.m_pGraph->m_curves[1].values;
                out = page.m_pGraph->m_curves[0].values;
                // The stage keeps its state between measurements, and set followed by Refresh has
                // run it twice. The twin replays the first run here and settles again, so that the
                // comparison loop below matches the second run, whose traces were copied.
                for (float x : in)
                    step(x);
                settle();
            } else {
                TweakModuleTransient page(nullptr, wxID_ANY, "Transient response");
                TweakModuleTransient::s_analysisLength = 100.0f;
                page.set(module, &stage);
                in = page.m_pGraph->m_curves[1].values;
                out = page.m_pGraph->m_curves[0].values;
            }
            // The transient page measures once, so one settle brings the twin level with the
            // stage, which still carries the state left by the oscilloscope page.
            if (opener == 1)
                settle();
            ASSERT_FALSE(in.empty());
            int differ = 0;
            float worst = 0;
            for (size_t i = 0; i < in.size(); ++i) {
                const float want = step(in[i]);
                // Written as a negated <= so that a NaN counts as a difference; with a plain > it
                // would pass unnoticed. The worst value does not register a NaN, so differ is the
                // figure that decides.
                differ += !(std::fabs(out[i] - want) <= 1e-6f * (1.0f + std::fabs(want)));
                worst = std::max(worst, std::fabs(out[i] - want));
            }
            EXPECT_EQ(differ, 0) << "type " << c.tubeType << " configuration " << c.configuration << " page "
                                 << opener << " worst " << worst;
            if (c.configuration == 7) {
                EXPECT_EQ(in, out);
            }
        }
    }
    EXPECT_EQ(module->processCalls.load(), callsBefore);
    EXPECT_EQ(this->engine.getSkipCounter(), 0);
}

// NaN and infinities from the module: every page measures, draws and
// returns; the save refuses what cannot be normalised.
TYPED_TEST(MeasurePages, NonFiniteOutputIsDrawnAndSurvived)
{
    auto* shaper = this->template add<test_shaper>();
    for (int shape : {SHAPE_NAN, SHAPE_INF, SHAPE_MIXED}) {
        shaper->setParameterInt(PARAM_FACTOR, shape);
        TweakModuleFrequencyResponse fr(nullptr, wxID_ANY, "Frequency response");
        fr.set(shaper);
        TweakModuleIR ir(nullptr, wxID_ANY, "Save as IR...");
        ir.set(shaper);
        TweakModuleThdAnalysis hd(nullptr, wxID_ANY, "Harmonic Distortion Analysis");
        hd.set(shaper);
        TweakModuleOscilloscope scope(nullptr, wxID_ANY, "Oscilloscope");
        scope.set(shaper);
        TweakModuleTransient transient(nullptr, wxID_ANY, "Transient");
        TweakModuleTransient::s_analysisLength = 100.0f;
        transient.set(shaper);
        // The pages are shown without running modally, and the update and the pump afterwards make
        // them paint the non-finite curves.
        for (wxDialog* page : std::initializer_list<wxDialog*>{&fr, &ir, &hd, &scope, &transient}) {
            page->Show();
            page->Refresh();
            page->Update();
        }
        qvxGuiTest::pump(50);
        // The phase curve alone has to be finite for these shapes; the level is not checked.
        for (float v : fr.m_pGraph->m_curves[1].values)
            ASSERT_TRUE(std::isfinite(v)) << "phase of shape " << shape;
        const std::filesystem::path path = std::filesystem::path(qvxTest::dataFolder()) / "nonfinite.wav";
        std::filesystem::remove(path);
        qvxTest::Messages::record();
        EXPECT_FALSE(ir.saveImpulseResponse(wxString::FromUTF8(path.string())));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(qvxTest::Messages::texts().size(), 1u);
        EXPECT_EQ(this->engine.getSkipCounter(), 0);
    }
}

TYPED_TEST(MeasurePages, TheBoardRunsEachMeasurementKind)
{
    auto* fir = this->template add<test_fir>();
    // Installs the runners that qvxOpenTweakPage needs for these kinds, so it has to come before
    // the loop.
    qvxInstallMeasurePages();
    struct Kind {
        int32_t kind;
        const char* className;
    };
    // Must be alive while the pages open: it ends each dialog with code 0, and without it the
    // modal call would wait for a user.
    PageCloser closer;
    for (const Kind k : {Kind{QVX_TWEAK_FREQUENCY_RESPONSE, "TweakModuleFrequencyResponse"},
                         Kind{QVX_TWEAK_THD_ANALYSIS, "TweakModuleThdAnalysis"},
                         Kind{QVX_TWEAK_OSCILLOSCOPE, "TweakModuleOscilloscope"},
                         Kind{QVX_TWEAK_IMPULSE_RESPONSE, "TweakModuleIR"},
                         Kind{QVX_TWEAK_TRANSIENT, "TweakModuleTransient"}}) {
        qvxTweakEntry entry;
        entry.kind = k.kind;
        const size_t before = closer.classes.size();
        EXPECT_TRUE(qvxOpenTweakPage(nullptr, fir, entry, qvxTweakCaption(entry)));
        // Stops the test unless exactly one dialog ran, since back() below would otherwise read an
        // older entry or an empty list.
        ASSERT_EQ(closer.classes.size(), before + 1);
        EXPECT_EQ(closer.classes.back(), k.className);
        EXPECT_EQ(closer.titles.back(), std::string(qvxTweakCaption(entry).utf8_str()));
    }
    EXPECT_EQ(this->engine.getSkipCounter(), 0);
    EXPECT_TRUE(fir->isPrepared());
}

// Pictures of every page for the README's sheet.
TEST(MeasureScreenshots, EveryPage)
{
    // The build's skin pictures in the data folder, for the sliders and markers.
    qvxTest::skinnedDataFolder(QVX_TEST_INSTALL_DIR);
    TestEngine<float, 0> engine;
    auto* fir = new test_fir<float, 0>(&engine);
    fir->resetProcessChannels();
    engine.append(fir);
    fir->prepare();
    auto* shaper = new test_shaper<float, 0>(&engine);
    shaper->resetProcessChannels();
    engine.append(shaper);
    shaper->prepare();
    shaper->setParameterInt(PARAM_FACTOR, SHAPE_TANH);
    std::filesystem::create_directories(QVX_TWEAK_SHOTS);
    // Takes the picture from inside the page's modal run, after repainting and pumping events so
    // that the window is fully drawn. EndModal comes last, because it is what lets runModal return
    // and the next page follow.
    auto shoot = [](wxDialog& page, const std::string& name) {
        runModal(page, {once([&] {
            page.Raise();
            page.Refresh();
            page.Update();
            qvxGuiTest::pump(150);
            const wxSize size = page.GetSize();
            wxImage image = qvxRackTest::screenShot(&page, size.x, size.y).toImage();
            image.ClearAlpha();
            const std::string path = std::string(QVX_TWEAK_SHOTS) + "/page_" + name + ".png";
            EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) << path;
            page.EndModal(0);
        })});
    };
    // This plain TEST has no fixture to reset the statics, so the values the pictures depend on
    // are set here, whatever earlier tests left.
    TweakModuleThdAnalysis::s_frequency = 150.0f;
    TweakModuleOscilloscope::s_levelDb = 0.0f;
    TweakModuleTransient::s_analysisLength = 100.0f;
    // Halving every 10 ms lets the burst die away well inside the 100 ms that are drawn.
    TweakModuleTransient::s_transientLength = 10.0f;
    TweakModuleFrequencyResponse fr(nullptr, wxID_ANY, "Frequency response");
    fr.set(fir);
    shoot(fr, "frequency_response");
    TweakModuleIR ir(nullptr, wxID_ANY, "Save as IR...");
    ir.set(fir);
    shoot(ir, "impulse_response");
    TweakModuleThdAnalysis hd(nullptr, wxID_ANY, "Harmonic Distortion Analysis");
    hd.set(shaper);
    shoot(hd, "harmonic_distortion");
    TweakModuleOscilloscope scope(nullptr, wxID_ANY, "Oscilloscope");
    scope.set(shaper);
    shoot(scope, "oscilloscope");
    TweakModuleTransient transient(nullptr, wxID_ANY, "Transient");
    transient.set(shaper);
    shoot(transient, "transient");
    qvxcTubeParams params{};
    qvxcTube3<float, 0>::loadTubeType(1, &params);
    qvxcTube3<float, 0> stage;
    stage.prepare(44100.0f, &params);
    TweakModuleOscilloscope stageScope(nullptr, wxID_ANY, "Sine wave response");
    // Raised only after the shaper's oscilloscope picture was measured, so that one stays at 0 dB.
    // 24 dB is a factor of exp(24 / 8.656), about 16, for the stage's input.
    TweakModuleOscilloscope::s_levelDb = 24.0f;
    stageScope.set(fir, &stage);
    shoot(stageScope, "stage_sine_response");
    TweakModuleTransient stageTransient(nullptr, wxID_ANY, "Transient response");
    stageTransient.set(fir, &stage);
    shoot(stageTransient, "stage_transient_response");
}

}  // namespace
