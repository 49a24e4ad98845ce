// When the engine lets a quiet chain idle, through the engine's own blocks:
// a short note, then silence, until the chain stops running. Up to then the
// output's meter, as the engine keeps it (a tenth of each block's peak and
// nine tenths of the meter before), is taken again from what came out: a
// chain idles only once it is below -80 dBFS, however little its kinds
// report as their tails. An amp reports none and rings on at the output,
// which alone must keep its chain running. A delay's echoes come
// back after quiet gaps longer than the meter's memory, so its chain must
// also run on for the tail it reports, even behind a module that has none:
// at the idle its modules are run on from where they stood, on silence, and
// whatever they would still have played above -80 dBFS is sound the idle
// cut off. Both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

using namespace cvxTest;

namespace {

constexpr double RATE = 44100.0;
constexpr double PI = 3.14159265358979323846;
constexpr int32_t BLOCK = 64;   // host frames; short, so the output meter forgets quickly
// The engine's silence: -80 dB in its own convention.
const double SILENCE = std::exp(-80.0 / 8.656);

// A product engine whose output gain a test can read.
template <typename T, int Q>
class IdleEngine : public ProductEngine<T, Q> {
public:
    double outputGain() const { return double(this->m_outputGain); }
};

struct Rack {
    const char* what;
    std::vector<const char*> kinds;
    double soundsAtLeast;   // seconds after the note the engine's output must still carry sound
    bool heldByTails;       // its kinds report tails that hold all the sound still to come
};

// A 40 ms note of 220 Hz with a few harmonics at -6 dBFS.
float note(int64_t i)
{
    if (i >= int64_t(0.04 * RATE))
        return 0.0f;
    const double t = double(i) / RATE;
    double x = 0.0;
    for (int h = 1; h <= 4; ++h)
        x += std::sin(2 * PI * 220.0 * h * t) / h;
    return float(0.5 * x / 2.1);
}

template <typename P>
class ChainIdleTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    using Module = qvxcModuleCore<T, Q>;

    void SetUp() override
    {
        // The shipped impulses, for the spring.
        std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/reverbs", data.dir.file("reverbs"),
                              std::filesystem::copy_options::recursive);
        qvxEngineTest::MessageLog::record();
    }

    // The rack's kinds in a fresh engine, the spring raised where there is one.
    void build(IdleEngine<T, Q>& e, const Rack& rack)
    {
        e.postCtor(-1, -1);
        e.loadDefaultPreset();
        e.setExternalSampleRate(float(RATE));
        while (e.getModuleCount() > 0)
            e.deleteModule(e.getChain().back());
        for (const char* kind : rack.kinds) {
            const int32_t index = e.findModuleCore(kind);
            ASSERT_GE(index, 0) << kind;
            e.insertModuleLast(index);
            if (std::string(kind) == "pre_tolvikRostan")
                e.getChain().back()->setParameterFloat(pre_tolvikRostanIds::kReverbAmount, 60.0f);
        }
        ASSERT_EQ(e.getModuleCount(), int32_t(rack.kinds.size()));
    }

    // What the chain's modules play from where they stand, run on silence
    // at the chain's rate for the given internal samples: the loudest sample.
    static double playsOn(IdleEngine<T, Q>& e, int64_t samples)
    {
        const int32_t n = int32_t(double(BLOCK) * e.getInternalSampleRate() / RATE);
        qvxcSampleBuffer<T> buffers[2];
        buffers[0].allocate(n);
        buffers[1].allocate(n);
        double loudest = 0.0;
        for (int64_t at = 0; at < samples; at += n) {
            std::fill_n(buffers[0].data(), n, T(0));
            std::fill_n(buffers[1].data(), n, T(0));
            for (Xi_miscCoreAccess* entry : e.getChain()) {
                auto* module = static_cast<Module*>(entry);
                module->process(buffers, n, std::clamp(module->getProcessChannels(), int32_t(1), int32_t(2)));
            }
            for (int c = 0; c < 2; ++c)
                for (int32_t i = 0; i < n; ++i)
                    loudest = std::max(loudest, std::fabs(double(buffers[c].data()[i])));
        }
        return loudest;
    }

    DataFolder data;
};
using Types = ::testing::Types<ProductType<float, 0>, ProductType<double, 1>>;
TYPED_TEST_SUITE(ChainIdleTest, Types);

}  // namespace

