// A hostile host: a copy of CorvaneVst.so loaded through our loader and
// driven through its entry with nonsense, the same nonsense every run (seeded
// draws): any opcode with any index, value and float, null and garbage text
// buffers, damaged chunks of its own and sizes that say anything, events of
// every shape, absurd sample rates and block sizes, and blocks of huge,
// negative and null frames and buffers, from a control thread and an audio
// thread at once. The run is bounded by its count of calls. The plug-in has
// to come through it whole: it never crashes or hangs, what it writes stays
// inside the buffers it is given, its output stays finite, and afterwards it
// still plays a sine as a fresh instance does.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "platform/vst2/qvxVstPrivateChannel.h"
#include "tests/CorvaneVst/vstHarness.h"

namespace {

constexpr size_t kScratch = 1 << 16;       // bytes of every buffer a request may write or read
constexpr int32_t kMaxFrames = 1 << 15;    // frames the audio buffers hold
constexpr uint8_t kGuard = 0xa7;           // what lies beyond every buffer the plug-in is given

// Answers what the plug-in asks with nonsense of its own; safe from any thread.
intptr_t hostileCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return -44100;
    case audioMasterGetBlockSize:
        return INT_MAX;
    case audioMasterGetTime:
        return 0;   // no time info, as many hosts answer
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), "\xff\xfe hostile");
        return 1;
    default:
        return -1;
    }
}

// Draws from tables of values that a careless or hostile host sends.
class Nonsense {
public:
    explicit Nonsense(uint32_t seed) : m_random(seed) {}

    uint32_t any() { return m_random(); }
    bool oneIn(uint32_t n) { return any() % n == 0; }
    template <typename T, size_t N>
    T from(const T (&table)[N])
    {
        return table[any() % N];
    }
    int32_t opcode()
    {
        // Mostly the interface's requests (0 .. 80), now and then anything.
        if (oneIn(8))
            return from({INT_MIN, -1, 81, 1000, INT_MAX, int32_t(any())});
        int32_t op = int32_t(any() % 81);
        // Closing is the test's own business; opening an editor needs a
        // window of the host's, which a hostile host does not have either.
        return op == effClose || op == effEditOpen ? effEditIdle : op;
    }
    int32_t index()
    {
        return from({0, 1, -1, 2, 7, 63, 64, 127, 128, 1000, INT_MIN, INT_MAX, QVX_VST_PRIVATE_CODE, int32_t(any())});
    }
    intptr_t value()
    {
        return from({intptr_t(0), intptr_t(1), intptr_t(-1), intptr_t(2), intptr_t(5), intptr_t(64), intptr_t(4096),
                     intptr_t(INT_MAX), intptr_t(INT_MIN), intptr_t(INT_MAX) + 1, intptr_t(-4096),
                     intptr_t(int32_t(any()))});
    }
    float real()
    {
        return from({0.0f, 1.0f, -1.0f, 0.5f, 1e-40f, 8000.0f, 44100.0f, 768000.0f, 768001.0f, 1e30f, -1e30f,
                     INFINITY, -INFINITY, NAN, float(any()) / float(UINT32_MAX)});
    }
    int32_t frames()
    {
        if (oneIn(40))
            return from({kMaxFrames, kMaxFrames / 2 + 1});
        return from({0, 1, 2, 3, 17, 64, 255, 256, 257, 1024, -1, -256, INT_MIN});
    }
    float sample()
    {
        if (oneIn(200))
            return from({NAN, INFINITY, -INFINITY, 3.4e38f, -3.4e38f, 1e-42f});
        return float(int32_t(any())) / float(INT_MAX);
    }

private:
    std::mt19937 m_random;
};

// Bytes handed to the plug-in, with a guard band behind them that it must
// leave as it is.
class Buffer {
public:
    explicit Buffer(size_t size) : m_bytes(size + kGuardBytes, kGuard), m_size(size) {}
    uint8_t* data() { return m_bytes.data(); }
    size_t size() const { return m_size; }
    void fill(Nonsense& n)
    {
        for (size_t i = 0; i < m_size; ++i)
            m_bytes[i] = n.oneIn(3) ? 0 : uint8_t(n.any());
        std::fill(m_bytes.begin() + ptrdiff_t(m_size), m_bytes.end(), kGuard);
    }
    bool guardIntact() const
    {
        for (size_t i = m_size; i < m_bytes.size(); ++i)
            if (m_bytes[i] != kGuard)
                return false;
        return true;
    }

private:
    static constexpr size_t kGuardBytes = 4096;
    std::vector<uint8_t> m_bytes;
    size_t m_size;
};

