// Test doubles for the engine core: a concrete engine, a GUI seam that
// records what was asked of it, a host wrapper that records its hooks, a
// small module kind with float, int and bool parameters and optional guard
// words, and a data folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/qvxAppPaths.h"
#include "base/core/qvxRecordIO.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "engine/core/qvxGUISink.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/message/qvxMessage.h"
#include "tests/support/qvxTestDataFolder.h"
#include "tests/support/qvxTestSupport.h"
#include "base/message/qvxPathReports.h"

namespace qvxEngineTest {

using qvxTest::dataFolder;
using MessageLog = qvxTest::Messages;

// What the engine and its modules asked of the rack.
class RecordingSink : public qvxGUISink {
public:
    void refreshModuleConfiguration(bool synchronous) override { rebuilds.push_back(synchronous); }
    void OnRefreshGUI() override { ++refreshes; }
    void OnNotify(int32_t value) override { notified.push_back(value); }
    int32_t getGUIValue() override { return guiValue; }
    void reflectChainHeader(bool now) override { chainHeaderReflects.push_back(now); }
    void postLoadDefaultCabinet(Xi_miscCoreAccess* module, const std::string& cabinet) override
    {
        cabinetRequests.emplace_back(module, cabinet);
    }
    qvxPanelHandle createModulePanel(Xi_miscCoreAccess* module, qvxWindowHandle, void*) override
    {
        panelsMadeFor.push_back(module);
        // Opaque to the engine: any distinct non-null value serves.
        return qvxPanelHandle(reinterpret_cast<void*>(uintptr_t(0x1000 + 16 * panelsMadeFor.size())));
    }
    void reflectPresetOnGUI(qvxPanelHandle panel, bool now) override { reflects.emplace_back(panel, now); }
    void destroyModulePanel(qvxPanelHandle panel) override { destroyedPanels.push_back(panel); }
    void destroyMainPanel() override { ++mainPanelDestroyed; }

    std::vector<bool> rebuilds;
    int refreshes = 0;
    std::vector<int32_t> notified;
    int32_t guiValue = 0;
    std::vector<bool> chainHeaderReflects;
    std::vector<std::pair<Xi_miscCoreAccess*, std::string>> cabinetRequests;
    std::vector<Xi_miscCoreAccess*> panelsMadeFor;
    std::vector<std::pair<qvxPanelHandle, bool>> reflects;
    std::vector<qvxPanelHandle> destroyedPanels;
    int mainPanelDestroyed = 0;
};

// The rack a test installs as the main panel maker's product.
inline RecordingSink*& installedSink()
{
    static RecordingSink* sink = nullptr;
    return sink;
}

inline qvxGUISink* makeRecordingPanel(Xi_miscNativeAccess*, qvxWindowHandle)
{
    return installedSink();
}

// Installs sink as what every engine's createGUI gets (null: no GUI).
inline void installSink(RecordingSink* sink)
{
    installedSink() = sink;
    qvxSetMainPanelMaker(sink ? &makeRecordingPanel : nullptr);
}

// A host that records what engines report to it.
class TestWrapper : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t index, bool value) override { automated.push_back({index, value ? 1.f : 0.f}); }
    void setParameterAutomatedInt(int32_t index, int32_t value, int32_t, int32_t) override
    {
        automated.push_back({index, float(value)});
    }
    void setParameterAutomatedFloat(int32_t index, float value, float, float) override
    {
        automated.push_back({index, value});
    }
    std::string getHostFormatName() override { return formatName; }
    void beginEdit(int32_t index) override { begins.push_back(index); }
    void endEdit(int32_t index) override { ends.push_back(index); }

    std::string formatName = "Test Host";
    std::vector<std::pair<int32_t, float>> automated;
    std::vector<int32_t> begins, ends;
};

// The generic engine with the product engine's pure operations filled in
// the least way, and a few counters for the tests.
template <typename T, int Q>
class TestEngine : public qvxcGenericNative<T, Q> {
public:
    explicit TestEngine(qvxFormatWrapper* host = nullptr, int* destroyed = nullptr)
        : qvxcGenericNative<T, Q>(host), m_pDestroyed(destroyed)
    {
    }
    ~TestEngine() override
    {
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }

    qvxGUISize getModuleHeight() override { return qvxGUISize{}; }
    std::string getLibraryCredits() override { return std::string(); }
    std::string getThanksCredits() override { return std::string(); }
    std::string getUserGuideName() override { return std::string(); }
    void OnOpenAbout(qvxWindowHandle) override {}
    std::string getProgramTypeName() override { return "test"; }
    qvxGUISink* OnCreateGUI(qvxWindowHandle parent) override
    {
        ++createGUICalls;
        qvxGUISink* gui = qvxMakeMainPanel(this, parent);
        this->m_pGUI.store(gui);
        return gui;
    }
    void OnDestroyGUI() override
    {
        if (qvxGUISink* gui = this->m_pGUI.exchange(nullptr))
            gui->destroyMainPanel();
    }
    void OnRefreshGUI() override
    {
        if (qvxGUISink* gui = this->m_pGUI.load())
            gui->OnRefreshGUI();
    }
    const char* getChunkMagic() override { return "TEST"; }
    bool isKnownChunkMagic(const uint8_t*) override { return false; }
    void LoadModuleCoreCategories() override { ++loadCategoriesCalls; }
    void LoadModuleCoreList() override { ++loadListCalls; }
    void OnPostCtor() override { ++postCtorHookCalls; }

