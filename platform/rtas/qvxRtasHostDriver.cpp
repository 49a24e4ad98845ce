/*
 * Hosts one plug-in module at a time: open loads it and calls its entry, which gives back the
 * group; createProcess makes processes from the group's types, and render and the chunk calls
 * drive them. The hooks given to the entry carry this object as their user pointer, so the
 * module's window and tick queries are answered from m_windows and m_ticks. What the module made
 * is deleted before it is unloaded.
 */
#include "platform/rtas/qvxRtasHostDriver.h"

#include <algorithm>

using qvxRtasEntry = CEffectGroup* (*)(const qvxRtasHostHooks*);

bool qvxRtasHostDriver::open(const std::string& modulePath)
{
    // Opening again drops the previous module first, so process and group pointers from it become
    // invalid even if this open fails.
    close();
    m_error.clear();
    if (!m_library.open(modulePath)) {
        m_error = "cannot load " + modulePath + ": " + m_library.error();
        return false;
    }
    auto entry = reinterpret_cast<qvxRtasEntry>(m_library.symbol("NewPlugIn"));
    if (!entry) {
        m_error = modulePath + " has no entry NewPlugIn";
        m_library.close();
        return false;
    }
    m_pGroup = entry(&m_hooks);
    if (!m_pGroup) {
        m_error = modulePath + " made no group";
        m_library.close();
        return false;
    }
    return true;
}

void qvxRtasHostDriver::close()
{
    // The order matters: the destructors of the processes and the group may run code inside the
    // module, so unloading comes last. The list and the group pointer are reset, so a repeated
    // close deletes nothing twice.
    for (CEffectProcessRTAS* p : m_processes)
        delete p;
    m_processes.clear();
    delete m_pGroup;
    m_pGroup = nullptr;
    m_library.close();
}

CEffectTypeRTAS* qvxRtasHostDriver::typeFor(int32_t channels) const
{
    if (!m_pGroup)
        return nullptr;
    for (int32_t i = 0; i < m_pGroup->numEffectTypes(); ++i)
        if (m_pGroup->effectType(i)->channels() == channels)
            return m_pGroup->effectType(i);
    return nullptr;
}

CEffectProcessRTAS* qvxRtasHostDriver::createProcess(int32_t channels, int32_t sampleRate)
{
    CEffectTypeRTAS* type = typeFor(channels);
    if (!type) {
        m_error = "no effect type for " + std::to_string(channels) + " channels";
        return nullptr;
    }
    CEffectProcessRTAS* p = type->NewProcess(sampleRate);
    if (!p) {
        m_error = "the effect type made no process";
        return nullptr;
    }
    m_processes.push_back(p);
    return p;
}

void qvxRtasHostDriver::destroyProcess(CEffectProcessRTAS* process)
{
    // A pointer that is not in the list, such as null or one already destroyed, is ignored.
    auto it = std::find(m_processes.begin(), m_processes.end(), process);
    if (it == m_processes.end())
        return;
    m_processes.erase(it);
    delete process;
}

void qvxRtasHostDriver::render(CEffectProcessRTAS* process, std::vector<std::vector<float>>& channels,
                               int32_t blockFrames)
{
    if (!process || channels.empty() || blockFrames <= 0)
        return;
    const size_t frames = channels[0].size();
    std::vector<float*> table(channels.size());
    // With 1000 frames and blocks of 512 the process gets 512 frames, then 488. The count comes
    // from the first channel, so the others must be at least as long.
    for (size_t at = 0; at < frames; at += size_t(blockFrames)) {
        const int32_t n = int32_t(std::min(frames - at, size_t(blockFrames)));
        for (size_t c = 0; c < channels.size(); ++c)
            table[c] = channels[c].data() + at;
        process->RenderAudio(table.data(), table.data(), n);
    }
}

std::vector<uint8_t> qvxRtasHostDriver::saveChunk(CEffectProcessRTAS* process, OSType id)
{
    int32_t size = 0;
    if (!process || process->GetChunkSize(id, &size) != noErr || size < SFicPlugInChunk::kHeaderSize)
        return {};
    std::vector<uint8_t> bytes(size_t(size), 0);
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    if (process->HostGetChunk(id, chunk) != noErr)
        return {};
    return bytes;
}

ComponentResult qvxRtasHostDriver::restoreChunk(CEffectProcessRTAS* process, OSType id, std::vector<uint8_t> bytes)
{
    if (!process)
        return kRtasErrBadChunk;
    // A header's worth at least, so the size word can be read.
    const int32_t length = int32_t(bytes.size());
    // length was taken before this padding, so a chunk of 3 bytes is still announced as 3.
    if (bytes.size() < size_t(SFicPlugInChunk::kHeaderSize))
        bytes.resize(size_t(SFicPlugInChunk::kHeaderSize), 0);
    return process->SetChunk(id, reinterpret_cast<SFicPlugInChunk*>(bytes.data()), length);
}

qvxNativeWindow qvxRtasHostDriver::portToWindow(void* user, GrafPtr port)
{
    auto* self = static_cast<qvxRtasHostDriver*>(user);
    auto it = self->m_windows.find(port);
    return it == self->m_windows.end() ? 0 : it->second;
}

uint32_t qvxRtasHostDriver::tickCount(void* user) { return static_cast<qvxRtasHostDriver*>(user)->m_ticks; }