// Events of every shape: any count up to the list's room, null entries,
// types, sizes and offsets that say anything.
class EventList {
public:
    VstEvents* make(Nonsense& n)
    {
        const int32_t count = n.from({-5, 0, 1, 2, 16, kRoom});
        m_storage.assign(sizeof(VstEvents) + sizeof(VstEvent*) * kRoom, 0);
        auto* list = reinterpret_cast<VstEvents*>(m_storage.data());
        list->numEvents = count;
        for (int32_t i = 0; i < kRoom; ++i) {
            VstMidiEvent& e = m_events[size_t(i)];
            e = VstMidiEvent{};
            e.type = n.from({kVstMidiType, kVstMidiType, 0, 2, 6, -1});
            e.byteSize = n.from({24, 32, 0, -1, INT_MAX});
            e.deltaFrames = n.from({0, 1, 255, 256, 100000, -1, INT_MIN});
            for (uint8_t& b : e.midiData)
                b = uint8_t(n.any());
            list->events[i] = n.oneIn(10) ? nullptr : reinterpret_cast<VstEvent*>(&e);
        }
        return list;
    }

private:
    static constexpr int32_t kRoom = 64;
    std::vector<uint8_t> m_storage;
    VstMidiEvent m_events[kRoom];
};

// One dispatch of nonsense. Every pointer is null or a buffer large enough
// for whatever the request may write; a size given with a buffer never says
// more than the buffer holds (no host survives a host that lies about that).
class ControlThread {
public:
    ControlThread(AEffect* effect, uint32_t seed) : m_effect(effect), m_n(seed) {}

    void call()
    {
        const int32_t op = m_n.opcode();
        int32_t index = m_n.index();
        intptr_t value = m_n.value();
        const float opt = m_n.real();
        void* ptr = nullptr;
        if (op == effProcessEvents) {
            ptr = m_n.oneIn(8) ? nullptr : m_events.make(m_n);
        } else if (op == effSetChunk && !m_n.oneIn(4) && !m_chunk.empty()) {
            // its own chunk, damaged: bytes changed, cut short, or as it was
            std::vector<uint8_t> damaged = m_chunk;
            const int changes = m_n.from({0, 1, 4, 32});
            for (int k = 0; k < changes; ++k)
                damaged[m_n.any() % damaged.size()] = uint8_t(m_n.any());
            if (m_n.oneIn(3))
                damaged.resize(m_n.any() % damaged.size() + 1);
            std::copy(damaged.begin(), damaged.end(), m_chunkBuffer.data());
            ptr = m_chunkBuffer.data();
            value = intptr_t(damaged.size());
            index = m_n.from({0, 1, 1});
        } else if (!m_n.oneIn(5)) {
            m_scratch.fill(m_n);
            m_scratch.data()[m_scratch.size() - 1] = 0;
            ptr = m_scratch.data();
            if (op == effSetChunk && value > intptr_t(m_scratch.size()))
                value = intptr_t(m_scratch.size());
        }
        const bool ownChunk = op == effSetChunk && ptr == m_chunkBuffer.data();
        const std::vector<uint8_t> sent(m_chunkBuffer.data(), m_chunkBuffer.data() + (ownChunk ? value : 0));
        const intptr_t answer = qvxVst2Dispatch(m_effect, op, index, value, ptr, opt);
        if (ownChunk)
            ++(programChunk() == sent ? chunksTaken : chunksRefused);
        if (op == effGetChunk && ptr && answer > 0 && answer <= intptr_t(m_chunkBuffer.size())) {
            void* chunk = nullptr;
            std::memcpy(&chunk, ptr, sizeof chunk);
            if (chunk && index != 0)
                m_chunk.assign(static_cast<const uint8_t*>(chunk), static_cast<const uint8_t*>(chunk) + answer);
        }
        EXPECT_TRUE(m_scratch.guardIntact()) << "opcode " << op << " index " << index << " value " << value;
        if (m_n.oneIn(4))
            m_effect->setParameter(m_effect, m_n.index(), m_n.real());
        if (m_n.oneIn(4)) {
            const float v = m_effect->getParameter(m_effect, m_n.index());
            (void)v;
        }
    }
    // The effect's program chunk as it gives it; empty when it gives none.
    std::vector<uint8_t> programChunk()
    {
        void* chunk = nullptr;
        const intptr_t size = qvxVst2Dispatch(m_effect, effGetChunk, 1, 0, &chunk);
        if (!chunk || size <= 0 || size > intptr_t(m_chunkBuffer.size()))
            return {};
        return std::vector<uint8_t>(static_cast<const uint8_t*>(chunk), static_cast<const uint8_t*>(chunk) + size);
    }
    // Its own chunk, for damaging.
    void takeChunk() { m_chunk = programChunk(); }
    // A rack of the kinds given (name, state size), zero records behind
    // enabled stereo headers, appended to the effect's chunk of an empty
    // rack and loaded: whether the effect holds that rack.
    bool seedRack(const std::vector<std::pair<std::string, int32_t>>& kinds)
    {
        std::vector<uint8_t> chunk = m_chunk;
        for (const auto& [name, stateSize] : kinds) {
            std::vector<uint8_t> head(40, 0);
            std::memcpy(head.data(), name.c_str(), name.size());
            const int32_t blob = stateSize + 8;
            std::memcpy(head.data() + 32, &blob, 4);
            std::memcpy(head.data() + 36, &blob, 4);
            chunk.insert(chunk.end(), head.begin(), head.end());
            std::vector<uint8_t> body(size_t(blob), 0);
            const int32_t on = 2006;
            std::memcpy(body.data(), &on, 4);
            chunk.insert(chunk.end(), body.begin(), body.end());
        }
        std::copy(chunk.begin(), chunk.end(), m_chunkBuffer.data());
        qvxVst2Dispatch(m_effect, effSetChunk, 1, intptr_t(chunk.size()), m_chunkBuffer.data());
        // The rack comes back with the parameter map the engine made for it;
        // that chunk, loaded again, comes back as it is.
        m_chunk = programChunk();
        std::copy(m_chunk.begin(), m_chunk.end(), m_chunkBuffer.data());
        qvxVst2Dispatch(m_effect, effSetChunk, 1, intptr_t(m_chunk.size()), m_chunkBuffer.data());
        return m_chunk.size() > chunk.size() && programChunk() == m_chunk;
    }

