// Module kinds for tests only; the product never registers them. Together
// they cover float, int and bool parameters, mono and stereo processing,
// state blobs (with guard words and older, shorter blobs), a default cabinet
// request and its receiver:
//
//   kind           category  channels  parameters answered
//   test_stereo    1         2         PARAM_GAIN (float)
//   test_mono      1         1         PARAM_FACTOR (int)
//   test_switch    5         2         PARAM_INVERT (bool)
//   test_all       6         2         PARAM_GAIN, PARAM_BASS, PARAM_FACTOR, PARAM_INVERT;
//                                      guard words; accepts older presets
//   test_amp       4         2         PARAM_GAIN; asks for TEST_CABINET
//   test_cabinet   3         2         none; accepts a default cabinet
//
// Every kind processes out = in x gain x factor x (invert ? -1 : 1) on the
// channels it is given and keeps the same 24-byte state record. The
// parameter ids are stock ids whose product types agree (0 and 1 float, 14
// int, 19 bool), so the kinds behave alike in a test engine and in the
// product engine.
//
// Use: registerTestModules(engine.getModuleCores()) appends the six kinds in
// the order above; registerSplitterModules appends the three splitter kinds
// as the product registers them. Find a kind's index with findModuleCore.
// Each module counts its hooks; process() also counts calls made while the
// module is unprepared or prepared for another rate than the engine's.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxcGenericNative.h"
#include "engine/core/qvxcModuleCore.h"
#include "engine/core/utl_splitter.h"
#include "base/core/qvxRecordIO.h"

namespace qvxTestModules {

constexpr int32_t PARAM_GAIN = 0;      // float: linear gain, default 1
constexpr int32_t PARAM_BASS = 1;      // float: stored only, default 5
constexpr int32_t PARAM_FACTOR = 14;   // int: integer gain, default 1
constexpr int32_t PARAM_INVERT = 19;   // bool: signal inverted, default off

// The cabinet test_amp asks for.
constexpr const char* TEST_CABINET = "test_cabinet.wav";

// Which parameters a kind answers.
constexpr uint32_t HAS_GAIN = 1;
constexpr uint32_t HAS_BASS = 2;
constexpr uint32_t HAS_FACTOR = 4;
constexpr uint32_t HAS_INVERT = 8;

// The state record of every test kind: 24 bytes, little-endian.
struct testModuleState {
    uint32_t guard0 = QVX_GUARD_BYTES;   // guarded in test_all
    float gain = 1.0f;
    float bass = 5.0f;
    int32_t factor = 1;
    int32_t invert = 0;                  // 2006 when on
    uint32_t guard1 = QVX_GUARD_BYTES;   // guarded in test_all

    static constexpr int32_t SIZE = 24;
    void write(uint8_t* out) const
    {
        qvxPutLE32(out, guard0);
        qvxPutLEFloat(out + 4, gain);
        qvxPutLEFloat(out + 8, bass);
        qvxPutLEInt32(out + 12, factor);
        qvxPutLEInt32(out + 16, invert);
        qvxPutLE32(out + 20, guard1);
    }
    void read(const uint8_t* in)
    {
        guard0 = qvxGetLE32(in);
        gain = qvxGetLEFloat(in + 4);
        bass = qvxGetLEFloat(in + 8);
        factor = qvxGetLEInt32(in + 12);
        invert = qvxGetLEInt32(in + 16);
        guard1 = qvxGetLE32(in + 20);
    }
};

// Test modules alive in the process, of every kind and both engines.
inline std::atomic<int>& liveModules()
{
    static std::atomic<int> live{0};
    return live;
}

// What the kinds share; each kind only names itself and its traits.
template <typename T, int Q>
class testModuleBase : public qvxcModuleCore<T, Q> {
public:
    ~testModuleBase() override { --liveModules(); }

    const char* getModuleName() override { return m_name; }
    int32_t getCategory() override { return m_category; }
    int32_t getDefaultProcessChannels() override { return m_defaultChannels; }
    int32_t getStateSize() override { return testModuleState::SIZE; }
    bool acceptsOlderPresets() override { return m_acceptsOlder; }

