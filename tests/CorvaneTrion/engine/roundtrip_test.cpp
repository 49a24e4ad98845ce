// A host's save and reload keep the sound: every kind alone in the
// plug-in's rack, every automatable parameter it takes set by the host, with
// the effect off (suspended) and on (on the thread that runs the blocks),
// at both ends of the range, inside it and beyond it. The chunk the plug-in
// then answers loads into a second plug-in that answers the same bytes and
// renders the same samples; a value beyond 0..1 stores what the nearer end
// stores, and getParameter never answers one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "CorvaneTrion/engine/CvxStockParameters.h"
#include "CorvaneVst/qvxVSTWrapper.h"
#include "engine/core/qvxcGenericNative.h"
#include "platform/vst2/qvxVst2Loader.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 256;
constexpr int32_t kBlocks = 12;
// Blocks a value's glide may take to die away, and how far below the peak
// the rest of two renders may differ (-60 dB).
constexpr int32_t kGlideBlocks = 4;
constexpr double kAlike = 1e-3;
constexpr double kInputPeak = 0.4;

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// One effect, opened and given its rate and block size as a host does.
class Plugin {
public:
    Plugin()
    {
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, kRate);
        dispatch(effSetBlockSize, 0, kBlock);
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return qvxVst2Dispatch(m_wrapper.getAeffect(), opcode, index, value, ptr, opt);
    }
    void on() { dispatch(effMainsChanged, 0, 1); }
    void off() { dispatch(effMainsChanged, 0, 0); }
    // This thread becomes the one that runs the blocks, and what it recorded
    // is set, without a sample rendered.
    void blockOfNothing()
    {
        float l = 0.0f, r = 0.0f;
        float* io[2] = {&l, &r};
        m_wrapper.processReplacing(io, io, 0);
    }
    void set(int32_t index, float value) { m_wrapper.getAeffect()->setParameter(m_wrapper.getAeffect(), index, value); }
    float get(int32_t index) { return m_wrapper.getAeffect()->getParameter(m_wrapper.getAeffect(), index); }
    Bytes chunk()
    {
        void* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, 1, 0, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return bytes && size > 0 ? Bytes(bytes, bytes + size) : Bytes();
    }
    void load(Bytes bytes) { dispatch(effSetChunk, 1, intptr_t(bytes.size()), bytes.data()); }
    // A decaying pair of tones through the effect, both channels in turn.
    std::vector<float> render()
    {
        std::vector<float> out;
        std::vector<float> l(kBlock), r(kBlock);
        for (int32_t b = 0; b < kBlocks; ++b) {
            for (int32_t k = 0; k < kBlock; ++k) {
                const double t = double(b * kBlock + k) / double(kRate);
                l[size_t(k)] = float(0.4 * std::exp(-8.0 * t) * std::sin(2.0 * M_PI * 220.0 * t));
                r[size_t(k)] = float(0.3 * std::exp(-5.0 * t) * std::sin(2.0 * M_PI * 1330.0 * t));
            }
            float* io[2] = {l.data(), r.data()};
            m_wrapper.getAeffect()->processReplacing(m_wrapper.getAeffect(), io, io, kBlock);
            out.insert(out.end(), l.begin(), l.end());
            out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    }
    Xi_miscNativeAccess& engine() { return *m_wrapper.getCurrentEngine(); }

private:
    qvxVSTWrapper m_wrapper{&host};
};

// The rack of one module of the kind, as its chunk; empty when the kind
// cannot stand alone in a rack.
Bytes rackOf(Plugin& p, const std::string& kind)
{
    Xi_miscNativeAccess& e = p.engine();
    e.clearPreset(true);
    const int32_t index = e.findModuleCore(kind.c_str());
    if (index < 0)
        return {};
    e.insertModuleLast(index);
    return e.getModuleCount() == 1 ? p.chunk() : Bytes();
}

// The automatable indices whose parameter the kind's module takes.
std::vector<int32_t> offeredBy(Plugin& p, const std::string& kind)
{
    Xi_miscNativeAccess& e = p.engine();
    std::vector<int32_t> found;
    Xi_miscCoreAccess* module = e.findModuleByName(kind.c_str());
    if (!module)
        return found;
    const std::span<const int32_t> ids = cvxAutomatableOrder();
    std::lock_guard<std::recursive_mutex> lock(*e.getLock());
    for (int32_t a = 0; a < e.getAutomatableCount() && a < int32_t(ids.size()); ++a) {
        const int32_t id = ids[size_t(a)];
        float f = 0.0f;
        bool b = false;
        int32_t i = 0;
        const int32_t type = e.getAutomatableRecord(a)->type;
        if ((type == bIsFloat && module->getParameterFloat(id, &f)) ||
            (type == bIsBool && module->getParameterBool(id, &b)) || (type == bIsInt && module->getParameterInt(id, &i)))
            found.push_back(a);
    }
    return found;
}

enum class Effect { off, on };

struct Sent {
    const char* what;
    bool sent;
    float value;
    const char* storesAs;   // the value whose chunk this one's equals; null: its own
};

const float kNan = std::numeric_limits<float>::quiet_NaN();
const Sent kSent[] = {
    {"nothing", false, 0.0f, nullptr},   // the rack as loaded
    {"0", true, 0.0f, nullptr},
    {"0.37", true, 0.37f, nullptr},
    {"0.51", true, 0.51f, nullptr},
    {"1", true, 1.0f, nullptr},
    {"1.18765e38", true, 1.18765e38f, "1"},
    {"-7", true, -7.0f, "0"},
    {"NaN", true, kNan, "nothing"},
    {"-inf", true, -std::numeric_limits<float>::infinity(), "nothing"},
};