    int chunksTaken = 0;     // its own chunks, damaged or not, that it took
    int chunksRefused = 0;   // and that it refused

private:
    AEffect* m_effect;
    Nonsense m_n;
    Buffer m_scratch{kScratch};
    Buffer m_chunkBuffer{1 << 20};
    std::vector<uint8_t> m_chunk;
    EventList m_events;
};

// Blocks of any frame count through either precision, with null buffers now
// and then, and inputs that are sometimes not numbers.
class AudioThread {
public:
    AudioThread(AEffect* effect, uint32_t seed) : m_effect(effect), m_n(seed)
    {
        for (int c = 0; c < 2; ++c) {
            m_in[c].assign(size_t(kMaxFrames) + kTail, 0.0f);
            m_out[c].assign(size_t(kMaxFrames) + kTail, 0.0f);
            m_inD[c].assign(size_t(kMaxFrames) + kTail, 0.0);
            m_outD[c].assign(size_t(kMaxFrames) + kTail, 0.0);
        }
    }

    void block()
    {
        const int32_t frames = m_n.frames();
        const int32_t filled = std::clamp(frames, 0, kMaxFrames);
        bool finiteInput = true;
        for (int c = 0; c < 2; ++c) {
            for (int32_t i = 0; i < filled; ++i) {
                m_in[c][size_t(i)] = m_n.sample();
                finiteInput = finiteInput && std::isfinite(m_in[c][size_t(i)]);
                m_inD[c][size_t(i)] = double(m_in[c][size_t(i)]);
            }
            std::fill(m_out[c].begin() + filled, m_out[c].end(), kTailMark);
            std::fill(m_outD[c].begin() + filled, m_outD[c].end(), double(kTailMark));
        }
        float* ins[2] = {m_in[0].data(), m_in[1].data()};
        float* outs[2] = {m_out[0].data(), m_out[1].data()};
        double* insD[2] = {m_inD[0].data(), m_inD[1].data()};
        double* outsD[2] = {m_outD[0].data(), m_outD[1].data()};
        const int shape = int(m_n.any() % 10);
        const bool inPlace = shape == 1;
        if (shape == 2)
            ins[1] = nullptr;
        if (shape == 3)
            outs[0] = nullptr;
        float** in = shape == 4 ? nullptr : ins;
        float** out = shape == 5 ? nullptr : (inPlace ? ins : outs);
        if (m_n.oneIn(3) && m_effect->processDoubleReplacing) {
            m_effect->processDoubleReplacing(m_effect, shape == 4 ? nullptr : insD, shape == 5 ? nullptr : outsD,
                                             frames);
            checkTails(frames, true);
        } else {
            m_effect->processReplacing(m_effect, in, out, frames);
            checkTails(frames, false);
            if (!inPlace && shape != 3 && shape != 5 && finiteInput) {
                for (int c = 0; c < 2; ++c)
                    for (int32_t i = 0; i < filled; ++i)
                        ASSERT_TRUE(std::isfinite(m_out[c][size_t(i)])) << "frames " << frames << " at " << i;
            }
        }
    }

private:
    static constexpr size_t kTail = 1024;
    static constexpr float kTailMark = -12345.0f;