    bool prepareProcessing() override
    {
        ++prepareCalls;
        qvxcGenericNative<T, Q>::prepareProcessing();
        return prepareAnswer;
    }
    void setExternalSampleRate(float rate) override
    {
        ratesSet.push_back(rate);
        qvxcGenericNative<T, Q>::setExternalSampleRate(rate);
    }
    void deleteModuleFromStock(const char* name) override
    {
        stockDeletions.push_back(name ? name : "");
        qvxcGenericNative<T, Q>::deleteModuleFromStock(name);
    }

    int32_t onMidiMessage(int32_t status, int32_t data1, int32_t data2) override
    {
        midi.push_back({status, data1, data2});
        return 1;
    }

    // Appends a module made for this engine through the chain's own entry.
    void append(Xi_miscCoreAccess* module) { this->insertModuleAt(module, this->getModuleCount()); }
    // The stock record of an id, for a test that gives it a range and type.
    AutomatableParameter& stockRecord(int32_t id) { return this->m_automatable[size_t(id)]; }
    // What guards the modules kept for calls off the lock.
    std::mutex& retiredLock() { return this->m_retiredLock; }

    int createGUICalls = 0;
    int loadCategoriesCalls = 0;
    int loadListCalls = 0;
    int postCtorHookCalls = 0;
    int prepareCalls = 0;
    bool prepareAnswer = true;
    std::vector<float> ratesSet;
    std::vector<std::string> stockDeletions;
    std::vector<std::array<int32_t, 3>> midi;

private:
    int* m_pDestroyed;
};

// The state record of testModule, 16 bytes little-endian.
struct testState {
    uint32_t guard0;   // QVX_GUARD_BYTES while sound
    float gain;        // parameter 0
    uint32_t guard1;   // QVX_GUARD_BYTES while sound
    int32_t flag;      // parameter 1 (int), parameter 2 (bool as 2006)

    static constexpr int32_t SIZE = 16;
    void write(uint8_t* out) const
    {
        qvxPutLE32(out, guard0);
        qvxPutLEFloat(out + 4, gain);
        qvxPutLE32(out + 8, guard1);
        qvxPutLEInt32(out + 12, flag);
    }
    void read(const uint8_t* in)
    {
        guard0 = qvxGetLE32(in);
        gain = qvxGetLEFloat(in + 4);
        guard1 = qvxGetLE32(in + 8);
        flag = qvxGetLEInt32(in + 12);
    }
};

// A module kind for tests: multiplies by its gain; counts its hooks.
template <typename T, int Q>
class testModule : public qvxcModuleCore<T, Q> {
public:
    explicit testModule(qvxcGenericNative<T, Q>* engine, bool guarded = false, int32_t defaultChannels = 2)
        : qvxcModuleCore<T, Q>(engine), m_defaultChannels(defaultChannels)
    {
        OnSetPreset(nullptr, 0);
        if (guarded) {
            this->pCheckGuardBytes00 = &state.guard0;
            this->pCheckGuardBytes01 = &state.guard1;
        }
    }

    const char* getModuleName() override { return "test_module"; }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return testState::SIZE; }
    int32_t getDefaultProcessChannels() override { return m_defaultChannels; }
    bool acceptsOlderPresets() override { return acceptOlder; }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override
    {
        ++setPresetCalls;
        if (!data) {
            state = testState{QVX_GUARD_BYTES, 1.0f, QVX_GUARD_BYTES, 0};
            return 1;
        }
        uint8_t image[testState::SIZE];
        state.write(image);
        std::memcpy(image, data, size_t(std::min(std::max(length, 0), testState::SIZE)));
        state.read(image);
        return 1;
    }
    uint8_t* OnGetPreset() override
    {
        uint8_t* copy = new uint8_t[testState::SIZE];
        state.write(copy);
        return copy;
    }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        calls.push_back({id, f, i, b});
        if (id == 0)
            state.gain = f;
        else if (id == 1)
            state.flag = i;
        else if (id == 2)
            state.flag = b ? QVX_SWITCH_ON : 0;
        else
            return false;
        return true;
    }
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override
    {
        if (id == 0)
            *f = state.gain;
        else if (id == 1)
            *i = state.flag;
        else if (id == 2)
            *b = state.flag == QVX_SWITCH_ON;
        else
            return false;
        return true;
    }
    void OnPrepare() override { ++prepareCalls; }
    void OnUnprepare() override { ++unprepareCalls; }
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        ++processCalls;
        lastChannelCount = channelCount;
        for (int32_t c = 0; c < channelCount; ++c)
            for (int32_t k = 0; k < count; ++k)
                buffers[c].data()[k] *= T(state.gain);
    }

    struct Call {
        int32_t id;
        float f;
        int32_t i;
        bool b;
    };
    testState state{};
    bool acceptOlder = false;
    std::vector<Call> calls;
    int prepareCalls = 0;
    int unprepareCalls = 0;
    int processCalls = 0;
    int setPresetCalls = 0;
    int32_t lastChannelCount = 0;

    // The module base's ramp state, for the ramp tests.
    T inputRampGain() const { return this->m_inputRampGain; }
    bool inputRampActive() const { return this->m_bInputRampActive; }
    bool outputRampActive() const { return this->m_bOutputRampActive; }
    const qvxcSampleBuffer<T>& channelBuffer(int c) const { return this->m_channelBuffers[c]; }

private:
    int32_t m_defaultChannels;
};

// The two engine types every typed test runs over.
template <typename T, int Q>
struct EngineType {
    using Sample = T;
    static constexpr int Quality = Q;
    using Engine = TestEngine<T, Q>;
    using Module = testModule<T, Q>;
};
using EngineTypes = ::testing::Types<EngineType<float, 0>, EngineType<double, 1>>;

}  // namespace qvxEngineTest
