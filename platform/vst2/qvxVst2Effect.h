// The plug-in side of the VST 2 interface: an object that owns its AEffect,
// turns the host's requests into virtual operations and talks back to the
// host. A plug-in derives from it and overrides what it handles; requests
// it does not handle answer 0.
//
// The checks at the door live here, so every derived effect gets them: texts
// written into the host's buffers are cut to the interface's lengths on a
// UTF-8 character boundary, a program outside 0..numPrograms-1, a rate that
// is not finite, not positive or above 768000 Hz, a parameter index outside
// 0..numParams-1 and a parameter value that is not finite are refused
// (refused() says why); effClose deletes the object.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vst2/qvxVst2Abi.h"

// Copies text into a host buffer of maxChars characters and the end, cut on
// a UTF-8 character boundary; a null text gives an empty one.
void qvxVst2CopyText(char* buffer, const char* text, int32_t maxChars);
// A text from a host buffer, read to at most maxChars bytes (a buffer the
// host did not end is not read beyond), cut on a character boundary.
std::string qvxVst2ReadText(const char* buffer, int32_t maxChars);

// The highest rate a host may set; above it nothing sensible runs.
constexpr float kVst2MaxSampleRate = 768000.0f;

class qvxVst2Effect {
public:
    qvxVst2Effect(qvxVst2HostCallback host, int32_t programs, int32_t parameters);
    virtual ~qvxVst2Effect() = default;
    qvxVst2Effect(const qvxVst2Effect&) = delete;
    qvxVst2Effect& operator=(const qvxVst2Effect&) = delete;

    AEffect* getAeffect() { return &m_effect; }
    // The object behind an AEffect this base made; null for anything else.
    static qvxVst2Effect* fromAeffect(AEffect* effect);

    // ------------------------------------------------ the host's requests
    virtual void open() {}
    virtual void suspend() {}
    virtual void resume() {}
    // A rate already checked; the base stores it.
    virtual void setSampleRate(float rate) { m_fSampleRate = rate; }
    virtual void setBlockSize(int32_t frames) { m_iBlockSize = frames; }
    virtual int32_t getBlockSize() { return m_iBlockSize; }
    // Audio thread.
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames);
    // Audio thread; writes silence unless a derived effect processes doubles.
    virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t frames);
    // Index and value already checked.
    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    virtual int32_t getProgram() { return 0; }
    // A program already checked against the count.
    virtual void setProgram(int32_t program);
    virtual void setProgramName(const char* name);
    // size: the buffer's length with the end.
    virtual void getProgramName(char* buffer, int32_t size);
    // Texts of any length; the base cuts them for the host.
    virtual std::string getParameterName(int32_t index);
    virtual std::string getParameterLabel(int32_t) { return std::string(); }
    virtual std::string getParameterDisplay(int32_t) { return std::string(); }
    virtual std::string getProgramNameIndexed(int32_t category, int32_t index);
    virtual std::string getEffectName() { return std::string(); }
    virtual std::string getVendorString() { return std::string(); }
    virtual std::string getProductString() { return std::string(); }
    virtual int32_t getVendorVersion() { return 0; }
    // Answers the size and sets data to a buffer the effect keeps.
    virtual int32_t getChunk(void** data, bool isPreset);
    virtual int32_t setChunk(void* data, int32_t size, bool isPreset);
    // Audio thread, before the block that follows.
    virtual int32_t processEvents(const VstEvents* events);
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
    virtual int32_t canDo(const char* text);
    virtual bool setProcessPrecision(int32_t) { return false; }
    // The editor. editGetRect sets *rect to a rectangle the effect keeps
    // (null when it has none); editOpen gets the host's native window.
    virtual bool editGetRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    virtual bool editOpen(void*) { return false; }
    virtual void editClose() {}
    virtual void editIdle() {}
    // A request refused at the door: what and why, for the effect's log.
    virtual void refused(int32_t opcode, const char* why);

    // ------------------------------------------------ telling the host
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    // The value goes to the effect's own setParameter, then to the host.
    void setParameterAutomated(int32_t index, float value);
    void beginEdit(int32_t index) { callHost(audioMasterBeginEdit, index); }
    void endEdit(int32_t index) { callHost(audioMasterEndEdit, index); }
    void wantEvents() { callHost(audioMasterWantMidi, 0, 1); }
    // The host's rate, when it gives a sensible one.
    void updateSampleRate();
    float hostSampleRate() const { return m_fSampleRate; }

protected:
    void setUniqueID(int32_t id) { m_effect.uniqueID = id; }
    void setNumInputs(int32_t n) { m_effect.numInputs = n; }
    void setNumOutputs(int32_t n) { m_effect.numOutputs = n; }
    void setNumParams(int32_t n) { m_effect.numParams = n; }
    void setFlag(int32_t flag, bool on) { m_effect.flags = on ? (m_effect.flags | flag) : (m_effect.flags & ~flag); }
    // The latency the host compensates, in samples.
    void setInitialDelay(int32_t samples) { m_effect.initialDelay = samples; }

private:
    static intptr_t dispatchEffect(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt);
    static void setParameterEntry(AEffect* effect, int32_t index, float value);
    static float getParameterEntry(AEffect* effect, int32_t index);
    static void processReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t frames);
    static void processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs, int32_t frames);
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    bool validParameter(int32_t index) const { return index >= 0 && index < m_effect.numParams; }

    AEffect m_effect{};                     // what the host sees; object points here
    qvxVst2HostCallback m_host;             // the host's callback; may be null in tests
    float m_fSampleRate = 44100.0f;         // the last rate the host gave
    int32_t m_iBlockSize = 1024;            // the last block size the host announced
};
