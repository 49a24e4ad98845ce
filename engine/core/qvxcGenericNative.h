// The generic engine: owns the chain of modules, the engine lock, the skip
// counter, the ramps and meters of the audio road, the parameter map, the
// automatable parameters, the CPU figures and the main panel pointer. The
// product engine derives from it and fills in what is pure here.
//
// Threads. The audio thread runs processHostBlock; it holds the engine lock
// from its input ramp through the chain, and never waits for it while an
// edit skips processing: such a block leaves silent. A host call (HostCall)
// that holds it is waited for only a slice of the block's period. Chain edits,
// preparation, programs, automation and the engine parameters take the same
// recursive lock on their own threads; the edits that hold it for long raise
// the skip counter first (qvxSkippingEdit). A program change and a module
// insert or replace hold it for long no more: the new modules are built and
// prepared beside the rack while it plays (off the rack, under their own
// locks), the sound fades out, the swap takes the lock for a pointer's work,
// and the sound fades back in along the same curve (SwapFade). A delete or a
// move builds nothing and only fades around its swap; the modules that
// leave are freed after it, off the lock.
// The skip counter, ramps, fade flags, meters and the critical thread id are
// atomics: other threads change them without the lock and the audio thread
// reads them once per block.
//
// Source files by concern: this header and qvxcGenericNative.cpp (object,
// skip convention, GUI hooks, accessors); _block.cpp (the audio road);
// _chain.cpp (chain, modules, parameter map, engine parameters, rate);
// _programs.cpp (program chunks, banks, map queries); _product.cpp (start-up,
// automation, MIDI, CPU figures); _options.cpp (options.ini).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Xi_miscNativeAccess.h"
#include "base/core/qvxControlCallback.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxcSampleBuffer.h"
#include "dsp/filters/qvxDenormalNoise.h"
#include "dsp/resampling/qvxcOversampler.h"

class qvxHostHooks;
class qvxMidiLearner;

// The critical thread id before the first block has told it.
constexpr uint32_t QVX_NO_THREAD = 0xcdcdcdcd;
// The system's dB convention: dB = 8.656 ln(x), x = exp(dB / 8.656).
constexpr double QVX_DB_DIVISOR = 8.656;
// Minus infinity in dB (gain 0).
constexpr float QVX_DB_SILENCE = qvxSilenceDb;
// Host blocks are run in pieces of at most this many frames until the host
// or the stream tells the longest block it will send (reserveHostBlock).
constexpr int32_t QVX_DEFAULT_HOST_PIECE = 1024;
// A host program change this soon after the host set a program chunk is the
// host replaying its own state: it waits for the guard's end.
constexpr int32_t QVX_PROGRAM_CHANGE_GUARD_MS = 1000;
// MIDI messages the audio thread leaves for the program worker while an
// edit holds the engine lock.
constexpr int32_t QVX_MIDI_QUEUE = 256;
// Skipped blocks reach the 64-bit engine's down-sampler in pieces of this
// many frames.
constexpr int32_t QVX_SILENT_CHUNK = 256;
// An edit that stops the sound lets it fade out over this long first (host
// time), so that no step is heard.
constexpr double QVX_SKIP_FADE_SECONDS = 0.02;
// The ramps after a skip, per sample at the host rate in both engines: the
// input's, and the output's slow and fast ones.
constexpr double QVX_INPUT_RAMP_STEP = 0.001;
constexpr double QVX_OUTPUT_RAMP_STEP = 0.0001;
constexpr double QVX_OUTPUT_RAMP_FAST_STEP = 0.05;
// The host rates the engine takes, in Hz: the deliveries' audio servers and
// hosts run between them, and every module's lines and tables are sized
// for at most the highest (four times it inside the 64-bit engine). A rate
// not above zero is no rate told, and falls back to 44100 Hz.
constexpr float QVX_LOWEST_RATE = 8000.0f;
constexpr float QVX_HIGHEST_RATE = 384000.0f;
// Most heap a program's modules may take together, prepared at the rate in
// use (bytes). A program, module or rate past it is refused and the rack
// kept: a host process must not lose gigabytes to one effect.
constexpr int64_t QVX_PROGRAM_MEMORY_BUDGET = int64_t(1) << 30;
// The engine's own parameters.
constexpr int32_t QVX_PARAM_INPUT_LEVEL = 202;
constexpr int32_t QVX_PARAM_OUTPUT_LEVEL = 28;

template <typename T, int Q>
class qvxcGenericNative;

// The current bank and program (-1: none), which host calls on any thread
// read without the engine lock.
struct qvxCurrentProgramIds {
    std::atomic<int32_t> iCurrentBank{-1};
    std::atomic<int32_t> iCurrentProgram{-1};
};

// Turns a skinned control's gestures into host edit gestures of its engine.
template <typename T, int Q>
class qvxcControlCallback_GN : public qvxControlCallback {
public:
    explicit qvxcControlCallback_GN(qvxcGenericNative<T, Q>* engine) : m_pEngine(engine) {}
    void controlPressed() override;
    void controlReleased() override;
    void controlReserved() override {}

private:
    qvxcGenericNative<T, Q>* m_pEngine;   // not owned
};

template <typename T, int Q>
class qvxcGenericNative : public Xi_miscNativeAccess {
public:
    using Module = qvxcModuleCore<T, Q>;
    using Chain = std::vector<Xi_miscCoreAccess*>;

    // Construction switches the session log on when asked, reads the engine
    // options and leaves an empty rack at 44100 Hz; postCtor does the rest.
    explicit qvxcGenericNative(qvxHostHooks* host);
    // Deletes the rack's modules, releases the bank manager and the control
    // callback.
    ~qvxcGenericNative() override;

