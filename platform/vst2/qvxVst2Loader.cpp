/*
 * Loads a VST 2 library, keeps its entry function and calls it for each new effect, leaving the
 * reason for a failure in m_error.
 */
#include "platform/vst2/qvxVst2Loader.h"

bool qvxVst2Loader::open(const std::string& path)
{
    // Opening again unloads the previous library, so its effects must be closed before this call
    // too.
    close();
    if (!m_library.open(path)) {
        m_error = m_library.error();
        return false;
    }
    // The older name second: libraries of either age export one of them.
    void* entry = m_library.symbol("VSTPluginMain");
    if (!entry)
        entry = m_library.symbol("main");
    if (!entry) {
        m_error = "no VST 2 entry (VSTPluginMain or main) in " + path;
        m_library.close();
        return false;
    }
    m_entry = reinterpret_cast<qvxVst2MainEntry>(entry);
    return true;
}

AEffect* qvxVst2Loader::createEffect(qvxVst2HostCallback host)
{
    m_error.clear();
    if (!m_entry) {
        m_error = "no library open";
        return nullptr;
    }
    AEffect* effect = m_entry(host);
    if (!effect) {
        m_error = "the entry made no effect";
        return nullptr;
    }
    if (effect->magic != kVstMagic) {
        m_error = "the entry returned something that is not a VST 2 effect";
        return nullptr;
    }
    return effect;
}

void qvxVst2Loader::close()
{
    // The entry points into the library's code, so it is forgotten before the library is unloaded.
    m_entry = nullptr;
    m_library.close();
}
