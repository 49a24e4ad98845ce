/*
 * Wraps dlopen and dlsym around one handle and keeps the reason for the last failure as text. A
 * successful open must come before symbol, and addresses from it hold only while the library stays
 * loaded.
 */
#include "platform/qvxDynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>

bool qvxDynamicLibrary::open(const std::string& path)
{
    close();
    m_error.clear();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = dlerror();
        m_error = e ? e : "dlopen failed";
    }
    return m_handle != nullptr;
}

void* qvxDynamicLibrary::symbol(const char* name) const
{
    m_error.clear();
    if (!m_handle || !name) {
        m_error = "no library";
        return nullptr;
    }
    // Drops any older error, so the text read below belongs to this look-up.
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address) {
        const char* e = dlerror();
        m_error = e ? e : std::string("symbol not found: ") + name;
        return nullptr;
    }
    // dlsym searches the library's dependencies too; keep only what the
    // library itself defines.
    struct link_map* own = nullptr;
    // Each loaded object has one link map, so equal pointers mean that this library defines the
    // symbol.
    struct link_map* owner = nullptr;
    Dl_info info{};
    if (dlinfo(m_handle, RTLD_DI_LINKMAP, &own) != 0 ||
        dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 || owner != own) {
        m_error = std::string("symbol not defined by the library itself: ") + name;
        return nullptr;
    }
    return address;
}

void qvxDynamicLibrary::close()
{
    if (m_handle)
        dlclose(m_handle);
    // Nulling the handle makes a second close harmless.
    m_handle = nullptr;
}
