// The host of one VST 2 plug-in inside the rack: loads its library, creates
// the effect through the library's entry, answers its host callback, feeds it
// blocks and MIDI, hands its state in and out, opens its editor window (via
// the GUI seam) and unloads it. It also finds a plug-in by its unique id in
// the plug-in list and tests a file for being a plug-in in a child process.
//
// Threads: the owner (the vsthost module) serialises every call under the
// engine lock, except queueMidiEvent (any thread; its own lock) and the
// editor window's calls (GUI thread). processReplacing runs on the audio
// thread; it allocates only for a block longer than kReservedFrames.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/qvxGuiHandle.h"
#include "platform/vst2/qvxVst2Abi.h"

class qvxDynamicLibrary;
class qvxVSThostEditorWindow;

class qvxVSThost {
public:
    // Capacity of the MIDI queue between two blocks; more is dropped.
    static constexpr uint32_t kMidiQueueSize = 256;
    // Block length the buffers are made for at load; longer blocks grow
    // them on the audio thread once.
    static constexpr size_t kReservedFrames = 4096;
    // Seconds a test load may stay silent before it counts as crashed.
    static constexpr int kQuerySeconds = 10;
    // The unique id our own plug-in reports ('CvTr'): a second copy of our
    // program and its toolkit inside the first is never loaded.
    static constexpr int32_t kOwnPluginId = int32_t(0x43765472);

    qvxVSThost();
    virtual ~qvxVSThost();
    qvxVSThost(const qvxVSThost&) = delete;
    qvxVSThost& operator=(const qvxVSThost&) = delete;

    // False with the reason in loadError() when the file is gone, does not
    // load, has no entry, makes no plug-in or is our own plug-in.
    bool loadPlugin(const std::string& path);
    const std::string& loadError() const { return m_sLoadError; }
    // The path comes from the plug-in list; with no list and a parent window
    // (on the GUI thread, with a GUI installed, no engine lock held) the
    // manager opens to scan. A failure is told in one message naming the
    // plug-in, its path and why, unless tell is false.
    bool loadPlugin(uint32_t id, const std::string& name, qvxWindowHandle parent, bool tell = true);
    void unloadPlugin();
    bool isLoaded() const { return m_pEffect != nullptr; }
    int32_t getUniqueID() const { return m_pEffect ? m_pEffect->uniqueID : 0; }
    std::string managePlugins(qvxWindowHandle parent, bool load);

    void processReplacing(float** buffers, int32_t frames, int32_t channels, float sampleRate);
    void queueMidiEvent(uint8_t status, uint8_t data1, uint8_t data2);
    void processMidiEventQueue();
    void suspend();
    void resume();

    bool openGUI(qvxWindowHandle parent);
    bool closeGUI();
    bool toggleGUI(qvxWindowHandle parent);

    // Programs the plug-in says it has (numPrograms, never below 0).
    int32_t programCount() const;
    // The plug-in's program now (effGetProgram); -1 without a plug-in.
    int32_t currentProgram();
    // Only an index below programCount() reaches the plug-in.
    bool loadPreset(int32_t program);
    // "" for an index the plug-in does not have.
    std::string getProgramName(int32_t program);
    // A copy of the plug-in's program chunk (delete[]); null without a
    // plug-in or when it answers a negative size or no data.
    uint8_t* getChunk(int32_t* size);
    bool setChunk(const uint8_t* data, int32_t size);
    float* getParams(int32_t* count);
    bool setParams(const float* values, int32_t count);
    void askName(const std::string& path);

    // Tests a file in a child process running qvxVstScan; a plug-in that
    // faults or hangs there gives id -1 and the file's base name.
    static bool queryFile(const std::string& path, int32_t* id, std::string* name, bool quick);
    // The test itself, in this process.
    static bool queryFileTry(const std::string& path, int32_t* id, std::string* name, bool quick);
    static qvxDynamicLibrary* openModule(const std::string& path);
    static qvxVst2MainEntry getMainEntry(qvxDynamicLibrary* module);
    static void closeModule(qvxDynamicLibrary* module);
    static intptr_t HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt);
    // The path without folder and extension.
    static std::string baseName(const std::string& path);
    // Where queryFile finds its helper program.
    static std::string scanProgram();

    AEffect* effect() const { return m_pEffect; }
    double samplePosition() const { return m_dSamplePosition; }

    std::string m_sName;                              // display name; "" without a plug-in
    std::string m_sLoadError;                         // why the last load failed; "" after one that worked
    qvxVSThostEditorWindow* m_pEditor = nullptr;      // the open editor window, GUI thread
    bool* m_pbAutoScan = nullptr;                     // the owner's "Auto Scan VSTs" flag
    VstTimeInfo m_TimeInfo{};                         // answers audioMasterGetTime

private:
    void emptyMidiQueue();

    qvxDynamicLibrary* m_hModule = nullptr;
    qvxVst2MainEntry m_pMainEntry = nullptr;
    AEffect* m_pEffect = nullptr;
    std::mutex m_csMidiQueue;                         // producers of the MIDI ring
    bool m_bAcceptsMidi = false;
    // MIDI ring: producers append under the lock, the audio thread takes
    // without it. Entries are status | data1 << 8 | data2 << 16.
    std::atomic<uint32_t> m_iMidiHead{0};
    std::atomic<uint32_t> m_iMidiTail{0};
    std::atomic<uint32_t> m_midiRing[kMidiQueueSize];
    std::atomic<bool> m_bMidiOverflowLogged{false};
    bool m_bCanDoMono = false;
    bool m_bMonoMode = false;
    // Channel table of max(numInputs, numOutputs, 2) entries; entries past
    // the block's channels point into m_spare (zeroed before each block).
    std::vector<float*> m_channelTable;
    std::vector<float> m_spare;
    std::vector<float> m_monoBuffer;
    double m_dSamplePosition = 0.0;
    int32_t m_iBlockSize = 0;
    int32_t m_iChannels = 0;
    float m_fSampleRate = 0.0f;
    bool m_bResumed = false;
};
