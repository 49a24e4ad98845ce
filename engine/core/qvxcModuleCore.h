// The module base: what every module kind gets without code of its own.
// Parameter access under the engine lock (with the module on/off switch, id
// 114, answered here), preset blobs, guard words, preparation, the processing
// entries for caller-owned buffers, the 100 ms start ramps, two half-band
// pairs and the bookkeeping of the module's panel.
//
// A module supplies its name, category, state record (size, defaults, copy in
// and out), parameter setter and getter, processing and optionally the other
// hooks. Its constructor loads the factory defaults through OnSetPreset(null).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/core/Xi_miscCoreAccess.h"
#include "base/core/qvxcSampleBuffer.h"
#include "dsp/resampling/qvxcHalfbandPair.h"

template <typename T, int Q>
class qvxcGenericNative;

template <typename T, int Q>
class qvxcModuleCore : public Xi_miscCoreAccess {
public:
    // Members as a new module has them; the engine sets the process channels
    // when it creates the module (resetProcessChannels).
    explicit qvxcModuleCore(qvxcGenericNative<T, Q>* engine);
    ~qvxcModuleCore() override;

    int32_t getSplitterRole() override { return QVX_SPLITTER_NONE; }
    bool isActive() override { return m_bPrepared && m_bEnabled; }
    void setEnabled(bool enabled) override { m_bEnabled = enabled; }
    int32_t reservedOperation(int32_t, int32_t, int32_t) override { return 0; }

    bool setParameterTextLocked(int32_t id, const std::string& text) override;
    bool setParameterBool(int32_t id, bool value) override;
    bool setParameterInt(int32_t id, int32_t value) override;
    bool setParameterFloat(int32_t id, float value) override;
    bool getParameterArrayLocked(int32_t id, float* values, int32_t count) override;
    bool getParameterTextLocked(int32_t id, std::string* text) override;
    bool getParameterBool(int32_t id, bool* value) override;
    bool getParameterInt(int32_t id, int32_t* value) override;
    bool getParameterFloat(int32_t id, float* value) override;

    // QVX_BLOB_SHORT and QVX_BLOB_LONG; 0 for any other type.
    int32_t getPresetBlobSize(int32_t type) override;
    // Null for an unknown type. The caller frees the block with delete[].
    uint8_t* getPresetBlob(int32_t type) override;
    // Factory defaults, enabled; the process channels stay. Answers
    // OnSetPreset's result.
    int32_t resetPreset() override;
    // Caller holds the engine lock or the module is out of the chain. A blob
    // of the exact size for its type (or a shorter one from a module that
    // accepts older presets) is loaded: answer of OnSetPreset. Anything else
    // is refused before the module is touched: answer 0, module unchanged.
    // So is a record that the kind's OnSetPreset refuses (answers 0): the
    // header's enabled flag and channels apply only to a record taken.
    int32_t setPreset(const uint8_t* blob, int32_t length, int32_t type) override;

    // prepare: the module's lock taken (the engine's while in the rack),
    // blocks skipped meanwhile only when they reach the module (playsInRack);
    // re-arms the start ramps. unprepare: the same; the ramps stay.
    void prepare() override;
    void unprepare() override;
    bool isPrepared() override { return m_bPrepared; }
    void forgetGUI() override { m_pGUI.store(nullptr); }
    int32_t getProcessChannels() override { return m_iProcessChannels; }
    void setProcessChannels(int32_t channels) override { m_iProcessChannels = channels; }

    int32_t fillTweakDialog(qvxTweakBoard*) override { return 0; }
    bool fillTonestackPage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillTubePage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillMikingPage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillSpeakersPage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillCabinetBoxPage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillGenfilterPage(qvxTweakEntry*, int32_t) override { return false; }
    float getStatusValue() override { return 0.0f; }
    bool* getDebugFlag() override { return &m_bDebugFlag; }
    float* getDebugValue() override { return &m_fDebugValue; }