    // ------------------------------------------------ engine interface, in slot order
    void postCtor(int32_t forcedBank, int32_t forcedProgram) override;
    qvxGUISize getModuleHeight() override = 0;
    qvxGUISink* getGUIPointer() override { return m_pGUI.load(); }
    void forgetGUI() override { m_pGUI.store(nullptr); }
    bool setParameterBool(int32_t id, bool value) override;
    bool setParameterInt(int32_t id, int32_t value) override;
    bool setParameterFloat(int32_t id, float value) override;
    bool getParameterBool(int32_t id, bool* value) override;
    bool getParameterInt(int32_t id, int32_t* value) override;
    bool getParameterFloat(int32_t id, float* value) override;
    int32_t getGUIValue() override;
    void loadDefaultPreset() override;
    bool isProductEngine() override { return false; }
    int32_t openModuleTweak(qvxPanelHandle) override { return 0; }
    qvxControlCallback* getControlCallback() override { return m_pControlCallback.get(); }
    int32_t getModuleIndex(Xi_miscCoreAccess* module) override;
    bool moveModule(int32_t from, int32_t to) override;
    void insertModuleLast(int32_t kind) override;
    void deleteModule(Xi_miscCoreAccess* module) override;
    void replaceModule(Xi_miscCoreAccess* module, int32_t kind) override;
    void insertModuleAfter(Xi_miscCoreAccess* module, int32_t kind) override;
    void insertConfiguredModuleAfter(Xi_miscCoreAccess* module, int32_t kind,
                                     const std::function<void(Xi_miscCoreAccess*)>& configure) override;
    void insertModuleBefore(Xi_miscCoreAccess* module, int32_t kind) override;
    int32_t getModuleCount() override { return int32_t(m_chain.size()); }
    bool prepareProcessing() override;
    bool unprepareProcessing() override;
    void setLimiter(bool on) override { m_bLimiter.store(on); }
    void setAuxFlag(bool flag) override { m_bAuxFlag = flag; }
    bool getAuxFlag() override { return m_bAuxFlag; }
    void measureModuleLoad() override;
    std::string getLibraryCredits() override = 0;
    std::string getThanksCredits() override = 0;
    void doSkipProcessing(bool fast, bool noDelay) override;
    void dontSkipProcessing() override;
    std::vector<MODULE_CORE_INFO>& getModuleCores() override { return m_moduleCores; }
    std::vector<MODULE_CATEGORY_INFO>& getModuleCategories() override { return m_moduleCategories; }
    int32_t getModuleSplitterRole(int32_t index) override;
    int32_t findModuleCategory(const std::string& kindName) override;
    std::recursive_mutex* getLock() override { return &m_lock; }
    void addMidiMapEntry(int32_t module, int32_t parameter, int32_t kind, int32_t data1) override;
    bool openMidiMap(qvxWindowHandle parent, int32_t module, int32_t parameter) override;
    int32_t reserved0() override { return 0; }
    std::string getVendorAndProductName() override;
    float getInputLevelDb() override;
    float getInputLevelAfterGainDb() override;
    float getOutputLevelDb() override;
    float getLimiterLamp() override;
    int32_t reserved1() override { return 0; }
    bool reserved2() override { return true; }
    std::string getUserGuideName() override = 0;
    void OnOpenAbout(qvxWindowHandle parent) override = 0;
    int32_t loadEngineOptions() override;
    bool selectBank(int32_t bank) override;
    bool loadProgram(int32_t iPresetID) override;
    // The tweak dialog closed: the program or preset that waited for it.
    void applyDeferredEdit();
    int32_t saveProgram(const std::string& bankName, int32_t bank, const std::string& programName,
                        int32_t program) override;
    bool clearPreset(bool keepStored) override;
    int32_t getCurrentBank() override { return m_programBank.iCurrentBank; }
    int32_t getCurrentProgramID() override { return m_programBank.iCurrentProgram; }
    bool exportBank() override;
    bool importBank() override;
    bool exportProgram(const std::string& extension) override;
    int32_t importProgram(const std::string& extension) override;
    void deleteBank(int32_t bank) override;
    int32_t newBank() override;
    std::string getProgramTypeName() override = 0;
    void resetInputHeldPeak() override { m_heldInputPeak.store(T(0)); }
    void setInputAutoLevel(bool on) override { m_bInputAutoLevel.store(on); }
    void resetOutputHeldPeak() override { m_heldOutputPeak.store(T(0)); }
    void setOutputAutoLevel(bool on) override { m_bOutputAutoLevel.store(on); }
    bool getLimiter() override { return m_bLimiter.load(); }
    void getProgramName(char* buffer, int32_t size = QVX_PROGRAM_NAME_BUFFER) override;
    // Under the engine lock: the program worker renames as it loads.
    std::string getProgramNameString() override
    {
        HostCall call(*this);
        qvxEngineLock lock(m_lock);
        return m_strProgramName;
    }
    void setProgramName(const char* name) override
    {
        HostCall call(*this);
        qvxEngineLock lock(m_lock);
        m_strProgramName = name ? name : "";
    }
    void setProgramNameString(const std::string& name) override
    {
        HostCall call(*this);
        qvxEngineLock lock(m_lock);
        m_strProgramName = name;
    }
    qvxTextFile* openOptions(bool forWriting) override;
    void closeOptions(qvxTextFile* file) override;
    void setOptionBool(const std::string& key, bool value) override;
    void writeOptionBool(qvxTextFile* file, const std::string& key, bool value) override;
    bool getOptionBool(const std::string& key, bool defaultValue) override;
    bool readOptionBool(qvxTextFile* file, const std::string& key, bool defaultValue) override;
    bool writeOptionString(qvxTextFile* file, const std::string& key, const std::string& value) override;
    void writeOptionInt(qvxTextFile* file, const std::string& key, int32_t value) override;
    std::string readOptionString(qvxTextFile* file, const std::string& key, const std::string& defaultValue) override;
    int32_t readOptionInt(qvxTextFile* file, const std::string& key, int32_t defaultValue) override;
    // GUI thread: the main panel, made on the first call; null when the
    // product engine made none.
    qvxGUISink* createGUI(qvxWindowHandle parent) override;
    qvxPanelHandle getGUI(int32_t index, qvxWindowHandle parent, void* extra) override;
    int32_t getModuleHeightInUse() override { return m_iModuleHeight; }
    bool getProductFlag() override { return isProductFlag(); }
    bool isMidiMappingEnabled() override { return m_midiMappingEnabled.load(); }
    void setMidiMappingEnabled(bool enabled) override { m_midiMappingEnabled.store(enabled); }
    qvxParamMap& getParamMap() override { return m_paramMap; }
    std::string getMapEntryParameterName(qvxParamMap::iterator entry) override;
    float reserved3() override { return 0.0f; }
    bool getMapEntryMidi(qvxParamMap::iterator entry, int32_t* kind, int32_t* data1) override;
    std::string getMapEntryModuleName(qvxParamMap::iterator entry) override;
    int32_t getMapEntryModuleIndex(qvxParamMap::iterator entry) override;
    // Audio thread.
    void processHostBlockInterleaved(float* buffer, int32_t frames, int32_t channels) override;
    void processHostBlock(float** inputs, float** outputs, int32_t frames) override;
    // Before a stream starts, while no block runs; may allocate: room in the
    // block path's own buffers for host blocks of up to frames, so that the
    // first blocks neither allocate nor touch fresh pages. Longer host
    // blocks are then run in pieces of frames.
    void reserveHostBlock(int32_t frames);
    // The longest piece a host block is run in (frames at the host rate).
    int32_t getHostPiece() const { return m_iHostPiece.load(); }
    // The longest piece a module should plan its blocks for: the longest
    // host block run since room was last reserved, in a piece, or the piece
    // itself before any has run. A stream that reserves far more room than
    // its callbacks bring (live audio keeps room for the longest a device may
    // ask) would otherwise have a convolver load with head blocks many times
    // its callbacks, and pay for each call as for a long block.
    int32_t getExpectedHostPiece() const;
    int32_t getChannelCount() override { return 2; }
    std::string getVendorName() override { return "Tolvik Electronics"; }
    std::string getProductName() override { return "Sample plug-in"; }
    int32_t getAutomatableCount() override { return int32_t(m_automatableIndex.size()); }
    float getSampleRate() override { return m_fSampleRate.load(); }
    float getInternalSampleRate() override;
    void setExternalSampleRate(float rate) override;
    void setChannels(int32_t channels) override;
    int32_t reserved4() override { return 0; }
    int32_t reserved5() override { return 0; }
    AutomatableParameter* getAutomatableRecord(int32_t index) override;
    bool sendAutomationInt(int32_t id, int32_t value) override;
    bool sendAutomationBool(int32_t id, bool value) override;
    bool sendAutomationFloat(int32_t id, float value) override;
    float getHostAutomationFloat_0_1_Now(int32_t index) override;
    float getHostAutomationFloat_Now(int32_t index) override;
    bool setHostAutomation(int32_t index, float value) override;
    bool setHostAutomationValue(int32_t index, float value) override;
    void beginAutomationGesture() override;
    void endAutomationGesture() override;
    bool setPreset(const uint8_t* data, int32_t length, bool fromInternalBank) override;
    bool getPreset(uint8_t** data, int32_t* length) override;
    bool setBank(const uint8_t* data, int32_t length) override;
    bool getBank(uint8_t** data, int32_t* length) override;
    void resetPresetTimer() override;
    bool testPresetTimerTooClose(int32_t milliseconds) override;
    int32_t getPresetsInBank() override;
    // This engine's own buffer, valid until its next call: one thread's.
    const char* getPresetNameIndexed(int32_t index) override;
    // Any thread: the name of program index of the current bank as
    // getPresetNameIndexed gives it (at most 127 bytes, never half a UTF-8
    // character), in a string of the caller's own.
    std::string getPresetNameIndexedString(int32_t index);
    int32_t getCurrentProgram() override;
    int32_t onMidiMessage(int32_t status, int32_t data1, int32_t data2) override;
    void OnStartStream() override;
    void OnStopStream() override;
    void notifyGUI(int32_t value) override;
    bool isOversampling() override { return Q != 0; }
    Xi_miscCoreAccess* findModuleByName(const char* name) override;
    int32_t findModuleCore(const char* name) override;
    void reservedNoOp0(int32_t) override {}
    void reservedNoOp1(int32_t) override {}
    qvxPresetManager* getPresetManager() override { return m_pPresetManager; }
    void setSwitchFade(bool in) override;
    void deleteModuleFromStock(const char* name) override;
    // Neither engine adds menus of its own.
    void extendMenuBar(qvxMenuBarHandle) override {}
    void customMenuCommand(int32_t) override {}
    void showCpuLoad(float percent) override;
    void writeModuleSnapshots() override;
    bool beginOffLockCall() override;
    void endOffLockCall() override;

