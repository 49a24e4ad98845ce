// The engine interface: every operation that a host, the format wrapper, the
// rack GUI or a module performs on an engine, in slot order. The generic
// engine qvxcGenericNative<T, Q> implements it, the product engine fills in
// what is pure there, and the format wrapper implements it once more to pass
// host calls to the engine that is current.
//
// Text is UTF-8. Byte blocks handed out are allocated with new[] and belong
// to the caller (delete[]).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/qvxGuiHandle.h"
#include "engine/core/qvxEngineTypes.h"

class qvxGUISink;
class qvxControlCallback;
class qvxPresetManager;
class qvxTextFile;

// The program-name buffer a VST 2 host passes: 24 characters and the end.
constexpr int32_t QVX_PROGRAM_NAME_BUFFER = 25;

class Xi_miscNativeAccess {
public:
    virtual ~Xi_miscNativeAccess() = default;

    virtual void postCtor(int32_t forcedBank, int32_t forcedProgram) = 0;
    virtual qvxGUISize getModuleHeight() = 0;
    virtual qvxGUISink* getGUIPointer() = 0;
    virtual void forgetGUI() = 0;
    // The engine's own parameters: 202 input level, 28 output level.
    virtual bool setParameterBool(int32_t id, bool value) = 0;
    virtual bool setParameterInt(int32_t id, int32_t value) = 0;
    virtual bool setParameterFloat(int32_t id, float value) = 0;
    virtual bool getParameterBool(int32_t id, bool* value) = 0;
    virtual bool getParameterInt(int32_t id, int32_t* value) = 0;
    virtual bool getParameterFloat(int32_t id, float* value) = 0;
    virtual int32_t getGUIValue() = 0;
    virtual void loadDefaultPreset() = 0;
    virtual bool isProductEngine() = 0;
    virtual int32_t openModuleTweak(qvxPanelHandle panel) = 0;
    virtual qvxControlCallback* getControlCallback() = 0;

    // The chain.
    virtual int32_t getModuleIndex(Xi_miscCoreAccess* module) = 0;
    virtual bool moveModule(int32_t from, int32_t to) = 0;
    virtual void insertModuleLast(int32_t kind) = 0;
    virtual void deleteModule(Xi_miscCoreAccess* module) = 0;
    virtual void replaceModule(Xi_miscCoreAccess* module, int32_t kind) = 0;
    virtual void insertModuleAfter(Xi_miscCoreAccess* module, int32_t kind) = 0;
    // insertModuleAfter with a step for the new module once it is prepared
    // and before it joins the rack: what configure does (an impulse read, a
    // table built) waits for no block, and the module joins as configured,
    // between one pair of fades.
    virtual void insertConfiguredModuleAfter(Xi_miscCoreAccess* module, int32_t kind,
                                             const std::function<void(Xi_miscCoreAccess*)>& configure) = 0;
    virtual void insertModuleBefore(Xi_miscCoreAccess* module, int32_t kind) = 0;
    virtual int32_t getModuleCount() = 0;
    virtual bool prepareProcessing() = 0;
    virtual bool unprepareProcessing() = 0;
    virtual void setLimiter(bool on) = 0;
    virtual void setAuxFlag(bool flag) = 0;
    virtual bool getAuxFlag() = 0;
    virtual void measureModuleLoad() = 0;
    virtual std::string getLibraryCredits() = 0;
    virtual std::string getThanksCredits() = 0;
    // Silence blocks while the count is above zero; every skip is paired
    // with exactly one resume.
    virtual void doSkipProcessing(bool fast, bool noDelay) = 0;
    virtual void dontSkipProcessing() = 0;
    virtual std::vector<MODULE_CORE_INFO>& getModuleCores() = 0;
    virtual std::vector<MODULE_CATEGORY_INFO>& getModuleCategories() = 0;
    // qvxSplitterRole of the chain's module at index; QVX_SPLITTER_NONE past the chain.
    virtual int32_t getModuleSplitterRole(int32_t index) = 0;
    virtual int32_t findModuleCategory(const std::string& kindName) = 0;
    virtual std::recursive_mutex* getLock() = 0;
    virtual void addMidiMapEntry(int32_t module, int32_t parameter, int32_t kind, int32_t data1) = 0;
    virtual bool openMidiMap(qvxWindowHandle parent, int32_t module, int32_t parameter) = 0;
    virtual int32_t reserved0() = 0;
    virtual std::string getVendorAndProductName() = 0;
    // Meters, read by the GUI without the lock.
    virtual float getInputLevelDb() = 0;
    virtual float getInputLevelAfterGainDb() = 0;
    virtual float getOutputLevelDb() = 0;
    virtual float getLimiterLamp() = 0;
    virtual int32_t reserved1() = 0;
    virtual bool reserved2() = 0;
    virtual std::string getUserGuideName() = 0;
    virtual void OnOpenAbout(qvxWindowHandle parent) = 0;
    virtual int32_t loadEngineOptions() = 0;

