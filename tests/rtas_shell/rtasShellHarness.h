// A folder of its own for each shell under test: a copy of CorvaneRtas.so,
// the ".bax" the test writes and, when asked, a ".bin" beside it. Each copy
// is a separate module to the loader, so every test starts from fresh
// module-wide state (settings store, log switch, loaded library).
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/rtas/qvxRtasHostDriver.h"
#include "tests/rtas_shell/recordingPlugin.h"
#include "tests/support/qvxTestSupport.h"

namespace rtasTest {

inline std::string shippedBax() { return qvxTest::readFile(QVX_RTAS_BAX); }

class ShellFolder {
public:
    // bin: the library to put beside the shell as its ".bin"; empty for none.
    // bax: the settings text; none for no ".bax" file.
    ShellFolder(const std::string& bin, const std::optional<std::string>& bax)
    {
        std::filesystem::copy_file(QVX_RTAS_SHELL, shell());
        if (!bin.empty())
            std::filesystem::copy_file(bin, shell() + ".bin");
        if (bax)
            qvxTest::writeFile(shell() + ".bax", *bax);
    }
    std::string shell() const { return m_dir.file("CorvaneRtas.so"); }
    std::string log() const { return qvxTest::readFile(shell() + ".log"); }
    std::string file(const std::string& name) const { return m_dir.file(name); }
    const qvxTest::TempDir& dir() const { return m_dir; }

private:
    qvxTest::TempDir m_dir;
};

// The recording plug-in's record inside a shell's loaded ".bin"; the extra
// reference is dropped again at once (the shell keeps the library loaded).
inline Recorder* recorderOf(const ShellFolder& folder)
{
    void* handle = dlopen((folder.shell() + ".bin").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto access = reinterpret_cast<RecorderAccess>(dlsym(handle, "rtasTestRecorder"));
    dlclose(handle);
    return access ? access() : nullptr;
}

// The opcodes recorded, with effVendorSpecific written as 1000 + kind.
inline std::vector<intptr_t> opcodes(const Recorder& r, size_t from = 0)
{
    std::vector<intptr_t> out;
    for (size_t i = from; i < r.calls.size(); ++i)
        out.push_back(r.calls[i].opcode == effVendorSpecific ? 1000 + r.calls[i].value : r.calls[i].opcode);
    return out;
}

}  // namespace rtasTest