    // A host's call under way, for as long as it lives. A block that finds
    // the engine lock held meanwhile tries it for at most an eighth of its
    // own period and past that is skipped (lockUnlessSkipping): no save,
    // load, program change or parameter call of a host stalls the sound.
    class HostCall {
    public:
        explicit HostCall(qvxcGenericNative& engine) : m_engine(engine) { m_engine.m_iHostCalls.fetch_add(1); }
        ~HostCall() { m_engine.m_iHostCalls.fetch_sub(1); }
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;

    private:
        qvxcGenericNative& m_engine;
    };
    // Blocks skipped so far because a host call held the lock too long.
    uint32_t getHostCallSkips() const { return m_iHostCallSkips.load(); }

    // ------------------------------------------------ memory
    // The most bytes a program's modules may take together; tests lower it.
    int64_t getMemoryBudget() const { return m_llMemoryBudget; }
    void setMemoryBudget(int64_t bytes) { m_llMemoryBudget = bytes; }
    // What module would take from the heap prepared at the internal rate, in
    // bytes. The generic engine knows no kind's needs and answers 0; the
    // product engine answers its kinds' measured figures.
    virtual int64_t estimateModuleBytes(Xi_miscCoreAccess* module, float internalRate);
    // Every module of chain at the internal rate.
    int64_t estimateChainBytes(const Chain& chain, float internalRate);

