// A scratch installation for a bench that loads the plug-in as a host does:
// a folder in /tmp holding a copy of the plug-in, a registry.ini beside it
// that points at a data folder of its own (with copies of the shipped
// folders the bench names and the options it asks for) and a config folder
// of its own, so that no stored setting of the machine's reaches the run.
// QVX_REGISTRY names the registry too, for a bench that stores programs
// through an engine of its own process before it loads the plug-in.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>

struct qvxPluginScratch {
    std::filesystem::path bin;     // the bench's own folder, where the build put the plug-in
    std::filesystem::path folder;  // the scratch installation
    std::filesystem::path data;    // its data folder
};

// name: the bench's, for the folder's; plugin: the library to copy (the
// build's beside the bench when empty); options: options.ini's lines after
// its section line. Nothing when the folder cannot be made.
inline std::optional<qvxPluginScratch> qvxMakePluginScratch(const std::string& name,
                                                            std::initializer_list<const char*> shipped,
                                                            const std::string& options,
                                                            std::filesystem::path plugin = {})
{
    namespace fs = std::filesystem;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return std::nullopt;
    qvxPluginScratch s;
    s.bin = fs::path(self).parent_path();
    std::string pattern = "/tmp/" + name + ".XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::nullopt;
    s.folder = pattern;
    s.data = s.folder / "data";
    fs::create_directories(s.data);
    fs::create_directories(s.folder / "config");
    for (const char* folder : shipped)
        fs::copy(s.bin.parent_path() / "share" / "CorvaneTrion" / folder, s.data / folder,
                 fs::copy_options::recursive);
    fs::copy_file(plugin.empty() ? s.bin / "CorvaneVst.so" : plugin, s.folder / "CorvaneVst.so");
    {
        std::ofstream registry(s.folder / "registry.ini");
        registry << "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" << s.data.string() << "\n";
        std::ofstream ini(s.data / "options.ini");
        ini << "[options]\n" << options;
    }
    setenv("XDG_CONFIG_HOME", (s.folder / "config").c_str(), 1);
    setenv("QVX_REGISTRY", (s.folder / "registry.ini").c_str(), 1);
    return s;
}
