// The host side of the VST 2 interface: opens a plug-in library, finds its
// entry ("VSTPluginMain", else "main") and makes effects through it. An
// effect is accepted only when it carries the interface's magic; whatever
// the entry returned otherwise is not touched again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qvxDynamicLibrary.h"
#include "platform/vst2/qvxVst2Abi.h"

class qvxVst2Loader {
public:
    qvxVst2Loader() = default;
    explicit qvxVst2Loader(const std::string& path) { open(path); }
    qvxVst2Loader(const qvxVst2Loader&) = delete;
    qvxVst2Loader& operator=(const qvxVst2Loader&) = delete;

    // Opens the library and finds its entry; false, with error(), when either fails.
    bool open(const std::string& path);
    bool isOpen() const { return m_entry != nullptr; }
    // A new effect for the host callback; null, with error(), when the entry
    // answers none or something that is not an effect. The host closes it
    // with effClose before the library is closed.
    AEffect* createEffect(qvxVst2HostCallback host);
    qvxVst2MainEntry entry() const { return m_entry; }
    // Unloads the library; effects made by it must be closed first.
    void close();
    const std::string& error() const { return m_error; }

private:
    qvxDynamicLibrary m_library;          // the plug-in library
    qvxVst2MainEntry m_entry = nullptr;   // its entry; null while none
    std::string m_error;                  // why the last open or creation failed
};

// A request to an effect; 0 for a null effect.
inline intptr_t qvxVst2Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                                void* ptr = nullptr, float opt = 0.0f)
{
    return effect && effect->dispatcher ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}