    // ------------------------------------------------ program requests
    // Any thread, the audio thread included: never waits, allocates or
    // logs. Records the program to load (the last request wins) and leaves
    // the load to the engine's program worker, which builds the new rack
    // while the old one plays and swaps them between the fades. Within the
    // guard after a host chunk the load waits for the guard's end.
    void requestProgram(int32_t program);
    // Off the audio thread: forgets a request not yet taken by the worker
    // (a program or chunk set directly overrides it).
    void cancelProgramRequest();
    // A program requested and not yet loaded (-1: none).
    bool isProgramRequestPending() const
    {
        return m_iPendingProgram.load() >= 0 || m_iLoadingProgram.load() >= 0;
    }
    // Stops the program worker; a load under way finishes first. The most
    // derived engine calls it before it tears down, the base once more.
    void stopProgramWorker();
    // Off the audio thread, while blocks come on it: a host's program chunk,
    // copied, left to the program worker (the last one wins over one not yet
    // taken), which builds the new rack while the old one plays on and swaps
    // them between the fades; the caller returns at once. False (nothing
    // recorded) for bytes without our chunk's header, or that could not be
    // copied: the caller loads them itself.
    bool requestPreset(const uint8_t* data, int32_t length);
    // Forgets a chunk not yet taken by the worker (a program set directly
    // overrides it).
    void cancelPresetRequest();
    // The chunk requested and not yet in the rack, copied into bytes; false
    // when there is none. A host saving meanwhile gets the program it set.
    bool getRequestedPreset(std::vector<uint8_t>& bytes);

    // ------------------------------------------------ the engine's own hooks
    // Called last by postCtor.
    virtual void OnPostCtor() {}
    // Engine lock held: make, drop and refresh the main panel.
    virtual qvxGUISink* OnCreateGUI(qvxWindowHandle parent) = 0;
    virtual void OnDestroyGUI() = 0;
    virtual void OnRefreshGUI() = 0;
    // Audio thread, engine lock held: one block of n samples (the internal
    // length) through the chain, in place on the scratch buffers.
    virtual bool processBlock(int32_t n);
    // The program chunk: reader and writer.
    virtual bool OnSetPreset(const uint8_t* data, int32_t length, bool flag);
    virtual bool OnGetPreset(uint8_t** data, int32_t* length, bool skip);
    virtual void OnBankChanged() {}
    virtual void OnProgramChanged() {}
    virtual std::string getAutomatableName(int32_t index);
    virtual bool isProductFlag() { return false; }
    // Engine lock taken: prepare or unprepare every module of the chain.
    virtual bool OnPrepareProcessing();
    virtual bool OnUnprepareProcessing();
    virtual const char* getChunkMagic() = 0;
    virtual bool isKnownChunkMagic(const uint8_t* data) = 0;
    virtual bool dispatchMidiMessage(int32_t status, int32_t data1, int32_t data2);
    virtual float reserved6() { return 0.0f; }
    // Fill the module categories and the module registry (product engine).
    virtual void LoadModuleCoreCategories() = 0;
    virtual void LoadModuleCoreList() = 0;

    // ------------------------------------------------ chain internals
    // Engine lock taken. Puts a module made for this engine into the chain at
    // position (clamped to 0..count), prepares it and asks the rack to
    // rebuild. The engine owns it from then on. Null does nothing. A merge
    // module brings splitters A and B in front of it.
    void insertModuleAt(Xi_miscCoreAccess* module, int32_t position);
    // Whether the chain has room for made (a merge brings its two splitters)
    // within the modules a program may hold; if not, the player is told and
    // made is deleted.
    bool roomForModule(Xi_miscCoreAccess* made);
    // Engine lock taken, a program's new rack made beside the chain: every
    // module of fresh prepared, the chain's unprepared first to free their
    // memory; false when one could not be, the chain then prepared again and
    // fresh left unprepared. The order for a rack that cannot be prepared
    // while the old one keeps its memory.
    bool prepareFreshRack(Chain& fresh);

    // ------------------------------------------------ racks built beside the chain
    // While it lives, the sound is faded out (the half cosine of
    // QVX_SKIP_FADE_SECONDS) and blocks run on silent; once it is gone they
    // fade back in along the same curve. Made without the engine lock held,
    // before the swap takes it; the swap under it is only a pointer's work.
    class SwapFade {
    public:
        explicit SwapFade(qvxcGenericNative& engine) : m_engine(engine)
        {
            m_engine.m_iSwapFades.fetch_add(1);
            m_engine.awaitSilentOutput();
        }
        ~SwapFade() { m_engine.m_iSwapFades.fetch_sub(1); }
        SwapFade(const SwapFade&) = delete;
        SwapFade& operator=(const SwapFade&) = delete;