    // Programs and banks.
    virtual bool selectBank(int32_t bank) = 0;
    virtual bool loadProgram(int32_t iPresetID) = 0;
    virtual int32_t saveProgram(const std::string& bankName, int32_t bank, const std::string& programName,
                                int32_t program) = 0;
    virtual bool clearPreset(bool keepStored) = 0;
    virtual int32_t getCurrentBank() = 0;
    virtual int32_t getCurrentProgramID() = 0;
    virtual bool exportBank() = 0;
    virtual bool importBank() = 0;
    virtual bool exportProgram(const std::string& extension) = 0;
    virtual int32_t importProgram(const std::string& extension) = 0;
    virtual void deleteBank(int32_t bank) = 0;
    virtual int32_t newBank() = 0;
    virtual std::string getProgramTypeName() = 0;

    virtual void resetInputHeldPeak() = 0;
    virtual void setInputAutoLevel(bool on) = 0;
    virtual void resetOutputHeldPeak() = 0;
    virtual void setOutputAutoLevel(bool on) = 0;
    virtual bool getLimiter() = 0;
    // Copies at most size - 1 characters and the end into buffer.
    virtual void getProgramName(char* buffer, int32_t size = QVX_PROGRAM_NAME_BUFFER) = 0;
    virtual std::string getProgramNameString() = 0;
    virtual void setProgramName(const char* name) = 0;
    virtual void setProgramNameString(const std::string& name) = 0;

    // Options ("options.ini" in the data folder).
    virtual qvxTextFile* openOptions(bool forWriting) = 0;
    virtual void closeOptions(qvxTextFile* file) = 0;
    virtual void setOptionBool(const std::string& key, bool value) = 0;
    virtual void writeOptionBool(qvxTextFile* file, const std::string& key, bool value) = 0;
    virtual bool getOptionBool(const std::string& key, bool defaultValue) = 0;
    virtual bool readOptionBool(qvxTextFile* file, const std::string& key, bool defaultValue) = 0;
    virtual bool writeOptionString(qvxTextFile* file, const std::string& key, const std::string& value) = 0;
    virtual void writeOptionInt(qvxTextFile* file, const std::string& key, int32_t value) = 0;
    virtual std::string readOptionString(qvxTextFile* file, const std::string& key,
                                         const std::string& defaultValue) = 0;
    virtual int32_t readOptionInt(qvxTextFile* file, const std::string& key, int32_t defaultValue) = 0;

    // GUI.
    virtual qvxGUISink* createGUI(qvxWindowHandle parent) = 0;
    virtual qvxPanelHandle getGUI(int32_t index, qvxWindowHandle parent, void* extra) = 0;
    virtual int32_t getModuleHeightInUse() = 0;
    virtual bool getProductFlag() = 0;
    // Whether controls offer "Midi learn..." and "Midi clear": off until the
    // standalone switches it on (a host maps MIDI by automation itself).
    virtual bool isMidiMappingEnabled() = 0;
    virtual void setMidiMappingEnabled(bool enabled) = 0;

    // Parameter map queries.
    virtual qvxParamMap& getParamMap() = 0;
    virtual std::string getMapEntryParameterName(qvxParamMap::iterator entry) = 0;
    virtual float reserved3() = 0;
    virtual bool getMapEntryMidi(qvxParamMap::iterator entry, int32_t* kind, int32_t* data1) = 0;
    virtual std::string getMapEntryModuleName(qvxParamMap::iterator entry) = 0;
    virtual int32_t getMapEntryModuleIndex(qvxParamMap::iterator entry) = 0;