    // The engine's internal rate: the host rate, four times it in the
    // 64-bit engine.
    float getSampleRate() override;
    void doSkipProcessing() override;
    void dontSkipProcessing() override;
    std::recursive_mutex* getLock() override;
    // A module built beside the rack (a program's next rack, a module about
    // to be inserted) is reached by no block: its preparation and its setters
    // then neither skip the engine's processing nor take the engine lock,
    // but a lock of its own, so that the rack plays on while it is built.
    // The engine marks it before it reaches it from the building thread, and
    // clears the mark under its lock as the module joins the chain (and sets
    // it again once one has left the chain for good).
    void setOffRack(bool off) { m_bOffRack.store(off); }
    bool isOffRack() const { return m_bOffRack.load(); }
    // Whether blocks reach the module now: it is in the engine's chain and
    // not marked off the rack. Takes the engine lock for the look.
    bool playsInRack();
    // The start ramps end at once: the engine fades a rack it swapped in
    // itself.
    void skipStartRamps();

    // No lock: the caller holds it or the module is not in a running chain.
    // Grows the module's own buffers when count exceeds them.
    void processFloatBuffers(float** channels, int32_t count, int32_t channelCount) override;
    void processDoubleBuffers(double** channels, int32_t count, int32_t channelCount) override;

    std::string getDefaultCabinet() override { return std::string(); }
    bool acceptsDefaultCabinet() override { return false; }
    void loadDefaultCabinet(const std::string&) override {}
    void refreshGUI() override { m_bGUIMarked.store(true, std::memory_order_release); }
    bool takeGUIMark() override { return m_bGUIMarked.exchange(false, std::memory_order_acq_rel); }

    void resetProcessChannels() override { setProcessChannels(getDefaultProcessChannels()); }
    // OnPrepare: engine lock held, blocks skipped meanwhile; may allocate.
    void OnPrepare() override {}
    // OnUnprepare: engine lock held, blocks skipped meanwhile.
    void OnUnprepare() override {}
    // OnResume: engine lock held, blocks skipped meanwhile, the module just
    // prepared afresh for a host's resume: forgets what a prepare keeps of
    // the sound before (filter histories, modulation lines).
    virtual void OnResume() {}
    // Engine lock held, GUI thread: the module's panel. Modules whose panel
    // is built beside them override it; otherwise the rack makes the panel.
    qvxPanelHandle createGUIPanel(qvxWindowHandle parent, void* extra) override;
    void OnMidiMessage(int32_t, int32_t, int32_t) override {}
    bool acceptsOlderPresets() override { return false; }
    bool hasStateSize(int32_t n) override { return getStateSize() >= n; }
    bool setParameterText(int32_t, const std::string&) override { return false; }
    bool setParameter(int32_t, float, int32_t, bool) override { return false; }
    // The typed setters call it first, off the engine lock (unless their
    // caller holds it), one thread per module at a time: a module derives
    // what is heavy for the new value (coefficient tables) into storage of
    // its own, which setParameter takes over under the lock when ownsDerived()
    // and the derivation still fits the state; otherwise setParameter
    // derives under the lock as before.
    virtual void deriveParameter(int32_t, float, int32_t, bool) {}
    // Whether this thread is the one whose derivation is staged.
    bool ownsDerived() const;
    bool getParameterArray(int32_t, float*, int32_t) override { return false; }
    bool getParameterText(int32_t, std::string*) override { return false; }
    bool getParameter(int32_t, float*, int32_t*, bool*) override { return false; }
    int32_t getDefaultProcessChannels() override { return 2; }

