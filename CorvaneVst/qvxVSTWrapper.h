// The effect a VST 2 host talks to: our VST 2 base first, then the engine
// interface qvxFormatWrapper. Requests go straight to the current engine
// (the format wrapper's own forwarding answers fixed values for automation,
// chunks and the preset timer, and switches engines, which a plug-in never
// does); the engine made at construction stays current. 128 programs as
// chunks, the engine's automatable parameters, MIDI from the host's event
// lists, the private channel of the RTAS shell, and the editor (wxVstEditor)
// where the library's GUI application runs. Editor requests are taken on
// wx's thread only: on any other they are logged and answered 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vst2/qvxVst2Effect.h"
#include "engine/wrapper/qvxFormatWrapper.h"

class wxVstEditor;

class qvxVSTWrapper : public qvxVst2Effect, public qvxFormatWrapper {
public:
    static constexpr int32_t PROGRAMS = 128;
    static constexpr int32_t UNIQUE_ID = qvxVst2FourCC("CvTr");   // hosts store it: never change it

    explicit qvxVSTWrapper(qvxVst2HostCallback host);
    ~qvxVSTWrapper() override;

    // ------------------------------------------------ VST 2 requests
    void open() override;
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override;
    // Audio thread. Starts with the parameter values the host set on it.
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    // Any thread. On the audio thread (the one that runs processReplacing)
    // it neither waits, allocates nor logs: it records the value (the last
    // one per parameter wins) for the start of the next block. On any other
    // it sets the value at once, under the engine lock.
    void setParameter(int32_t index, float value) override;
    // A value recorded and not yet set is answered as it was sent.
    float getParameter(int32_t index) override;
    int32_t getProgram() override;
    void setProgram(int32_t program) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* buffer, int32_t size = QVX_PROGRAM_NAME_BUFFER) override;
    std::string getParameterName(int32_t index) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t size, bool isPreset) override;
    int32_t getBlockSize() override { return 1024; }
    std::string getProgramNameIndexed(int32_t category, int32_t index) override;
    // Audio thread.
    int32_t processEvents(const VstEvents* events) override;
    std::string getEffectName() override;
    std::string getVendorString() override;
    std::string getProductString() override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    int32_t canDo(const char* text) override;
    void refused(int32_t opcode, const char* why) override;
    bool editGetRect(ERect** rect) override;
    bool editOpen(void* window) override;
    void editClose() override;
    void editIdle() override;
    // The editor; null where no GUI runs.
    wxVstEditor* getEditor() const { return m_pEditor.get(); }

    // ------------------------------------------------ host hooks of the engine
    void setParameterAutomatedBool(int32_t index, bool value) override;
    void setParameterAutomatedInt(int32_t index, int32_t value, int32_t minimum, int32_t maximum) override;
    void setParameterAutomatedFloat(int32_t index, float value, float minimum, float maximum) override;
    std::string getHostFormatName() override { return "VST"; }
    void beginEdit(int32_t index) override { qvxVst2Effect::beginEdit(index); }
    void endEdit(int32_t index) override { qvxVst2Effect::endEdit(index); }
    // The initial delay, and the host asked to read it again once it has
    // opened the effect.
    void reportLatency(int32_t samples) override;
    // The host reads parameters and program names again (its display
    // update). Told at once on the thread that finished the load; a load
    // finished on the audio thread is told at the next editor idle, since
    // hosts may not take requests from their audio thread.
    void parametersChangedAsAWhole() override;

    // ------------------------------------------------ what the private channel set
    int32_t getGuiOffsetX() const { return m_iGuiOffsetX.load(); }
    int32_t getGuiOffsetY() const { return m_iGuiOffsetY.load(); }
    const std::string& getGuiOverrides() const { return m_guiOverrides; }

private:
    // The editor, when the calling thread is wx's; else logged, null.
    wxVstEditor* editorOnWxThread(const char* request);
    void reportAutomated(int32_t index, float normalised);
    // Runs f on the current engine as its own type; nothing when none.
    template <typename F>
    void onEngine(F&& f);
    // Whether the calling thread runs this effect's blocks.
    bool onAudioThread() const;
    // Sets the values recorded on the audio thread. With wait false (the
    // audio thread) only when the engine lock is free: otherwise they stay
    // for a later block.
    void applyRecordedParameters(bool wait);

    // The chunks handed to the host, one per thread that asked, the latest
    // last: an answer stays valid until its thread asks again, so two
    // threads saving at once (a save beside an autosave) never free each
    // other's. A thread that stops asking leaves its answer until
    // CHUNK_ANSWERS other threads have asked since, longer than a host
    // relies on (until the effect's next getChunk).
    struct ChunkAnswer {
        uint32_t thread;                         // OS thread id of the caller
        std::unique_ptr<uint8_t[]> bytes;        // owned; null when the save failed
    };
    static constexpr size_t CHUNK_ANSWERS = 8;
    std::mutex m_latencyLock;                    // guards the initial delay the host reads
    std::mutex m_chunkLock;                      // guards m_chunkAnswers; not held across the save itself
    std::vector<ChunkAnswer> m_chunkAnswers;
    std::string m_guiOverrides;                  // the shell's GUI override text
    std::atomic<int32_t> m_iGuiOffsetX{0};       // editor offset in the shell's window, read at opening
    std::atomic<int32_t> m_iGuiOffsetY{0};
    std::atomic<bool> m_bByteSizeLogged{false};  // a MIDI byte size other than 24 was logged once
    std::atomic<bool> m_bOpened{false};          // the host opened the effect: it may hear of I/O changes
    std::atomic<bool> m_bResumed{false};         // resumed and not suspended since
    std::atomic<bool> m_bIdleRefusalLogged{false};
    std::atomic<bool> m_bNoEditorLogged{false};  // a host asked for the editor none is offered: logged once
    std::atomic<bool> m_bDisplayUpdatePending{false};   // a whole change met on the audio thread, not yet told
    std::unique_ptr<wxVstEditor> m_pEditor;      // made with the effect where the GUI runs
    std::atomic<uint32_t> m_iAudioThread;        // thread of the last block; none while suspended
    // Per parameter index, a value the audio thread recorded: its float's
    // bits with RECORDED set above them; 0 for none. Made at construction.
    static constexpr uint64_t RECORDED = uint64_t(1) << 32;
    std::unique_ptr<std::atomic<uint64_t>[]> m_pRecorded;
    int32_t m_iRecordedCount = 0;                // entries of m_pRecorded: the automatable parameters
    std::atomic<bool> m_bAnyRecorded{false};     // some entry may hold a value
};
