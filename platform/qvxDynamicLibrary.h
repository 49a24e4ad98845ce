// A dynamic library opened by path. Symbols are looked up in the library
// itself only: a name that only a library it depends on (or the program)
// defines is not found, so a wrong file cannot hand us someone else's entry.
#pragma once

#include <string>

class qvxDynamicLibrary {
public:
    qvxDynamicLibrary() = default;
    explicit qvxDynamicLibrary(const std::string& path) { open(path); }
    ~qvxDynamicLibrary() { close(); }
    qvxDynamicLibrary(const qvxDynamicLibrary&) = delete;
    qvxDynamicLibrary& operator=(const qvxDynamicLibrary&) = delete;

    // dlopen(RTLD_NOW | RTLD_LOCAL); closes any library opened before.
    bool open(const std::string& path);
    bool isOpen() const { return m_handle != nullptr; }
    // The address of a symbol the library itself defines, or null.
    void* symbol(const char* name) const;
    void close();
    // The loader's last error text for this object (empty when none).
    const std::string& error() const { return m_error; }

private:
    void* m_handle = nullptr;       // dlopen handle; null while closed
    mutable std::string m_error;    // why the last open or lookup failed
};