    private:
        qvxcGenericNative& m_engine;
    };
    // Marks a module just made as built beside the rack (setOffRack).
    static void keepOffRack(Xi_miscCoreAccess* module) { core(module)->setOffRack(true); }
    // Off the engine lock: every module of rack, off the rack, prepared at
    // the rate and block room in use, side by side on the processors there
    // are; false when one could not get its memory (said in the log), every
    // one of them then unprepared again.
    bool prepareOffRack(Chain& rack);
    // What each module of rack draws while it is prepared, taken in the
    // rack's order: the rack sounds the same whichever thread prepares which
    // module, and whether they are prepared one by one or side by side.
    static std::vector<uint32_t> preparationSeeds(const Chain& rack);
    // Engine lock taken, the sound faded out: a module prepared beside the
    // rack joins it, prepared again when the rate or the block room changed
    // since preparedIn (a generation of getPrepareGeneration), and without
    // start ramps when the blocks faded the sound out: the fade-in stands for
    // them. False when it could not get its memory again.
    bool joinRack(Xi_miscCoreAccess* module, uint32_t preparedIn);
    // Engine lock NOT held, modules already out of the chain with their
    // panels told: unprepared and deleted here, off the audio thread.
    void retireOffLock(Chain& gone);
    // Counts changes of the rate and of the block room, which a module
    // prepared beside the rack must be prepared again for.
    uint32_t getPrepareGeneration() const { return m_iPrepareGeneration.load(); }
    // Off the engine lock, a module just made for an insert: inserted at
    // anchor's position plus offset (anchor null: at the end) between the
    // fades, prepared beside the rack while it plays on, and then, still
    // beside it, given to configure when there is one. Made is deleted when
    // it does not fit or anchor left the chain meanwhile.
    void insertBuilt(Xi_miscCoreAccess* made, Xi_miscCoreAccess* anchor, int32_t offset,
                     const std::function<void(Xi_miscCoreAccess*)>& configure = {});
    // Engine lock taken: prepares module, or answers false when its prepare
    // could not get its memory (or failed otherwise): said in the log, the
    // module left unprepared, and nothing thrown on towards the host.
    bool prepareModule(Xi_miscCoreAccess* module);
    // A new module prepared beside a rack of rackBytes that plays on
    // meanwhile, with the prepare generation it was made at: false, and made
    // deleted, when the two do not fit the budget or the heap.
    bool prepareBesideRack(Xi_miscCoreAccess* made, int64_t rackBytes, float rate, uint32_t* generation);
    // Engine lock taken: whether a rack that needs bytes at the internal
    // rate stays within the budget; if not, the player is told that what is
    // refused and the rack kept.
    bool withinMemoryBudget(int64_t bytes, float internalRate, const char* what);
    // Engine lock taken: the player told that what could not get its memory
    // and the rack was kept.
    void tellNoMemory(const char* what);
    // Engine lock taken: panel destroyed, unprepared, deleted, erased; a
    // splitter module takes every splitter module along. The position must
    // address a module; it is lowered for the caller by 2 for a merge, by 1
    // for splitter B, and kept within 0..count. With gone given, the modules
    // that left are put there instead, off the rack and still prepared, for
    // retireOffLock once the lock is let go.
    void removeModuleAt(int32_t& position, Chain* gone = nullptr);
    // Engine lock taken, a merge module just inserted at position: splitter
    // B, then splitter A go in front of it, prepared and mapped.
    void insertSplitterGroup(int32_t position);
    // Engine lock taken: one module's panel destroyed, erased and its map
    // entries removed; then unprepared and deleted, or with gone given put
    // there off the rack.
    void destroyModuleAt(int32_t position, Chain* gone);
    // Off the audio thread, engine lock held or not (a rack built beside the
    // chain is made without it): a new module of registry index `kind`, not
    // in the chain; null when the kind is unknown or cannot be created.
    Xi_miscCoreAccess* createNewModule(uint32_t kind, bool requestDefaultCabinet);
    Xi_miscCoreAccess* createNewModule(const char* kindName);
    // Engine lock taken, the module out of the chain and its panel told:
    // deleted now, or by the last off-lock call still under way.
    void retireModule(Xi_miscCoreAccess* module);
    // Engine lock taken: deletes every module, first to last, and empties map.
    void deleteCurrentModules(qvxParamMap& map, Chain& chain);
    // Parameter map upkeep for chain edits.
    // Whether the module at a chain position (negative: the engine) answers
    // the id through the typed get its stock type selects.
    bool isParameterMappable(Chain& chain, int32_t module, int32_t parameter);
    void clearParamMap(qvxParamMap& map, Chain& chain, int32_t position);
    void insertParamMap(qvxParamMap& map, Chain& chain, int32_t position);
    void mapAllParameters(qvxParamMap& map, Chain& chain, int32_t position);
    void verifyParamMap(qvxParamMap& map, Chain& chain);
    void makeParameterMappable(qvxParamMap& map, Chain& chain, int32_t module, int32_t parameter, int32_t kind,
                               int32_t data1);
    // Sets one engine level in dB and its gain; output false is the input.
    void setLevelDB(T dB, bool output);
    void loadCpuFigures();
    // The bank that start-up selects: the one the player chose last while it
    // is on disk, else the first bank on disk; with none, a new empty bank
    // 0, so that a first start has somewhere to save.
    int32_t getStartupBank();
    // Construction only: offers a stock parameter to the host under the next
    // automatable index; its cache starts at its minimum.
    void makeAutomatable(int32_t id);