    // Audio thread, engine lock held: fades the module's input (input true)
    // or output in over 100 ms after each prepare. buffers holds two.
    virtual void applyStartRamps(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount, bool input);
    // process: audio thread, engine lock held; must not allocate or block.
    // One block in place on the first channelCount buffers.
    virtual void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    // Audio thread, engine lock held: process() under the NaN rule, the way
    // every caller runs a block. Modules store what they compute unflushed
    // (audio threads run with flush-to-zero and denormals-are-zero); NaN or
    // infinity in the block's input or output returns the module to rest
    // (OnRest) and zeroes the output from the first such sample on, counted
    // for the idle worker's report. One pass over input and output per block;
    // inputFinite skips the input's when the caller knows the block passed
    // such a pass unchanged (the module before's output).
    void processChecked(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount, bool inputFinite = false);
    // OnRest: audio thread, engine lock held; must not allocate or block.
    // Returns what the module keeps of earlier blocks (filter histories,
    // delay lines, envelopes, feedback memories) to the rest a preparation
    // leaves it in; parameters and designs stay. The base's half-band pairs
    // are cleared before it is called.
    virtual void OnRest() {}
    // Audio thread, engine lock held: how many samples at the internal rate
    // the module still sounds after its input fell silent (delay lines,
    // reverberation: until they decay to -80 dB); 0 for modules that hold
    // no sound. The engine runs the chain that long on silence.
    virtual int64_t getTailSamples() { return 0; }
    // Engine lock held: how many samples at the internal rate the module
    // delays its sound (its shortest path from input to output).
    virtual int32_t getLatencySamples() { return 0; }
    // Whether the start ramps still run. The engine runs the chain on
    // silence meanwhile: the fade keeps time, and what the module settles
    // into after a prepare stays under it.
    bool areStartRampsActive() const { return m_bInputRampActive || m_bOutputRampActive; }
    // Samples a feedback loop of loopSamples with gain loopGain (magnitude)
    // takes to fall to -80 dB, after the first pass; at most capSamples.
    static int64_t feedbackTail(double loopSamples, double loopGain, double capSamples);
    // The merge module mixes chains A and B into out; audio thread.
    virtual void processMerge(qvxcSampleBuffer<T>* chainA, qvxcSampleBuffer<T>* chainB, qvxcSampleBuffer<T>* out,
                              int32_t count, int32_t channelCount);

    // Engine lock taken: the module's panel, made on the first call.
    qvxPanelHandle getGUI(qvxWindowHandle parent, void* extra);
    // Engine lock taken: destroys the panel, then tests the guard words.
    void destroyGUI();
    // Tests the guard words; logs each bad one and shows one message box.
    // Answers true when all are sound.
    bool checkGuardBytes(const char* context);

    qvxPanelHandle getPanel() const { return m_pGUI.load(); }
    qvxcGenericNative<T, Q>* getEngine() const { return m_pEngine; }

protected:
    uint32_t* pCheckGuardBytes00 = nullptr;   // guard words in the state record; null = untested
    uint32_t* pCheckGuardBytes01 = nullptr;
    uint32_t* pCheckGuardBytes02 = nullptr;
    uint32_t* pCheckGuardBytes03 = nullptr;
    bool m_bPrepared = false;                 // prepared for the current stream
    std::atomic<qvxPanelHandle> m_pGUI{nullptr};   // the module's panel, not owned; null while none
    std::atomic<bool> m_bGUIMarked{false};    // refreshGUI asked, the GUI's tick has not shown it yet
    bool m_bInputRampActive = true;           // start ramps still running
    bool m_bOutputRampActive = true;
    T m_inputRampGain = 0;                    // current start ramp gains
    T m_outputRampGain = 0;
    std::atomic<bool> m_bOffRack{false};      // built beside the rack (setOffRack)
    std::recursive_mutex m_offRackLock;       // the lock while off the rack
    qvxcHalfbandPair<T> m_halfband[2];        // for modules that change rate 2:1
    qvxcSampleBuffer<T> m_channelBuffers[2];  // for the processing entries
    qvxcGenericNative<T, Q>* m_pEngine;       // the engine that owns the module
    bool m_bEnabled = true;                   // switched off modules are passed over
    int32_t m_iProcessChannels = 2;           // 1 mono, 2 stereo in the chain
    bool m_bDebugFlag = false;                // the panel's debug toggle, GUI thread
    float m_fDebugValue = 1.0f;               // the panel's debug knob, GUI thread
    std::recursive_mutex m_deriveLock;        // held by the setter deriving for this module; only tried
    int32_t m_iDeriveDepth = 0;               // nested setters of the deriving thread; under m_deriveLock
    std::atomic<std::thread::id> m_deriveOwner{};   // the deriving thread; none while no setter derives

private:
    class DeriveScope;
    template <typename S>
    void processForeignBuffers(S** channels, int32_t count, int32_t channelCount);
};
