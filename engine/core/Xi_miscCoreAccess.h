// The module interface: everything the engine, the program chunk, automation,
// MIDI, the rack GUI and the tweak dialog may ask of a module. Every module
// kind implements it through the module base qvxcModuleCore<T, Q>; callers
// never see a module's own class. The operations that carry samples of the
// module's type (start ramps, process, merge) belong to the module base,
// because a module only ever runs inside an engine of its own sample type.
//
// Byte blocks that an operation returns are allocated with new[] and belong
// to the caller, who frees them with delete[]. Text is UTF-8.
#pragma once

#include "base/core/qvxGuiHandle.h"
#include "base/core/qvxRecordIO.h"
#include "engine/core/qvxEngineTypes.h"
#include <cstdint>
#include <mutex>
#include <string>

class qvxTweakBoard;   // the tweak dialog derives from it
struct qvxTweakEntry;

// What a guarded word of a module's state record must hold.
constexpr uint32_t QVX_GUARD_BYTES = 0xccfdfefa;
// The module on/off parameter, answered by the module base itself.
constexpr int32_t QVX_PARAM_MODULE_ENABLE = 114;

// A preset blob is a header and the module's state record behind it. Both
// blob types open with the enabled word and the channels word, each
// QVX_SWITCH_ON or 0 (the channels word is on for one process channel); the
// long type adds the float 0.0 and eight reserved zero words, which a load
// passes over.
constexpr int32_t QVX_BLOB_ENABLED_OFFSET = 0;
constexpr int32_t QVX_BLOB_CHANNELS_OFFSET = 4;
constexpr int32_t QVX_BLOB_SHORT_HEADER_SIZE = 8;
constexpr int32_t QVX_BLOB_LONG_HEADER_SIZE = 44;

// The header size of a blob type; 0 for a type that is no blob type.
constexpr int32_t qvxBlobHeaderSize(int32_t type)
{
    return type == QVX_BLOB_SHORT ? QVX_BLOB_SHORT_HEADER_SIZE : type == QVX_BLOB_LONG ? QVX_BLOB_LONG_HEADER_SIZE : 0;
}

class Xi_miscCoreAccess {
public:
    virtual ~Xi_miscCoreAccess() = default;

    virtual const char* getModuleName() = 0;
    virtual int32_t getCategory() = 0;   // qvxModuleCategory
    virtual int32_t getSplitterRole() = 0;   // qvxSplitterRole
    // Prepared and enabled: the chain runs it.
    virtual bool isActive() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual int32_t reservedOperation(int32_t a, int32_t b, int32_t c) = 0;

    // Typed parameter access under the engine lock.
    virtual bool setParameterTextLocked(int32_t id, const std::string& text) = 0;
    virtual bool setParameterBool(int32_t id, bool value) = 0;
    virtual bool setParameterInt(int32_t id, int32_t value) = 0;
    virtual bool setParameterFloat(int32_t id, float value) = 0;
    virtual bool getParameterArrayLocked(int32_t id, float* values, int32_t count) = 0;
    virtual bool getParameterTextLocked(int32_t id, std::string* text) = 0;
    virtual bool getParameterBool(int32_t id, bool* value) = 0;
    virtual bool getParameterInt(int32_t id, int32_t* value) = 0;
    virtual bool getParameterFloat(int32_t id, float* value) = 0;
    // Whether setting id may take memory or read a file (an impulse built
    // again, a line rebuilt): the audio thread never sets such an id itself,
    // and a mapped controller or a host's automation that reaches it there
    // is handed to the engine's worker. Any thread; allocates nothing.
    virtual bool needsMemoryToSet(int32_t) { return false; }

    // Preset blobs: the module's whole state behind a short header, of
    // getStateSize() + qvxBlobHeaderSize(type) bytes.
    virtual int32_t getPresetBlobSize(int32_t type) = 0;
    virtual uint8_t* getPresetBlob(int32_t type) = 0;
    virtual int32_t resetPreset() = 0;
    virtual int32_t setPreset(const uint8_t* blob, int32_t length, int32_t type) = 0;