    // ------------------------------------------------ state for the host road and for tests
    // The latency the host is told: the chain's modules' delays at the host
    // rate and the 64-bit engine's resampler, in host samples.
    int32_t getLatencySamples() const { return m_iLatency.load(); }
    // Off the audio thread: works the latency out again and tells the host
    // when it changed. Edits call it as the last of them ends.
    void updateLatency();
    // Whether the last block ran the chain (false: skipped, silent or idle).
    bool didLastBlockRunChain() const { return m_bChainRan.load(); }
    // Samples at the internal rate the chain still runs on silence.
    int64_t getTailLeft() const { return m_llTailLeft; }
    Chain& getChain() { return m_chain; }
    int32_t getSkipCounter() const { return m_iSkipCounter.load(); }
    bool isAudioWaitingForLock() const { return m_bAudioWaitsForLock.load(); }
    uint32_t getCriticalThreadId() const { return m_iCriticalThreadId.load(); }
    T getInputRamp() const { return m_inputRamp.load(); }
    T getOutputRamp() const { return m_outputRamp.load(); }
    bool isFastRamp() const { return m_bFastRamp.load(); }
    bool isNoDelay() const { return m_bNoDelay.load(); }
    bool getSwitchFadeIn() const { return m_bSwitchFadeIn.load(); }
    bool getSwitchFadeOut() const { return m_bSwitchFadeOut.load(); }
    int32_t getChannels() const { return m_iChannels.load(); }
    bool getMono() const { return m_bMono; }
    void setMono(bool mono) { m_bMono = mono; }
    qvxHostHooks* getHost() const { return m_pHost; }
    const std::string& getInstallFolder() const { return m_strInstallFolder; }

protected:
    // A module of this engine seen through its interface.
    static Module* core(Xi_miscCoreAccess* module) { return static_cast<Module*>(module); }
    // Restarts both ramps, from any thread: at once for whoever reads them,
    // and again as the next block begins, whatever a block under way
    // writes back.
    void resetRamps();
    // n samples of anti-denormal noise ((rand & 0x3ff) - 512) x 1e-20.
    void makeNoiseBuffer(int32_t n);
    // Audio thread, engine lock held: the host block in the scratch buffers
    // through fades and the chain. Only the first piece of a host block
    // counts as its length.
    void runHostBlock(int32_t frames, int32_t channels, bool firstPiece);
    // Off the audio thread, before an edit stops the sound: waits until the
    // audio thread reports its output faded out. Returns at once on the audio
    // thread, when no stream runs or while the audio thread waits for a lock
    // the caller may hold (it holds an engine lock); gives up when blocks stop
    // coming.
    void awaitSilentOutput();
    // Audio thread, on the chain's n output samples at the internal rate:
    // fades the output out while an edit waits to stop the sound, and back
    // in if it went away.
    void applySkipFade(int32_t n, int32_t channels);
    // Audio thread: takes the engine lock for a host block of frames, or
    // answers false (lock not taken) when an edit that skips processing
    // holds or wants it, or a host call keeps it past the block's patience.
    bool lockUnlessSkipping(std::unique_lock<std::recursive_mutex>& lock, int32_t frames);
    // Audio thread, engine lock not taken: a skipped piece of frames (the
    // caller wrote its silence); the ramps start again.
    void skippedBlock(int32_t frames, int32_t channels, bool firstPiece);
    // 64-bit engine, audio thread, a skipped block: frames (at most
    // QVX_SILENT_CHUNK) of one channel's input (every stride-th float; null:
    // silence) through the up-sampler, silence through the down-sampler;
    // answers the frames for the host.
    const T* skippedResample(const float* in, size_t stride, int32_t channel, int32_t frames);
    // Audio thread: the channels, the critical thread and the block length.
    void noteBlockFacts(int32_t frames, int32_t channels, bool firstPiece);
    // Off the audio thread: logs the critical thread and the block length
    // once each time the audio thread has learned a new one.
    void reportBlockFacts();
    // 64-bit engine, audio thread: the block's channels in the scratch
    // buffers raised from n to 4n samples (answers 4n), and brought back
    // from 4n to n samples (answers n). Both take the block's channel count,
    // so a host changing it meanwhile cannot leave a channel at 4n.
    int32_t upsampleBlock(int32_t n, int32_t channels);
    int32_t downsampleBlock(int32_t n, int32_t channels);
    // The output limiter over the processed block of n samples, c channels,
    // whose largest magnitude is peak.
    void limitOutput(int32_t n, int32_t c, T peak);
    // Normalising: raises the held peak to peak and moves the level a tenth
    // of the way towards the one that puts it at -3 dB (at most +16 dB).
    void normalizeLevel(std::atomic<T>& heldPeak, T peak, bool output);
    // Audio thread, engine lock held: the chain's tail in internal samples;
    // whether a module of the chain still fades in.
    int64_t chainTail();
    bool areStartRampsActive();
    // Runs one module of the chain on a block, with its start ramps.
    // inputFinite: the block's channels passed the NaN rule's check
    // unchanged since. Answers whether they have now.
    bool runModule(Module* module, qvxcSignalBlock<T>& block, int32_t n, int32_t c, bool inputFinite);
    void mergeChains(Module* merge, int32_t n, int32_t c);
    // Both host setters of an automatable parameter: value is 0..1 when
    // normalised, else in parameter units.
    bool takeHostAutomation(int32_t index, float value, bool normalised);
    // The audio thread sets nothing that needs memory or a file
    // (Xi_miscCoreAccess::needsMemoryToSet): it hands such host values and
    // mapped MIDI moves to the program worker, which makes them.
    enum class MidiMoves { all, withoutMemory, needingMemory };
    // Engine lock taken: makes the moves of which kind the map binds to the
    // message; answers whether it passed by a move that needs memory.
    bool moveMappedParameters(int32_t status, int32_t data1, int32_t data2, MidiMoves which);
    // Audio thread: leaves a word for the worker's MIDI queue; false when full.
    bool pushMidiQueue(uint32_t word);
    // Audio thread: the last host value of stock id waits for the worker.
    void handOffHostAutomation(int32_t id, float value, bool normalised);
    // Program worker: offers the host values the audio thread handed over.
    void takeHandedOffAutomation();
    // Any thread: the host value handed over for id and not yet offered.
    bool handedOffAutomation(int32_t id, float* value, bool* normalised) const;
    // Per stock id: kHandedOff | kNormalised | the float's bits; 0 when none.
    static constexpr uint64_t kHandedOff = uint64_t(1) << 32;
    static constexpr uint64_t kNormalised = uint64_t(1) << 33;
    std::array<std::atomic<uint64_t>, QVX_STOCK_PARAMETERS> m_handedOffAutomation{};
    std::atomic<bool> m_bAutomationHandedOff{false};   // some id above waits
    static constexpr int32_t QVX_SEND_NOTHING = -1;
    static constexpr int32_t QVX_SEND_REFUSED = -2;
    int32_t automationSendIndex(int32_t id) const;
    int32_t automatableId(int32_t index) const;