    // Null loads the defaults; otherwise the bytes given replace the front
    // of the record, never more than it holds.
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override
    {
        if (!data) {
            state = testModuleState{};
            return 1;
        }
        if (refuseRecords)
            return 0;
        uint8_t image[testModuleState::SIZE];
        state.write(image);
        std::memcpy(image, data, size_t(std::clamp(length, int32_t(0), testModuleState::SIZE)));
        state.read(image);
        return 1;
    }
    uint8_t* OnGetPreset() override
    {
        uint8_t* copy = new uint8_t[testModuleState::SIZE];
        state.write(copy);
        return copy;
    }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        if (id == PARAM_GAIN && (m_params & HAS_GAIN))
            state.gain = f;
        else if (id == PARAM_BASS && (m_params & HAS_BASS))
            state.bass = f;
        else if (id == PARAM_FACTOR && (m_params & HAS_FACTOR))
            state.factor = i;
        else if (id == PARAM_INVERT && (m_params & HAS_INVERT))
            state.invert = b ? QVX_SWITCH_ON : 0;
        else
            return false;
        ++setParameterCalls;
        return true;
    }
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override
    {
        if (id == PARAM_GAIN && (m_params & HAS_GAIN))
            *f = state.gain;
        else if (id == PARAM_BASS && (m_params & HAS_BASS))
            *f = state.bass;
        else if (id == PARAM_FACTOR && (m_params & HAS_FACTOR))
            *i = state.factor;
        else if (id == PARAM_INVERT && (m_params & HAS_INVERT))
            *b = state.invert == QVX_SWITCH_ON;
        else
            return false;
        return true;
    }
    bool answers(int32_t id) const
    {
        return (id == PARAM_GAIN && (m_params & HAS_GAIN)) || (id == PARAM_BASS && (m_params & HAS_BASS)) ||
               (id == PARAM_FACTOR && (m_params & HAS_FACTOR)) || (id == PARAM_INVERT && (m_params & HAS_INVERT));
    }

    void OnPrepare() override
    {
        ++prepareCalls;
        preparedRate.store(this->getSampleRate());
    }
    void OnUnprepare() override
    {
        ++unprepareCalls;
        preparedRate.store(0.0f);
    }
    // Audio thread: no allocation, no lock.
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        ++processCalls;
        if (!this->isPrepared())
            ++unpreparedProcessCalls;
        if (preparedRate.load() != this->getSampleRate())
            ++wrongRateProcessCalls;
        lastChannelCount.store(channelCount);
        const T g = T(state.gain) * T(state.factor) * (state.invert == QVX_SWITCH_ON ? T(-1) : T(1));
        for (int32_t c = 0; c < channelCount; ++c) {
            T* x = buffers[c].data();
            for (int32_t k = 0; k < count; ++k)
                x[k] *= g;
        }
    }

    std::string getDefaultCabinet() override { return m_cabinetWish; }
    bool acceptsDefaultCabinet() override { return m_acceptsCabinet; }
    void loadDefaultCabinet(const std::string& cabinet) override { loadedCabinet = cabinet; }

    testModuleState state;                        // the stored settings
    std::atomic<int> prepareCalls{0};             // OnPrepare calls
    std::atomic<int> unprepareCalls{0};           // OnUnprepare calls
    std::atomic<int> processCalls{0};             // process calls
    std::atomic<int> unpreparedProcessCalls{0};   // process calls while unprepared
    std::atomic<int> wrongRateProcessCalls{0};    // process calls at another rate than prepared for
    std::atomic<int> lastChannelCount{0};         // channels of the last process call
    std::atomic<float> preparedRate{0.0f};        // internal rate of the last OnPrepare; 0 unprepared
    int setParameterCalls = 0;                    // parameters accepted
    std::string loadedCabinet;                    // last default cabinet loaded
    bool refuseRecords = false;                   // OnSetPreset refuses every record (answers 0)

protected:
    testModuleBase(qvxcGenericNative<T, Q>* engine, const char* name, int32_t category, int32_t channels,
                   uint32_t params)
        : qvxcModuleCore<T, Q>(engine), m_name(name), m_category(category), m_defaultChannels(channels),
          m_params(params)
    {
        ++liveModules();
        OnSetPreset(nullptr, 0);
    }
    void guardState()
    {
        this->pCheckGuardBytes00 = &state.guard0;
        this->pCheckGuardBytes01 = &state.guard1;
    }

    const char* m_name;            // kind name
    int32_t m_category;            // registry category
    int32_t m_defaultChannels;     // 1 mono, 2 stereo
    uint32_t m_params;             // HAS_ bits
    bool m_acceptsOlder = false;   // shorter blobs loaded over the defaults
    bool m_acceptsCabinet = false; // a cabinet receiver
    std::string m_cabinetWish;     // default cabinet asked for; empty = none
};

