// What a host talks to: the engine interface once more, over two tables of
// engines (128 channels of 32-bit and 128 of 64-bit engines) and a pointer
// to the engine that is current. Most operations go to the current engine; a
// few go to every engine held; banks, programs, chunks, options and host
// automation answer fixed values here (callers reach those on the engine
// itself). The two block operations carry out a pending switch of engine
// around the block. Each host derives its own wrapper and implements the
// host hooks (qvxHostHooks) through which an engine reports to its host.
//
// The wrapper owns the engines in its tables: its destructor deletes them.
// It has no lock; everything else is serialised by the engines' own locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/Xi_miscNativeAccess.h"
#include "engine/core/qvxHostHooks.h"

template <typename T, int Q>
class qvxcGenericNative;

class qvxFormatWrapper : public Xi_miscNativeAccess, public qvxHostHooks {
public:
    static constexpr int32_t CHANNELS = 128;
    using FloatEngine = qvxcGenericNative<float, 0>;
    using DoubleEngine = qvxcGenericNative<double, 1>;

    qvxFormatWrapper() = default;
    ~qvxFormatWrapper() override;
    qvxFormatWrapper(const qvxFormatWrapper&) = delete;
    qvxFormatWrapper& operator=(const qvxFormatWrapper&) = delete;

    // ------------------------------------------------ engine tables
    // The entries of one channel; null when empty or out of range.
    FloatEngine* getFloatEngine(int32_t channel) const;
    DoubleEngine* getDoubleEngine(int32_t channel) const;
    // Puts an engine into an entry; the wrapper owns it from then on. An
    // engine already there is deleted first.
    void setFloatEngine(int32_t channel, FloatEngine* engine);
    void setDoubleEngine(int32_t channel, DoubleEngine* engine);
    // Deletes the engines of one channel and clears both entries (and the
    // current engine when it was one of them).
    void destroyChannel(int32_t channel);
    // Deletes every engine held; afterwards no engine is current.
    void destroyEngines();
    Xi_miscNativeAccess* getCurrentEngine() const { return m_pCurrentEngine.load(); }
    // Precision 0: the 32-bit engine of the channel becomes current, 1: the
    // 64-bit one; anything else, or an empty entry, leaves none current.
    void selectEngine(int32_t channel, int32_t precision);
    // Asks for a switch at the next block that goes through this wrapper.
    void requestSwitchToChannel(int32_t channel, int32_t precision);
    int32_t getPendingChannel() const { return m_iPendingChannel.load(); }
    int32_t getPendingPrecision() const { return m_iPendingPrecision.load(); }

    // ------------------------------------------------ host hooks
    // Each host implements qvxHostHooks; the engines it makes report there.

