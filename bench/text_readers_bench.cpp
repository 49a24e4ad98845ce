// Readers of line-based files against their file's size: the plug-in list
// (through the text-file class, as every vsthost module that loads its
// plug-in by id reads it under the engine's lock) and the RTAS shell's
// ".bax". Each reads files of 1,000 to 10,000 records; Google Benchmark fits
// the cost per size and reports the complexity it found: N for a reader
// that stays linear, N^2 for one that scans the file again for each record.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "engine/vsthost/qvxVstPluginList.h"
#include "rtas_shell/CorvaneRtasShell.h"

namespace {

// A data folder of the benchmark's own, named by a registry file of its own.
const std::string& dataFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/qvx_text_readers_XXXXXX";
        const std::string dir = mkdtemp(pattern) ? pattern : "/tmp";
        const std::string registry = dir + "/registry.ini";
        std::ofstream(registry) << "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" << dir << "\n";
        setenv("QVX_REGISTRY", registry.c_str(), 1);
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        static const std::string removed = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return dir;
    }();
    return folder;
}

void pluginList(benchmark::State& state)
{
    dataFolder();
    const int64_t records = state.range(0);
    {
        std::ofstream list(qvxVstPluginList::listFile(), std::ios::binary);
        for (int64_t i = 0; i < records; ++i)
            list << i << "_id = " << (1000 + i) << "\r\n"
                 << i << "_name = Plug-in number " << i << "\r\n"
                 << i << "_path = /usr/lib/vst/plugin_" << i << ".so\r\n"
                 << i << "_enabled = yes\r\n";
        list << "CRC = 12345\r\nVersion = " << qvxVstPluginList::kListVersion << "\r\n";
    }
    qvxVstPluginList plugins;
    for (auto _ : state) {
        plugins.loadPluginList(false);
        VSTpluginInfo last;
        if (!plugins.findPluginById(uint32_t(1000 + records - 1), last))
            state.SkipWithError("the list read short");
    }
    state.SetComplexityN(records);
}

void rtasSettings(benchmark::State& state)
{
    const int64_t records = state.range(0);
    std::string text;
    for (int64_t i = 0; i < records; ++i)
        text += "Key" + std::to_string(i) + "=value number " + std::to_string(i) + "\r\n";
    for (auto _ : state) {
        fn_clearSettings();
        fn_readIniText(text);
        if (fn_getIniString("Key" + std::to_string(records - 1)) == "Not found")
            state.SkipWithError("the settings read short");
    }
    fn_clearSettings();
    state.SetComplexityN(records);
}

}  // namespace

BENCHMARK(pluginList)->RangeMultiplier(2)->Range(1000, 10000)->Complexity();
BENCHMARK(rtasSettings)->RangeMultiplier(2)->Range(1000, 10000)->Complexity();