TYPED_TEST(ChainIdleTest, AQuietChainIdlesOnlyOnceNothingMoreWouldSound)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    const Rack racks[] = {
        // The delay's echoes 300 ms apart, with quiet between them; eq8
        // reports no tail of its own.
        {"a delay's echoes before an equaliser", {"delay", "eq8"}, 0.6, true},
        // The spring's reverberation: the meter is what is checked.
        {"a spring reverb behind an equaliser", {"eq8", "pre_tolvikRostan"}, 0.3, false},
        // The amp reports no tail, yet its stages ring on after the note: the
        // output meter alone keeps the chain running (without it the idle
        // cut the amp at -41.5 dBFS as its input ended).
        {"an amp that rings past its input", {"amp_tolvikHexanplus"}, 0.045, false},
    };
    for (const Rack& rack : racks) {
        SCOPED_TRACE(rack.what);
        IdleEngine<T, Q> e;
        this->build(e, rack);
        if (this->HasFatalFailure())
            return;
        std::vector<float> left(BLOCK), right(BLOCK);
        float* io[2] = {left.data(), right.data()};
        // Silence until the start ramps are done and the chain has idled.
        for (int i = 0; i < int(2 * RATE) / BLOCK && (i == 0 || e.getOutputRamp() < 1 || e.didLastBlockRunChain());
             ++i) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            e.processHostBlock(io, io, BLOCK);
        }
        ASSERT_EQ(e.getOutputRamp(), 1);

        // The note and the silence after it, until the chain idles.
        int64_t at = 0;
        int64_t lastSound = -1;   // host samples after the note's start
        double meter = 0.0;       // the output's meter, from the output
        double meterAtIdle = 0.0;
        bool idled = false;
        const int64_t limit = int64_t(60 * RATE);
        for (; at < limit && !idled; at += BLOCK) {
            for (int32_t i = 0; i < BLOCK; ++i)
                left[size_t(i)] = right[size_t(i)] = note(at + i);
            e.processHostBlock(io, io, BLOCK);
            idled = at > int64_t(0.04 * RATE) && !e.didLastBlockRunChain();
            if (idled)
                meterAtIdle = meter;
            double peak = 0.0;
            for (int32_t i = 0; i < BLOCK; ++i) {
                peak = std::max({peak, double(std::fabs(left[size_t(i)])), double(std::fabs(right[size_t(i)]))});
                if (std::fabs(left[size_t(i)]) >= SILENCE || std::fabs(right[size_t(i)]) >= SILENCE)
                    lastSound = at + i;
            }
            meter = 0.1 * peak + 0.9 * meter;
        }
        ASSERT_TRUE(idled) << "the chain never idled in a minute of silence";
        EXPECT_GT(double(lastSound) / RATE, rack.soundsAtLeast) << "too little sound to tell a cut";
        EXPECT_LT(meterAtIdle, SILENCE) << "idled " << double(at) / RATE << " s after the note with the output at "
                                        << 20 * std::log10(std::max(meterAtIdle, 1e-30)) << " dBFS";
        if (!rack.heldByTails)
            continue;

        // What the idle left unplayed: the tail each module reports and three
        // seconds beyond it.
        int64_t tails = 0;
        for (Xi_miscCoreAccess* entry : e.getChain())
            tails += std::max<int64_t>(static_cast<typename TestFixture::Module*>(entry)->getTailSamples(), 0);
        const double cut = TestFixture::playsOn(e, tails + int64_t(3 * e.getInternalSampleRate())) * e.outputGain();
        EXPECT_LT(cut, SILENCE) << "idled " << double(at) / RATE << " s after the note, "
                                << 20 * std::log10(std::max(cut, 1e-30)) << " dBFS still to come";
    }
}