    qvxcSignalBlock<T> m_mainBlock;             // walks the chain; views the scratch buffers during a block
    qvxcSignalBlock<T> m_chainA;                // own buffers of splitter chain A
    qvxcSignalBlock<T> m_chainB;                // own buffers of splitter chain B
    std::atomic<int64_t> m_llPresetTimer{0};    // ms of the last program set from the host
    qvxHostHooks* m_pHost;                      // the wrapper that made the engine; host hooks go there
    bool m_bAutomationEnabled = true;           // host automation on
    std::string m_strInstallFolder;             // installation folder, copied at construction
    qvxcSampleBuffer<T> m_scratch[2];           // the host block, per channel
    qvxcOversampler<T, Q> m_oversampler;        // the 64-bit engine's four-times resampler
    std::atomic<uint32_t> m_iCriticalThreadId{QVX_NO_THREAD};   // thread of the first block
    std::unique_ptr<qvxcControlCallback_GN<T, Q>> m_pControlCallback;   // owned
    std::atomic<bool> m_midiMappingEnabled{false};   // controls offer MIDI learn and clear
    qvxPresetManager* m_pPresetManager = nullptr;   // shared bank manager, released at destruction
    Chain m_chain;                              // the rack in processing order; owns the modules
    std::vector<CpuFigure> m_cpuFigures;        // per module kind, registry order
    std::atomic<int32_t> m_iChannels{-1};       // channels of the last block or setChannels
    std::atomic<float> m_fSampleRate{44100.0f}; // external (host) rate in Hz
    std::atomic<int32_t> m_iBlockLength{0};     // length of the last host block
    std::atomic<int32_t> m_iReportedBlockLength{0};         // the length the log last told
    std::atomic<uint32_t> m_iReportedThreadId{QVX_NO_THREAD};   // the critical thread the log last told
    std::atomic<int32_t> m_iSkipCounter{0};     // blocks are silent while above 0
    std::atomic<int32_t> m_iSkipWaiters{0};     // edits waiting for the fade-out before they skip
    std::atomic<int32_t> m_iSwapFades{0};       // swaps under way that keep the sound faded out (SwapFade)
    std::atomic<uint32_t> m_iPrepareGeneration{0};   // changes of rate or block room; under the lock
    bool m_bQuietSkip = false;                  // audio thread: the block skipped left a faded-out output as it was
    T m_skipFadePosition = T(0);                // audio thread: how far the fade before a skip has gone, 0..1
    std::atomic<bool> m_bOutputSilent{true};    // the last block left silent: faded out or skipped
    std::atomic<bool> m_bAudioWaitsForLock{false};   // the audio thread waits for a holder that does not skip
    std::atomic<int32_t> m_iHostCalls{0};       // host calls under way (HostCall)
    std::atomic<uint32_t> m_iHostCallSkips{0};  // blocks skipped for a host call that kept the lock
    std::atomic<uint32_t> m_iBlocksRun{0};      // host blocks seen, so waiters know the stream moves
    std::atomic<int32_t> m_iLastHostFrames{0};  // frames of the last host block
    std::atomic<int32_t> m_iLongestHostFrames{0};   // longest host block since room was last reserved
    // Module setters under way off the engine lock. Counted without a lock:
    // the audio thread begins and ends such calls (a host's automation in
    // its block) and never waits for another thread.
    std::atomic<int32_t> m_iOffLockCalls{0};
    std::mutex m_retiredLock;                   // guards the list below; never taken on the audio thread
    std::vector<Xi_miscCoreAccess*> m_retired;  // modules out of the chain that such a call may still reach
    std::atomic<T> m_inputRamp{T(0)};           // input gain after a skip, 1 when done
    std::atomic<T> m_outputRamp{T(-1)};         // output gain max(0, ramp) after a skip
    std::atomic<uint32_t> m_iRampRestarts{0};   // restarts of both ramps asked for, from any thread
    uint32_t m_iRampRestartsSeen = 0;           // audio thread: those its blocks have begun from
    std::atomic<bool> m_bSwitchFadeOut{false};  // fade this engine out over its next block
    std::atomic<bool> m_bSwitchFadeIn{false};   // fade it in over its next block
    qvxcSampleBuffer<T> m_noise;                // anti-denormal noise
    qvxDenormalNoise m_noiseSource;             // its values: this engine's own, whatever others draw
    std::array<AutomatableParameter, QVX_STOCK_PARAMETERS> m_automatable;   // by stock id
    std::vector<int32_t> m_automatableIndex;    // stock ids offered to the host, host order
    std::recursive_mutex m_lock;                // the engine lock
    std::atomic<qvxGUISink*> m_pGUI{nullptr};   // main panel, not owned; null while none
    std::string m_strProgramName;               // current program's name; under the engine lock
    qvxCurrentProgramIds m_programBank;         // current bank and program
    char m_presetNameIndexed[128] = "";         // getPresetNameIndexed's answer
    std::atomic<qvxMidiLearner*> m_pMidiMapDialog{nullptr};   // the MIDI map dialog while open; set and cleared under the lock
    std::atomic<bool> m_bFastRamp{false};       // output ramp climbs 0.05 per sample
    std::atomic<bool> m_bNoDelay{false};        // output ramp restarts at 0
    bool m_bMono = false;                       // inputs mixed to mono; part of the program
    std::atomic<T> m_limiterLamp{T(0)};         // 1 while the limiter acts
    T m_limiterGain = T(1);                     // current limiter gain
    T m_decay = T(0);                           // meter decay per block
    int32_t m_iDecayLength = 0;                 // block length the decay was computed for
    std::atomic<T> m_inputMeter{T(0)};          // smoothed input peak before the gain
    std::atomic<T> m_inputMeterAfterGain{T(0)}; // after the gain
    T m_inputLevelDb = T(0);                    // engine input level (parameter 202)
    T m_inputGain = T(1);                       // exp(m_inputLevelDb / 8.656)
    std::atomic<T> m_outputMeter{T(0)};         // smoothed output peak after the gain
    T m_outputLevelDb = T(0);                   // engine output level (parameter 28)
    T m_outputGain = T(1);                      // exp(m_outputLevelDb / 8.656)
    std::atomic<bool> m_bInputAutoLevel{false}; // normalise the input
    std::atomic<bool> m_bOutputAutoLevel{false};
    std::atomic<T> m_heldInputPeak{T(0)};       // largest input seen while normalising
    std::atomic<T> m_heldOutputPeak{T(0)};
    T m_silenceThreshold = T(0);                // exp(-80 / 8.656): -80 dB
    int32_t m_iModuleHeightOption = 0;          // rack units from the options, 2..16
    int32_t m_iModuleHeight = 0;                // rack units in use
    qvxParamMap m_paramMap;                     // the parameter map
    std::vector<MODULE_CATEGORY_INFO> m_moduleCategories;   // module chooser categories
    std::vector<MODULE_CORE_INFO> m_moduleCores;            // module registry
    // A tweak dialog is open: its pages hold records and components of the
    // chain's modules, so a program or a preset that arrives meanwhile (MIDI,
    // the host) waits, and only the last one is applied when it closes.
    std::atomic<bool> m_bTweakOpen{false};
    std::mutex m_deferredLock;
    // One program load at a time (the host's, the worker's, the GUI's): each
    // writes the current program and its name. Recursive for a host that
    // answers the load's notice with a load of its own. Never the audio
    // thread's.
    std::recursive_mutex m_programLoadSerial;
    int32_t m_deferredProgram = -1;             // a program id waiting, -1 none
    std::vector<uint8_t> m_deferredPreset;      // or a preset's bytes waiting
    bool m_bDeferredPreset = false;
    bool m_bDeferredFromBank = false;
    std::atomic<bool> m_bLimiter{false};        // output limiter on
    int32_t m_iCurrentAutomatableParameter = -1;   // automatable index under a host edit
    bool m_bAuxFlag = true;                     // kept for callers; the engine never reads it
    int64_t m_llMemoryBudget = QVX_PROGRAM_MEMORY_BUDGET;   // bytes a program's modules may take
    std::atomic<int32_t> m_iHostPiece{0};       // longest piece of a host block, frames; room reserved for it
    int64_t m_llTailLeft = 0;                   // internal samples the chain still runs on silence; audio thread
    std::atomic<bool> m_bChainRan{false};       // the last block ran the chain
    std::atomic<bool> m_bResetResampler{false}; // the audio thread starts the resampler afresh
    std::atomic<bool> m_bStartedUp{false};      // postCtor is done: a bank selected is the player's choice
    std::atomic<int32_t> m_iLatency{0};         // host samples, as last worked out
    int32_t m_iReportedLatency = -1;            // what the host was last told; under the lock
    int32_t m_iResamplerLatency = 0;            // where the 64-bit resampler puts an impulse, host samples
    qvxcSampleBuffer<T> m_silentPiece;          // QVX_SILENT_CHUNK frames at the internal rate, for skipped blocks
    std::atomic<int32_t> m_iPendingProgram{-1}; // program requested, not yet taken by the worker; -1 none
    std::atomic<int32_t> m_iLoadingProgram{-1}; // program the worker loads now; -1 none
    std::atomic<bool> m_bStopWorker{false};     // the program worker ends
    std::counting_semaphore<(1 << 30)> m_workerWake{0};   // a request or the stop for the worker
    std::thread m_programWorker;                // loads requested programs off the audio thread
    std::mutex m_presetRequestLock;             // guards the four below; never the audio thread's
    std::vector<uint8_t> m_requestedPreset;     // a host's chunk for the worker
    bool m_bPresetRequested = false;
    std::vector<uint8_t> m_loadingPreset;       // the chunk the worker loads now
    bool m_bPresetLoading = false;
    std::array<std::atomic<uint32_t>, QVX_MIDI_QUEUE> m_midiQueue{};   // status | data1 << 8 | data2 << 16
    std::atomic<uint32_t> m_iMidiQueueHead{0};  // next slot the audio thread writes
    std::atomic<uint32_t> m_iMidiQueueTail{0};  // next slot the worker reads

private:
    // The program worker's loop.
    void runProgramWorker();
    // Program worker: loads the chunk requested, if any; answers whether it did.
    bool loadRequestedPreset();
    // Milliseconds left of the guard after a host chunk; 0 when none.
    int64_t guardLeftMs() const;
    // Engine lock held: hands a message to the learning dialog or the dispatcher.
    int32_t deliverMidiMessage(int32_t status, int32_t data1, int32_t data2);
    // Audio thread: leaves a message for the worker; false when the queue is full.
    bool queueMidiMessage(int32_t status, int32_t data1, int32_t data2);
    // Program worker: dispatches the messages the audio thread left.
    void drainMidiQueue();
};