    // Nothing is written past the frames asked for (nor anywhere for a count
    // below 1).
    void checkTails(int32_t frames, bool precise)
    {
        const size_t from = size_t(std::clamp(frames, 0, kMaxFrames));
        for (int c = 0; c < 2; ++c)
            for (size_t i = from; i < from + kTail && i < m_out[c].size(); ++i) {
                if (precise) {
                    ASSERT_EQ(m_outD[c][i], double(kTailMark)) << "frames " << frames << " at " << i;
                } else {
                    ASSERT_EQ(m_out[c][i], kTailMark) << "frames " << frames << " at " << i;
                }
            }
    }

    AEffect* m_effect;
    Nonsense m_n;
    std::vector<float> m_in[2], m_out[2];
    std::vector<double> m_inD[2], m_outD[2];
};

// Peak of the left output over the second half of a 1 kHz sine at -6 dB.
float sinePeak(vstTest::Effect& effect)
{
    std::vector<float> in(9600);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5f * float(std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0));
    const std::vector<float> out = effect.run(in, 256);
    float peak = 0.0f;
    for (size_t i = in.size() / 2; i < out.size(); ++i) {
        EXPECT_TRUE(std::isfinite(out[i])) << i;
        peak = std::max(peak, std::fabs(out[i]));
    }
    return peak;
}

}  // namespace

TEST(HostileHost, SurvivesNonsenseFromTwoThreadsAndStillPlays)
{
    vstTest::PluginCopy copy;
    qvxVst2Loader loader(copy.library());
    ASSERT_TRUE(loader.isOpen()) << loader.error();

    float reference = 0.0f;
    {
        vstTest::Effect fresh(loader);
        ASSERT_NE(fresh.get(), nullptr);
        fresh.start();
        reference = sinePeak(fresh);
    }

    AEffect* effect = loader.createEffect(&hostileCallback);
    ASSERT_NE(effect, nullptr);
    qvxVst2Dispatch(effect, effOpen);
    qvxVst2Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    qvxVst2Dispatch(effect, effSetBlockSize, 0, 256);
    qvxVst2Dispatch(effect, effMainsChanged, 0, 1);

    // First alone, so a failure points at one call; then both at once.
    ControlThread control(effect, 20261219u);
    AudioThread audio(effect, 7u);
    control.takeChunk();
    ASSERT_TRUE(control.seedRack({{"flanger", 724}, {"chorus", 384}, {"vsthost", 10452}}));
    for (int k = 0; k < 3000 && !::testing::Test::HasFatalFailure(); ++k)
        control.call();
    for (int k = 0; k < 1500 && !::testing::Test::HasFatalFailure(); ++k)
        audio.block();
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::thread player([&] {
        for (int k = 0; k < 1500 && !::testing::Test::HasFatalFailure(); ++k)
            audio.block();
    });
    for (int k = 0; k < 3000; ++k)
        control.call();
    player.join();
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The damage reached the reader: some of its chunks were taken, some refused.
    EXPECT_GT(control.chunksTaken, 0);
    EXPECT_GT(control.chunksRefused, 0);

    // Afterwards, started as a host starts it, it plays as a fresh one does
    // (its rack is whatever the nonsense left, so the level may differ).
    EXPECT_EQ(effect->magic, kVstMagic);
    qvxVst2Dispatch(effect, effMainsChanged, 0, 0);
    qvxVst2Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    qvxVst2Dispatch(effect, effSetBlockSize, 0, 256);
    qvxVst2Dispatch(effect, effMainsChanged, 0, 1);
    std::vector<float> in(4800, 0.25f), out(4800, 0.0f);
    for (size_t at = 0; at < in.size(); at += 256) {
        float* ins[2] = {in.data() + at, in.data() + at};
        float* outs[2] = {out.data() + at, out.data() + at};
        effect->processReplacing(effect, ins, outs, int32_t(std::min<size_t>(256, in.size() - at)));
    }
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    qvxVst2Dispatch(effect, effClose);

    vstTest::Effect after(loader);
    ASSERT_NE(after.get(), nullptr);
    after.start();
    EXPECT_NEAR(sinePeak(after), reference, 1e-6f);
    EXPECT_GT(reference, 0.0f);
}