    // Audio: one host block, on the audio thread.
    virtual void processHostBlockInterleaved(float* buffer, int32_t frames, int32_t channels) = 0;
    virtual void processHostBlock(float** inputs, float** outputs, int32_t frames) = 0;
    virtual int32_t getChannelCount() = 0;
    virtual std::string getVendorName() = 0;
    virtual std::string getProductName() = 0;
    virtual int32_t getAutomatableCount() = 0;
    virtual float getSampleRate() = 0;
    virtual float getInternalSampleRate() = 0;
    virtual void setExternalSampleRate(float rate) = 0;
    virtual void setChannels(int32_t channels) = 0;
    virtual int32_t reserved4() = 0;
    virtual int32_t reserved5() = 0;

    // Host automation.
    virtual AutomatableParameter* getAutomatableRecord(int32_t index) = 0;
    virtual bool sendAutomationInt(int32_t id, int32_t value) = 0;
    virtual bool sendAutomationBool(int32_t id, bool value) = 0;
    virtual bool sendAutomationFloat(int32_t id, float value) = 0;
    virtual float getHostAutomationFloat_0_1_Now(int32_t index) = 0;
    virtual float getHostAutomationFloat_Now(int32_t index) = 0;
    virtual bool setHostAutomation(int32_t index, float value) = 0;
    virtual bool setHostAutomationValue(int32_t index, float value) = 0;
    virtual void beginAutomationGesture() = 0;
    virtual void endAutomationGesture() = 0;

    // Program chunks and banks as byte blocks.
    virtual bool setPreset(const uint8_t* data, int32_t length, bool fromInternalBank) = 0;
    virtual bool getPreset(uint8_t** data, int32_t* length) = 0;
    virtual bool setBank(const uint8_t* data, int32_t length) = 0;
    virtual bool getBank(uint8_t** data, int32_t* length) = 0;
    virtual void resetPresetTimer() = 0;
    virtual bool testPresetTimerTooClose(int32_t milliseconds) = 0;
    virtual int32_t getPresetsInBank() = 0;
    virtual const char* getPresetNameIndexed(int32_t index) = 0;
    virtual int32_t getCurrentProgram() = 0;
    virtual int32_t onMidiMessage(int32_t status, int32_t data1, int32_t data2) = 0;
    virtual void OnStartStream() = 0;
    virtual void OnStopStream() = 0;
    virtual void notifyGUI(int32_t value) = 0;
    virtual bool isOversampling() = 0;
    virtual Xi_miscCoreAccess* findModuleByName(const char* name) = 0;
    virtual int32_t findModuleCore(const char* name) = 0;
    virtual void reservedNoOp0(int32_t value) = 0;
    virtual void reservedNoOp1(int32_t value) = 0;
    virtual qvxPresetManager* getPresetManager() = 0;
    // true: this engine fades in over its next block; false: it fades out.
    virtual void setSwitchFade(bool in) = 0;
    virtual void deleteModuleFromStock(const char* name) = 0;

    // The standalone program's frame: a menu bar an engine may add menus to
    // before it is shown, the commands of those menus (0 to 7), and the
    // stream's load in percent every 250 ms (-1 while no stream runs).
    virtual void extendMenuBar(qvxMenuBarHandle menuBar) = 0;
    virtual void customMenuCommand(int32_t index) = 0;
    virtual void showCpuLoad(float percent) = 0;
    // Makes every kind of the stock once and has the GUI write its panel's
    // documentation (GUI thread; the rack is untouched).
    virtual void writeModuleSnapshots() = 0;
    // Any thread but the audio thread: a module's setter is about to run off
    // the engine lock, as the host's typed setters do. Until the matching
    // end, a module the engine takes out of its chain is kept (unprepared,
    // out of the chain) and deleted by the last end. False: this engine
    // keeps none, and the caller holds the lock across the call instead.
    virtual bool beginOffLockCall() { return false; }
    virtual void endOffLockCall() {}
};
