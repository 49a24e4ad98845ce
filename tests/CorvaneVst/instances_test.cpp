// Two effects made by one loaded library play as if each were alone: with
// the shipped impulses, reverbs and speakers, effect A's render as fast as
// the test can run is compared sample for sample with its render in a
// library of its own, while effect B beside it loads programs, takes
// parameters and chunks, runs at another rate or is suspended, from the
// test's thread between A's blocks or from a thread of its own. Where B's
// own render depends on its calls alone, B is held to its render alone too.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/CorvaneVst/engineStore.h"
#include "tests/CorvaneVst/vstHarness.h"

using namespace vstTest;

namespace {

constexpr int32_t BLOCK = 256;
constexpr size_t LENGTH = 2 * 48000;

// The shipped folders a rack reads files from, beside the copy's banks.
void addShippedData(const PluginCopy& copy)
{
    for (const char* folder : {"impulses", "reverbs", "speakers"})
        std::filesystem::copy(std::string(QVX_TEST_INSTALL_DIR "/") + folder, copy.data() + "/" + folder,
                              std::filesystem::copy_options::recursive);
}

std::vector<uint8_t> rackChunk(const PluginCopy& copy, const std::vector<const char*>& kinds, float outputDb)
{
    std::vector<uint8_t> bytes;
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        for (const char* kind : kinds) {
            const int32_t k = engine.findModuleCore(kind);
            ASSERT_GE(k, 0) << kind;
            engine.insertModuleLast(k);
        }
        ASSERT_EQ(engine.getModuleCount(), int32_t(kinds.size()));
        engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, outputDb);
        uint8_t* data = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(engine.getPreset(&data, &length));
        bytes.assign(data, data + length);
        delete[] data;
    });
    return bytes;
}

// A's rack: a stomp, an amp with its spring, a cabinet's impulse, an echo
// and a room; B's: other kinds, so that B's preparations are not A's.
const std::vector<const char*> RACK_A = {"ped_screamer", "amp_tolvikRostan", "convolver", "delay", "reverb_3", "chorus"};
const std::vector<const char*> RACK_B = {"treblebooster", "pre_01", "power_01", "speaker_01", "flanger",
                                         "compressor2", "wah"};

void setChunk(const Effect& effect, std::vector<uint8_t> bytes)
{
    effect.dispatch(effSetChunk, 1, intptr_t(bytes.size()), bytes.data());
}

// A plucked string's first seconds: partials that decay, loud enough to
// drive the amp.
std::vector<float> pluck()
{
    std::vector<float> s(LENGTH);
    for (size_t i = 0; i < LENGTH; ++i) {
        const double t = double(i % 48000) / 48000.0;
        double v = 0;
        for (int k = 1; k <= 6; ++k)
            v += std::sin(2.0 * M_PI * 110.0 * k * t) * std::exp(-3.0 * k * t) / k;
        s[i] = float(0.3 * v);
    }
    return s;
}

struct Stored {
    std::vector<uint8_t> rackA, rackB, rackB2;
};

Stored storePrograms(const PluginCopy& copy)
{
    Stored s;
    s.rackA = rackChunk(copy, RACK_A, -3.0f);
    s.rackB = rackChunk(copy, RACK_B, 0.0f);
    s.rackB2 = rackChunk(copy, {"amp_tolvikHexan", "convolver", "reverb_2"}, -6.0f);
    // Programs 1 and 2 of the copy's bank, for B to change to.
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        engine.setPreset(s.rackB2.data(), int32_t(s.rackB2.size()), false);
        ASSERT_EQ(engine.saveProgram("Test bank", 0, "Other", 1), 1);
        engine.setPreset(s.rackB.data(), int32_t(s.rackB.size()), false);
        ASSERT_EQ(engine.saveProgram("Test bank", 0, "Again", 2), 2);
    });
    return s;
}

std::vector<float> renderAlone(const std::vector<uint8_t>& rack, const std::vector<float>& in)
{
    PluginCopy copy;
    addShippedData(copy);
    qvxVst2Loader loader(copy.library());
    Effect a(loader);
    a.start(48000.0f, BLOCK);
    setChunk(a, rack);
    return a.run(in, BLOCK);
}

// What B does while A plays: called before B's block k (of 256 frames at
// B's own rate) on the thread that runs B.
struct Neighbour {
    const char* what;
    float rate;
    int32_t block;
    bool ownThread;
    // Whether B's own render is a function of its calls alone: a program
    // change within a second of a chunk waits for the wall clock.
    bool bRepeatable;
    std::function<void(const Effect& b, const Stored& s, size_t k)> act;
};

// B's block k after its action, kept in played.
void playB(const Effect& b, const Neighbour& n, const Stored& s, size_t k, std::vector<float>& played)
{
    n.act(b, s, k);
    const std::vector<float> in = sine(220.0, -12.0, double(n.rate), size_t(n.block));
    const std::vector<float> out = b.run(in, n.block);
    played.insert(played.end(), out.begin(), out.end());
}