template <typename T, int Q>
class test_stereo : public testModuleBase<T, Q> {
public:
    explicit test_stereo(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_stereo", 1, 2, HAS_GAIN) {}
};

template <typename T, int Q>
class test_mono : public testModuleBase<T, Q> {
public:
    explicit test_mono(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_mono", 1, 1, HAS_FACTOR) {}
};

template <typename T, int Q>
class test_switch : public testModuleBase<T, Q> {
public:
    explicit test_switch(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_switch", 5, 2, HAS_INVERT) {}
};

template <typename T, int Q>
class test_all : public testModuleBase<T, Q> {
public:
    explicit test_all(qvxcGenericNative<T, Q>* e)
        : testModuleBase<T, Q>(e, "test_all", 6, 2, HAS_GAIN | HAS_BASS | HAS_FACTOR | HAS_INVERT)
    {
        this->m_acceptsOlder = true;
        this->guardState();
    }
};

template <typename T, int Q>
class test_amp : public testModuleBase<T, Q> {
public:
    explicit test_amp(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_amp", 4, 2, HAS_GAIN)
    {
        this->m_cabinetWish = TEST_CABINET;
    }
};

template <typename T, int Q>
class test_cabinet : public testModuleBase<T, Q> {
public:
    explicit test_cabinet(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_cabinet", 3, 2, 0)
    {
        this->m_acceptsCabinet = true;
    }
};

// Kinds with a known response for the measurement pages (registered apart,
// by registerMeasureModules):
//   test_fir      y[n] = 0.5 x[n] + 0.25 x[n-1] - 0.125 x[n-2] + 0.0625 x[n-3],
//                 per channel, the history kept across calls
//   test_shaper   a memoryless curve chosen by PARAM_FACTOR (SHAPE_ below)
constexpr double TEST_FIR_TAPS[4] = {0.5, 0.25, -0.125, 0.0625};
constexpr int32_t SHAPE_CUBIC = 1;   // x + 0.2 x^3 (the default)
constexpr int32_t SHAPE_TANH = 2;    // tanh 3x
constexpr int32_t SHAPE_NAN = 3;     // NaN everywhere
constexpr int32_t SHAPE_INF = 4;     // +inf and -inf by turns
constexpr int32_t SHAPE_MIXED = 5;   // NaN, +inf, -inf and the input by turns

template <typename T, int Q>
class test_fir : public testModuleBase<T, Q> {
public:
    explicit test_fir(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_fir", 1, 2, 0) {}
    void OnPrepare() override
    {
        testModuleBase<T, Q>::OnPrepare();
        std::fill(&history[0][0], &history[0][0] + 6, T(0));
    }
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        ++this->processCalls;
        for (int32_t c = 0; c < channelCount && c < 2; ++c) {
            T* x = buffers[c].data();
            T* h = history[c];
            for (int32_t k = 0; k < count; ++k) {
                const T in = x[k];
                x[k] = T(TEST_FIR_TAPS[0]) * in + T(TEST_FIR_TAPS[1]) * h[0] + T(TEST_FIR_TAPS[2]) * h[1] +
                       T(TEST_FIR_TAPS[3]) * h[2];
                h[2] = h[1];
                h[1] = h[0];
                h[0] = in;
            }
        }
    }
    T history[2][3] = {};   // per channel: x[n-1], x[n-2], x[n-3]
};

template <typename T, int Q>
class test_shaper : public testModuleBase<T, Q> {
public:
    explicit test_shaper(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_shaper", 1, 2, HAS_FACTOR) {}
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        ++this->processCalls;
        const int32_t shape = this->state.factor;
        const T inf = std::numeric_limits<T>::infinity();
        const T nan = std::numeric_limits<T>::quiet_NaN();
        for (int32_t c = 0; c < channelCount; ++c) {
            T* x = buffers[c].data();
            for (int32_t k = 0; k < count; ++k) {
                const T v = x[k];
                switch (shape) {
                case SHAPE_TANH: x[k] = std::tanh(T(3) * v); break;
                case SHAPE_NAN: x[k] = nan; break;
                case SHAPE_INF: x[k] = k % 2 ? -inf : inf; break;
                case SHAPE_MIXED: {
                    const T turns[4] = {nan, inf, -inf, v};
                    x[k] = turns[k % 4];
                    break;
                }
                default: x[k] = v + T(0.2) * v * v * v; break;
                }
            }
        }
    }
};

inline void registerMeasureModules(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("test_fir", test_fir, 1);
    REGISTER_CORE("test_shaper", test_shaper, 1);
}

// The test kinds' names in registration order.
inline const std::vector<std::string>& testKindNames()
{
    static const std::vector<std::string> names = {"test_stereo", "test_mono", "test_switch",
                                                   "test_all",    "test_amp",  "test_cabinet"};
    return names;
}

inline void registerTestModules(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("test_stereo", test_stereo, 1);
    REGISTER_CORE("test_mono", test_mono, 1);
    REGISTER_CORE("test_switch", test_switch, 5);
    REGISTER_CORE("test_all", test_all, 6);
    REGISTER_CORE("test_amp", test_amp, 4);
    REGISTER_CORE("test_cabinet", test_cabinet, 3);
}

// The splitter kinds as the product registers them: only the merge is offered.
inline void registerSplitterModules(std::vector<MODULE_CORE_INFO>& cores)
{
    cores.push_back(MODULE_CORE_INFO("utl_splitter_a", 6, THE_MODULE_ALLOCATORS(utl_splitter_a), false));
    cores.push_back(MODULE_CORE_INFO("utl_splitter_b", 6, THE_MODULE_ALLOCATORS(utl_splitter_b), false));
    cores.push_back(MODULE_CORE_INFO("utl_splitter_merge", 6, THE_MODULE_ALLOCATORS(utl_splitter_merge), true));
}

// The module as a test kind; null for any other module.
template <typename T, int Q>
testModuleBase<T, Q>* asTestModule(Xi_miscCoreAccess* module)
{
    return dynamic_cast<testModuleBase<T, Q>*>(module);
}

}  // namespace qvxTestModules