    // ------------------------------------------------ engine interface
    void postCtor(int32_t, int32_t) override {}
    qvxGUISize getModuleHeight() override;
    qvxGUISink* getGUIPointer() override;
    void forgetGUI() override;
    bool setParameterBool(int32_t id, bool value) override;
    bool setParameterInt(int32_t id, int32_t value) override;
    bool setParameterFloat(int32_t id, float value) override;
    bool getParameterBool(int32_t id, bool* value) override;
    bool getParameterInt(int32_t id, int32_t* value) override;
    bool getParameterFloat(int32_t id, float* value) override;
    int32_t getGUIValue() override;
    void loadDefaultPreset() override;
    bool isProductEngine() override;
    int32_t openModuleTweak(qvxPanelHandle panel) override;
    qvxControlCallback* getControlCallback() override { return nullptr; }
    int32_t getModuleIndex(Xi_miscCoreAccess* module) override;
    bool moveModule(int32_t from, int32_t to) override;
    void insertModuleLast(int32_t kind) override;
    void deleteModule(Xi_miscCoreAccess* module) override;
    void replaceModule(Xi_miscCoreAccess* module, int32_t kind) override;
    void insertModuleAfter(Xi_miscCoreAccess* module, int32_t kind) override;
    void insertConfiguredModuleAfter(Xi_miscCoreAccess* module, int32_t kind,
                                     const std::function<void(Xi_miscCoreAccess*)>& configure) override;
    void insertModuleBefore(Xi_miscCoreAccess* module, int32_t kind) override;
    int32_t getModuleCount() override;
    bool prepareProcessing() override;
    bool unprepareProcessing() override;
    void setLimiter(bool on) override;
    void setAuxFlag(bool flag) override;
    bool getAuxFlag() override;
    void measureModuleLoad() override;
    std::string getLibraryCredits() override;
    std::string getThanksCredits() override;
    void doSkipProcessing(bool fast, bool noDelay) override;
    void dontSkipProcessing() override;
    std::vector<MODULE_CORE_INFO>& getModuleCores() override;
    std::vector<MODULE_CATEGORY_INFO>& getModuleCategories() override;
    int32_t getModuleSplitterRole(int32_t index) override;
    int32_t findModuleCategory(const std::string& kindName) override;
    std::recursive_mutex* getLock() override;
    void addMidiMapEntry(int32_t module, int32_t parameter, int32_t kind, int32_t data1) override;
    bool openMidiMap(qvxWindowHandle parent, int32_t module, int32_t parameter) override;
    int32_t reserved0() override;
    std::string getVendorAndProductName() override;
    float getInputLevelDb() override;
    float getInputLevelAfterGainDb() override;
    float getOutputLevelDb() override;
    float getLimiterLamp() override;
    int32_t reserved1() override;
    bool reserved2() override { return false; }
    std::string getUserGuideName() override;
    void OnOpenAbout(qvxWindowHandle parent) override;
    int32_t loadEngineOptions() override { return 0; }
    bool selectBank(int32_t bank) override;
    bool loadProgram(int32_t iPresetID) override;
    int32_t saveProgram(const std::string&, int32_t, const std::string&, int32_t) override { return 0; }
    bool clearPreset(bool) override { return false; }
    int32_t getCurrentBank() override { return -1; }
    int32_t getCurrentProgramID() override { return -1; }
    bool exportBank() override { return false; }
    bool importBank() override { return false; }
    bool exportProgram(const std::string&) override { return false; }
    int32_t importProgram(const std::string&) override { return -1; }
    void deleteBank(int32_t) override {}
    int32_t newBank() override { return -1; }
    std::string getProgramTypeName() override { return std::string(); }
    void resetInputHeldPeak() override {}
    void setInputAutoLevel(bool) override {}
    void resetOutputHeldPeak() override {}
    void setOutputAutoLevel(bool) override {}
    bool getLimiter() override { return false; }
    void getProgramName(char* buffer, int32_t size = QVX_PROGRAM_NAME_BUFFER) override;
    std::string getProgramNameString() override;
    void setProgramName(const char* name) override;
    void setProgramNameString(const std::string& name) override;
    qvxTextFile* openOptions(bool) override { return nullptr; }
    void closeOptions(qvxTextFile*) override {}
    void setOptionBool(const std::string&, bool) override {}
    void writeOptionBool(qvxTextFile*, const std::string&, bool) override {}
    bool getOptionBool(const std::string&, bool) override { return false; }
    bool readOptionBool(qvxTextFile*, const std::string&, bool) override { return false; }
    bool writeOptionString(qvxTextFile*, const std::string&, const std::string&) override { return false; }
    void writeOptionInt(qvxTextFile*, const std::string&, int32_t) override {}
    std::string readOptionString(qvxTextFile*, const std::string&, const std::string&) override
    {
        return std::string();
    }
    int32_t readOptionInt(qvxTextFile*, const std::string&, int32_t) override { return -1; }
    qvxGUISink* createGUI(qvxWindowHandle parent) override;
    qvxPanelHandle getGUI(int32_t index, qvxWindowHandle parent, void* extra) override;
    int32_t getModuleHeightInUse() override;
    bool getProductFlag() override { return false; }
    bool isMidiMappingEnabled() override;
    void setMidiMappingEnabled(bool enabled) override;
    // An empty map, valid after the call.
    qvxParamMap& getParamMap() override;
    std::string getMapEntryParameterName(qvxParamMap::iterator) override { return std::string(); }
    float reserved3() override { return 0.0f; }
    bool getMapEntryMidi(qvxParamMap::iterator, int32_t*, int32_t*) override { return false; }
    std::string getMapEntryModuleName(qvxParamMap::iterator) override { return std::string(); }
    int32_t getMapEntryModuleIndex(qvxParamMap::iterator) override { return -1; }
    // Audio thread: the pending switch around the current engine's block.
    void processHostBlockInterleaved(float* buffer, int32_t frames, int32_t channels) override;
    void processHostBlock(float** inputs, float** outputs, int32_t frames) override;
    int32_t getChannelCount() override;
    std::string getVendorName() override;
    std::string getProductName() override;
    int32_t getAutomatableCount() override;
    float getSampleRate() override;
    float getInternalSampleRate() override;
    void setExternalSampleRate(float rate) override;
    void setChannels(int32_t channels) override;
    int32_t reserved4() override { return 0; }
    int32_t reserved5() override { return 0; }
    AutomatableParameter* getAutomatableRecord(int32_t) override { return nullptr; }
    bool sendAutomationInt(int32_t, int32_t) override { return false; }
    bool sendAutomationBool(int32_t, bool) override { return false; }
    bool sendAutomationFloat(int32_t, float) override { return false; }
    float getHostAutomationFloat_0_1_Now(int32_t) override { return 0.0f; }
    float getHostAutomationFloat_Now(int32_t) override { return 0.0f; }
    bool setHostAutomation(int32_t, float) override { return false; }
    bool setHostAutomationValue(int32_t, float) override { return false; }
    void beginAutomationGesture() override {}
    void endAutomationGesture() override {}
    bool setPreset(const uint8_t*, int32_t, bool) override { return false; }
    bool getPreset(uint8_t** data, int32_t* length) override;
    bool setBank(const uint8_t*, int32_t) override { return false; }
    bool getBank(uint8_t** data, int32_t* length) override;
    void resetPresetTimer() override {}
    bool testPresetTimerTooClose(int32_t) override { return false; }
    int32_t getPresetsInBank() override;
    const char* getPresetNameIndexed(int32_t index) override;
    int32_t getCurrentProgram() override;
    int32_t onMidiMessage(int32_t status, int32_t data1, int32_t data2) override;
    void OnStartStream() override {}
    void OnStopStream() override {}
    void notifyGUI(int32_t) override {}
    bool isOversampling() override { return false; }
    Xi_miscCoreAccess* findModuleByName(const char*) override { return nullptr; }
    int32_t findModuleCore(const char*) override { return -1; }
    void reservedNoOp0(int32_t) override {}
    void reservedNoOp1(int32_t) override {}
    qvxPresetManager* getPresetManager() override { return nullptr; }
    void setSwitchFade(bool) override {}
    // Channel 0 of both tables, whichever engine is current.
    void deleteModuleFromStock(const char* name) override;
    void extendMenuBar(qvxMenuBarHandle menuBar) override;
    void customMenuCommand(int32_t index) override;
    void showCpuLoad(float percent) override;
    void writeModuleSnapshots() override;

private:
    // The current engine; forwarded calls need one (the host's contract).
    Xi_miscNativeAccess* current() const { return m_pCurrentEngine.load(); }
    // Every engine held: for k, the 32-bit entry k and then the 64-bit one.
    template <typename F>
    void forEachEngine(F f) const;
    void prepareSwitchToChannel();
    void endSwitchToChannel();

    FloatEngine* m_pFloatEngines[CHANNELS] = {};     // 32-bit engines by channel; owned
    DoubleEngine* m_pDoubleEngines[CHANNELS] = {};   // 64-bit engines by channel; owned
    std::atomic<Xi_miscNativeAccess*> m_pCurrentEngine{nullptr};   // where forwarded calls go
    std::atomic<int32_t> m_iPendingChannel{-1};      // channel of a requested switch; -1 none
    std::atomic<int32_t> m_iPendingPrecision{-1};    // 0 32-bit, 1 64-bit, -1 none
    qvxParamMap m_emptyParamMap;                     // getParamMap's answer
};
