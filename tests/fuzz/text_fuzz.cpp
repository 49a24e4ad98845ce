#include "tests/fuzz/text_fuzz.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "devtools/qvxProbeFile.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "engine/vsthost/qvxVstPluginList.h"
#include "rtas_shell/CorvaneRtasShell.h"
#include "tests/fuzz/fuzzCheck.h"

void qvxFuzzShellSettings(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fn_clearSettings();
    // The reader the shell runs on its file's bytes.
    fn_readIniText(bytes);
    // It reads up to the first NUL, as the shell's file is read.
    const std::string text = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
    // Each record is one line: no key holds a line end, and the first key of
    // the text is found again with its value. (A lookup in an empty store
    // reads the shell's file: only asked when there is a record.)
    if (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const std::string first = text.substr(0, end);
        const size_t equals = first.rfind('=');
        if (equals != std::string::npos)
            FUZZ_CHECK(fn_getIniString(first.substr(0, equals)) == first.substr(equals + 1));
        FUZZ_CHECK(fn_getIniString("\n") == "Not found");
        FUZZ_CHECK(fn_getIniString("\r") == "Not found");
        (void)fn_getIniInt(first);
    }
    fn_clearSettings();
}

void qvxFuzzProbeFile(const uint8_t* data, size_t size)
{
    char path[] = "/tmp/qvxprobeXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return;
    if (size > 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        unlink(path);
        return;
    }
    close(fd);
    std::vector<std::unique_ptr<qvxProbeCurve>> curves;
    qvxReadProbeFile(path, [&](qvxProbeCurve* c) { curves.emplace_back(c); });
    unlink(path);
    for (const auto& c : curves) {
        FUZZ_CHECK(c->count >= 0 && c->count <= qvxProbeCurve::CAPACITY);
        for (int32_t k = 0; k < c->count; ++k) {
            FUZZ_CHECK(std::isfinite(c->frequencies.data[k]) && c->frequencies.data[k] != 0.0);
            FUZZ_CHECK(std::isfinite(c->levels.data[k]));
        }
    }
}

namespace {

std::string& pluginFolder()
{
    static std::string folder;
    return folder;
}

// A data folder of the process's own, named by a registry file of its own,
// removed when the process ends. In memory where it can be: every save of the
// list is synced to its medium, which on a disk costs more than the rest of
// an input.
bool pluginDataFolder()
{
    static const bool ready = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/qvxpluginsXXXXXX";
        if (!mkdtemp(pattern.data()))
            return false;
        const std::string dir = pattern;
        pluginFolder() = dir;
        std::atexit([] { std::filesystem::remove_all(pluginFolder()); });
        const std::string registry = std::string(dir) + "/registry.ini";
        if (FILE* f = std::fopen(registry.c_str(), "w")) {
            std::fprintf(f, "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n", dir.c_str());
            std::fclose(f);
        }
        setenv("QVX_REGISTRY", registry.c_str(), 1);
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        return !qvxVstPluginList::listFile().empty();
    }();
    return ready;
}

void writeFile(const std::string& name, const std::string& text)
{
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

}  // namespace

void qvxFuzzPluginList(const uint8_t* data, size_t size)
{
    if (!pluginDataFolder())
        return;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t nul = text.find('\0');
    writeFile(qvxVstPluginList::listFile(), text.substr(0, nul));
    writeFile(qvxVstPluginList::pathsFile(), nul == std::string::npos ? std::string() : text.substr(nul + 1));

    qvxVstPluginList list;
    list.loadPaths();
    FUZZ_CHECK(list.m_paths.size() <= size_t(qvxVstPluginList::kMaxStoredPaths) || nul == std::string::npos);
    list.loadPluginList(false);
    // Every record takes a line of its own at least.
    FUZZ_CHECK(list.m_plugins.size() <= text.size() / 4 + 1);

    // What was read is written and read back the same.
    const std::vector<VSTpluginInfo> read = list.m_plugins;
    const int32_t sum = list.m_crc;
    if (!list.savePluginList())
        return;
    list.loadPluginList(false);
    FUZZ_CHECK(list.m_crc == sum);
    FUZZ_CHECK(list.m_plugins.size() == read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        FUZZ_CHECK(list.m_plugins[i].id == read[i].id);
        FUZZ_CHECK(list.m_plugins[i].enabled == read[i].enabled);
    }
}

std::vector<std::string> qvxFuzzTextSeeds(const std::string& which)
{
    if (which == "plugins")
        return {std::string("Version = 2\n0_id = 1903196018\n0_name = Delay Compensator\n0_path = /usr/lib/vst/a.so\n"
                            "0_enabled = yes\n1_id = 4294967295\n1_name = b\n1_path = /x/b.so\n1_enabled = no\n"
                            "CRC = -918\n") +
                    '\0' + "[Paths]\n0 = /usr/lib/vst\n1 = /home/a/.vst\n",
                "0_id=12abc\r\n0_name=\r\n2_id=3\nCRC=99999999999\n"};

    if (which == "settings")
        return {"ManufacturerID=1416588406\r\nProductID=1131827828\r\nTypeMono=tkRT\nTypeStereo=tkRU\n\rkey=value=more",
                "a = 12abc\nb=\n=c\n"};
    std::string stepped = "Freq.\tV(out)\nStep Information: R1=1k  (Run: 1/2)\n";
    for (int k = 1; k <= 5; ++k)
        stepped += std::to_string(10 * k) + "\t(" + std::to_string(-k) + ".5dB,-" + std::to_string(k) + "°)\n";
    stepped += "Step Information: R1=2k  (Run: 2/2)\r\n1.0e+01\t(-3.01dB,-45°)\r\n2e1\t(-1dB,-10°)\r\n";
    return {stepped, "Freq.\tV(n001)\n1\t(0dB,0°)\n100\t(-6dB,-90°)\n\n1000\t(-20dB,-180°)\n"};
}
