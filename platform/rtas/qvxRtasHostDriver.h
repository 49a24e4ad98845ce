// A small host for plug-in modules built on the stand-in: loads a module,
// calls its entry with our hooks, makes processes of its types and drives
// them (rate, render in place, controls, chunks as a host stores them,
// views). Objects of the module are reached only through virtual
// operations and inline accessors.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/qvxDynamicLibrary.h"
#include "platform/rtas/qvxRtasGroup.h"
#include "platform/rtas/qvxRtasProcess.h"
#include "platform/rtas/qvxRtasView.h"

class qvxRtasHostDriver {
public:
    qvxRtasHostDriver() = default;
    ~qvxRtasHostDriver() { close(); }
    qvxRtasHostDriver(const qvxRtasHostDriver&) = delete;
    qvxRtasHostDriver& operator=(const qvxRtasHostDriver&) = delete;

    // Loads the module and makes its group; false, with error(), when the
    // module, its entry or its group is missing.
    bool open(const std::string& modulePath);
    // Deletes the processes and the group, then unloads the module.
    void close();
    const std::string& error() const { return m_error; }
    CEffectGroup* group() const { return m_pGroup; }

    // The group's type for 1 or 2 channels, or null.
    CEffectTypeRTAS* typeFor(int32_t channels) const;
    // A new process of the type for the channel count, at the rate; the
    // driver deletes it at close unless destroyProcess comes first. Null,
    // with error(), when none can be made.
    CEffectProcessRTAS* createProcess(int32_t channels, int32_t sampleRate);
    void destroyProcess(CEffectProcessRTAS* process);

    // Blocks of at most blockFrames through the process, in place: the
    // channels are read and overwritten.
    void render(CEffectProcessRTAS* process, std::vector<std::vector<float>>& channels, int32_t blockFrames);

    // A chunk as a host saves it: the size asked first, then the chunk in a
    // buffer of that size. Empty when either call fails.
    std::vector<uint8_t> saveChunk(CEffectProcessRTAS* process, OSType id);
    // A chunk handed back whole, with its length.
    ComponentResult restoreChunk(CEffectProcessRTAS* process, OSType id, std::vector<uint8_t> bytes);

    // Ordinal 7: the native window behind a port; 521: the tick count.
    void setPortWindow(GrafPtr port, qvxNativeWindow window) { m_windows[port] = window; }
    void setTicks(uint32_t ticks) { m_ticks = ticks; }

private:
    static qvxNativeWindow portToWindow(void* user, GrafPtr port);
    static uint32_t tickCount(void* user);

    qvxDynamicLibrary m_library;                      // the plug-in module
    CEffectGroup* m_pGroup = nullptr;                  // made by the module's entry; owned
    std::vector<CEffectProcessRTAS*> m_processes;      // owned
    std::map<GrafPtr, qvxNativeWindow> m_windows;
    uint32_t m_ticks = 0;
    qvxRtasHostHooks m_hooks{this, &portToWindow, &tickCount};
    std::string m_error;
};