struct Case {
    std::string kind;
    bool wide;   // the 64-bit engine
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.kind + (info.param.wide ? "_64bit" : "_32bit");
}

std::vector<Case> everyKind()
{
    std::vector<MODULE_CORE_INFO> cores;
    CvxLoadModuleCores(cores);
    std::vector<Case> cases;
    for (bool wide : {false, true})
        for (const MODULE_CORE_INFO& core : cores)
            cases.push_back({core.sname, wide});
    return cases;
}

class SaveAndReload : public ::testing::TestWithParam<Case> {
protected:
    SaveAndReload() : folder(GetParam().wide ? "qualitymode = 1" : "") {}

    // The value sent to the parameter at the index with the effect on or off;
    // the chunk the effect then answers, and its render.
    struct Saved {
        Bytes chunk;
        std::vector<float> render;
    };
    // The chunk loaded, the effect switched on and a block of nothing run
    // (its thread runs the blocks from then), and for Effect::off switched
    // off again; then the value sent, when one is; then the chunk the effect
    // answers and, switched on again, what it plays.
    Saved take(Plugin& p, const Bytes& chunk, Effect effect, const Sent* sent = nullptr, int32_t index = 0)
    {
        p.load(chunk);
        p.on();
        p.blockOfNothing();
        if (effect == Effect::off)
            p.off();
        if (sent && sent->sent) {
            p.set(index, sent->value);
            const float answered = p.get(index);
            EXPECT_TRUE(answered >= 0.0f && answered <= 1.0f) << "getParameter answered " << answered;
        }
        // What the thread of the blocks recorded is set.
        if (effect == Effect::on)
            p.blockOfNothing();
        Saved saved{p.chunk(), {}};
        if (effect == Effect::off)
            p.on();
        saved.render = p.render();
        p.off();
        return saved;
    }
    // The chunk loads into a second effect that answers the same bytes, and
    // back into the first, which plays the same samples. (The engine's
    // anti-denormal noise is drawn per effect: renders are compared within
    // one.)
    void expectReloadsTheSame(const Saved& saved, Effect effect)
    {
        expectSameBytes(take(b, saved.chunk, effect).chunk, saved.chunk, "the chunk reloaded in another effect");
        const Saved again = take(a, saved.chunk, effect);
        expectSameBytes(again.chunk, saved.chunk, "the chunk reloaded");
        if (effect == Effect::off) {
            // Switched on, the effect prepared its modules from the record
            // as the reload did: the same samples exactly.
            size_t first = 0;
            while (first < again.render.size() && first < saved.render.size() &&
                   std::memcmp(&again.render[first], &saved.render[first], sizeof(float)) == 0)
                ++first;
            EXPECT_EQ(first, saved.render.size()) << "the reloaded render differs from sample " << first;
            return;
        }
        // A value set while the blocks run moves smoothly over the block
        // that follows, and what it disturbed (a filter's memory, a supply's
        // sag) dies away after: past the glide the two play alike, against
        // the louder of the input and the output.
        double peak = kInputPeak, difference = 0.0;
        for (size_t k = size_t(kGlideBlocks * 2 * kBlock); k < saved.render.size() && k < again.render.size(); ++k) {
            peak = std::max(peak, std::fabs(double(saved.render[k])));
            difference = std::max(difference, std::fabs(double(saved.render[k]) - double(again.render[k])));
        }
        EXPECT_LE(difference, kAlike * peak) << "the reloaded render differs by "
                                              << 20.0 * std::log10(difference / peak) << " dB";
    }
    static void expectSameBytes(const Bytes& got, const Bytes& saved, const char* what)
    {
        std::string at;
        for (size_t k = 0; k < std::min(got.size(), saved.size()) && at.size() < 60; ++k)
            if (got[k] != saved[k])
                at += " " + std::to_string(k);
        EXPECT_TRUE(got == saved) << what << " differs: " << got.size() << " bytes, saved " << saved.size()
                                  << ", bytes" << at;
    }

    cvxTest::DataFolder folder;
    Plugin a, b;
};

TEST_P(SaveAndReload, HostValuesReloadToTheSameChunkAndSound)
{
    const Bytes rack = rackOf(a, GetParam().kind);
    if (rack.empty())
        GTEST_SKIP() << "the kind does not stand alone in a rack";
    const std::vector<int32_t> offered = offeredBy(a, GetParam().kind);
    auto failures = [] { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
    for (int32_t index : offered) {
        const std::string name = a.engine().getAutomatableRecord(index)->name;
        for (Effect effect : {Effect::off, Effect::on}) {
            std::map<std::string, Bytes> chunks;
            const int before = failures();
            for (const Sent& s : kSent) {
                SCOPED_TRACE(name + " = " + s.what + (effect == Effect::on ? ", effect on" : ", effect off"));
                const Saved saved = take(a, rack, effect, &s, index);
                expectReloadsTheSame(saved, effect);
                chunks[s.what] = saved.chunk;
                if (s.storesAs) {
                    EXPECT_TRUE(saved.chunk == chunks[s.storesAs]) << "not stored as " << s.storesAs;
                }
                // One fault of a parameter is enough to show it.
                if (failures() != before)
                    break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SaveAndReload, ::testing::ValuesIn(everyKind()), caseName);

}  // namespace