    virtual void prepare() = 0;
    virtual void unprepare() = 0;
    virtual bool isPrepared() = 0;
    // The panel was destroyed by its window parent: drop the pointer only.
    virtual void forgetGUI() = 0;
    virtual int32_t getProcessChannels() = 0;
    virtual void setProcessChannels(int32_t channels) = 0;

    // Tweak dialog: the module adds the pages of its circuit components.
    virtual int32_t fillTweakDialog(qvxTweakBoard* board) = 0;
    // A page opened from the module's own panel: the module fills the entry
    // (kind, records, components, flags) of its component number index, as
    // its board entry would have it; false when it has no such component.
    virtual bool fillTonestackPage(qvxTweakEntry* entry, int32_t index) = 0;
    virtual bool fillTubePage(qvxTweakEntry* entry, int32_t index) = 0;
    virtual bool fillMikingPage(qvxTweakEntry* entry, int32_t index) = 0;
    virtual bool fillSpeakersPage(qvxTweakEntry* entry, int32_t index) = 0;
    virtual bool fillCabinetBoxPage(qvxTweakEntry* entry, int32_t index) = 0;
    virtual bool fillGenfilterPage(qvxTweakEntry* entry, int32_t index) = 0;
    virtual float getStatusValue() = 0;
    // The panel's debug toggle and knob write these; what they change is the
    // module's own business (most ignore them).
    virtual bool* getDebugFlag() = 0;
    virtual float* getDebugValue() = 0;

    // The engine's internal rate, skip counter and lock, for the module.
    // Code outside the engine holds the lock through qvxModuleLock.
    virtual float getSampleRate() = 0;
    virtual void doSkipProcessing() = 0;
    virtual void dontSkipProcessing() = 0;
    virtual std::recursive_mutex* getLock() = 0;

    // Run the module once, in place, outside the chain, on 1 or 2 channels.
    virtual void processFloatBuffers(float** channels, int32_t count, int32_t channelCount) = 0;
    virtual void processDoubleBuffers(double** channels, int32_t count, int32_t channelCount) = 0;

    // Default cabinets: amplifiers name one, the cabinet module loads it.
    virtual std::string getDefaultCabinet() = 0;
    virtual bool acceptsDefaultCabinet() = 0;
    virtual void loadDefaultCabinet(const std::string& cabinet) = 0;
    // Any thread, the audio thread included: marks the module's panel to show
    // the module's state again, and nothing more (no allocation, no lock, no
    // call into the GUI). The rack's timer finds the mark and shows it on the
    // GUI thread within one tick; marks in between are shown once. A module
    // without a panel is marked all the same: a panel made meanwhile shows
    // the state as it is made.
    virtual void refreshGUI() = 0;
    // GUI thread, the module held (in the chain, or kept for an off-lock
    // call): whether refreshGUI marked it since the last take; clears it.
    virtual bool takeGUIMark() = 0;

    virtual void resetProcessChannels() = 0;
    virtual void OnPrepare() = 0;
    virtual void OnUnprepare() = 0;
    virtual qvxPanelHandle createGUIPanel(qvxWindowHandle parent, void* extra) = 0;
    virtual void OnMidiMessage(int32_t status, int32_t data1, int32_t data2) = 0;
    virtual int32_t OnSetPreset(const uint8_t* data, int32_t length) = 0;
    virtual bool acceptsOlderPresets() = 0;
    virtual int32_t getStateSize() = 0;
    virtual bool hasStateSize(int32_t n) = 0;
    virtual uint8_t* OnGetPreset() = 0;
    virtual bool setParameterText(int32_t id, const std::string& text) = 0;
    virtual bool setParameter(int32_t id, float f, int32_t i, bool b) = 0;
    virtual bool getParameterArray(int32_t id, float* values, int32_t count) = 0;
    virtual bool getParameterText(int32_t id, std::string* text) = 0;
    virtual bool getParameter(int32_t id, float* f, int32_t* i, bool* b) = 0;
    virtual int32_t getDefaultProcessChannels() = 0;
};