void startB(const Effect& b, const Neighbour& n, const Stored& s)
{
    b.start(n.rate, n.block);
    setChunk(b, s.rackB);
}

std::vector<float> renderBAlone(const Neighbour& n, const Stored& s, size_t blocks)
{
    PluginCopy copy;
    addShippedData(copy);
    qvxVst2Loader loader(copy.library());
    Effect b(loader);
    startB(b, n, s);
    std::vector<float> played;
    for (size_t k = 0; k < blocks; ++k)
        playB(b, n, s, k, played);
    return played;
}

size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return i;
    return a.size();
}

}  // namespace

TEST(CorvaneVstInstances, EachPlaysAsIfAlone)
{
    // Half a second of silence first: there the output is the engine's
    // anti-denormal noise through the rack, which must be the effect's own.
    std::vector<float> in = pluck();
    std::fill(in.begin(), in.begin() + 24000, 0.0f);
    PluginCopy copy;
    addShippedData(copy);
    const Stored stored = storePrograms(copy);
    const std::vector<float> alone = renderAlone(stored.rackA, in);
    ASSERT_GT(rms(alone, 24000), 1e-3) << "A's rack is silent: the comparison would show nothing";

    const std::vector<Neighbour> neighbours = {
        {"B changes program", 48000.0f, BLOCK, false, false,
         [](const Effect& b, const Stored&, size_t k) {
             if (k % 40 == 5)
                 b.dispatch(effSetProgram, 0, k % 80 == 5 ? 1 : 2);
         }},
        {"B has parameters set", 48000.0f, BLOCK, false, true,
         [](const Effect& b, const Stored&, size_t k) {
             for (int32_t index = 0; index < 33; ++index)
                 b.get()->setParameter(b.get(), index, float((k * 7 + size_t(index) * 3) % 10) / 10.0f);
         }},
        {"B takes chunks", 48000.0f, BLOCK, false, true,
         [](const Effect& b, const Stored& s, size_t k) {
             if (k % 60 == 3)
                 setChunk(b, k % 120 == 3 ? s.rackB2 : s.rackB);
         }},
        {"B runs at 44.1 kHz in blocks of 64", 44100.0f, 64, false, true, [](const Effect&, const Stored&, size_t) {}},
        {"B is suspended and resumed at 96 kHz", 48000.0f, BLOCK, false, true,
         [](const Effect& b, const Stored&, size_t k) {
             if (k == 30) {
                 b.dispatch(effMainsChanged, 0, 0);
                 b.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
                 b.dispatch(effMainsChanged, 0, 1);
             }
         }},
        {"B on a thread of its own changes program and parameters", 48000.0f, BLOCK, true, false,
         [](const Effect& b, const Stored&, size_t k) {
             if (k % 40 == 5)
                 b.dispatch(effSetProgram, 0, k % 80 == 5 ? 1 : 2);
             b.get()->setParameter(b.get(), 18, float(k % 10) / 10.0f);
         }},
    };
    for (const Neighbour& n : neighbours) {
        SCOPED_TRACE(n.what);
        qvxVst2Loader loader(copy.library());
        Effect a(loader), b(loader);
        ASSERT_NE(a.get(), nullptr);
        ASSERT_NE(b.get(), nullptr);
        // B first: whatever it leaves behind in the library, A finds.
        startB(b, n, stored);
        a.start(48000.0f, BLOCK);
        setChunk(a, stored.rackA);

        std::vector<float> bPlayed;
        auto bBlock = [&](size_t k) { playB(b, n, stored, k, bPlayed); };
        std::vector<float> out(LENGTH);
        std::vector<float> l(in), r(in), outR(LENGTH);
        auto aBlock = [&](size_t at) {
            const int32_t frames = int32_t(std::min(LENGTH - at, size_t(BLOCK)));
            float* ins[2] = {l.data() + at, r.data() + at};
            float* outs[2] = {out.data() + at, outR.data() + at};
            a.get()->processReplacing(a.get(), ins, outs, frames);
        };
        if (n.ownThread) {
            std::atomic<bool> done{false};
            std::thread other([&] {
                for (size_t k = 0; !done.load(); ++k)
                    bBlock(k);
            });
            for (size_t at = 0; at < LENGTH; at += BLOCK)
                aBlock(at);
            done.store(true);
            other.join();
        } else {
            for (size_t at = 0, k = 0; at < LENGTH; at += BLOCK, ++k) {
                bBlock(k);
                aBlock(at);
            }
        }
        const size_t at = firstDifference(out, alone);
        EXPECT_EQ(at, LENGTH) << "A departs from its render alone at sample " << at << ": " << out[at] << " against "
                              << alone[at];
        if (n.bRepeatable) {
            const std::vector<float> bAlone = renderBAlone(n, stored, bPlayed.size() / size_t(n.block));
            const size_t bAt = firstDifference(bPlayed, bAlone);
            EXPECT_EQ(bAt, bPlayed.size()) << "B departs from its render alone at sample " << bAt;
        }
        b.close();
        a.close();
    }
}
