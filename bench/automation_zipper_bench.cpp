// automation_zipper_bench: the zipper a ramp of offered parameters leaves.
// Every kind alone in the chain, a 997 Hz sine through it, and each offered
// float parameter the kind takes ramped by the host's automation once per
// block (from 30 % to 70 % of its range over --seconds), then all of them
// together, at host blocks of 32, 64, 256 and 2048 frames at 48 kHz. Prints
// per case the largest line at the block rate's first four harmonics around
// the tone, in dB against the tone; "static" is the same render without a
// ramp, the measurement's floor. --panel sets the values the way a module
// panel does (off the engine lock) instead of through the host's path.
// --control renders each case a second time at four fifths of the block
// and prints only the lines that stand 3 dB above the same frequencies
// there ("none" when none does): what a kind makes of its own at any block
// size (a clipped tone's aliasing, a sweep, the ramp's slow spread) is left
// out, and what is left is the steps' own.
//
//   automation_zipper_bench [--quality | --both] [--panel] [--control] [--kind NAME] [--seconds S]
//                           [--blocks N,N...]
//
// Run from the build tree (build/bin): it reads the installation folder
// through the registry.ini beside it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "platform/qvxFlushDenormals.h"
#include "bench/automation_zipper_bench_rig.h"

namespace {

struct Options {
    bool single = false;
    bool quality = false;
    bool panel = false;
    bool control = false;
    std::string kind;
    double seconds = 2.0;
    std::vector<int32_t> blocks{32, 64, 256, 2048};
};

template <typename T, int Q>
void runEngine(const Options& o)
{
    std::printf("automation_zipper_bench: %s engine, %s; largest block-rate line%s against the tone, dB\n",
                Q ? "64-bit" : "32-bit", o.panel ? "the panel's path" : "the host's automation",
                o.control ? " standing above the control render" : "");
    std::printf("%-22s %-10s", "kind", "parameter");
    for (int32_t b : o.blocks)
        std::printf(" %9d", b);
    std::printf("\n");
    double worst = -400.0;
    std::string worstCase;
    std::vector<MODULE_CORE_INFO> kinds;
    {
        zipper::Rig<T, Q> probe("");
        kinds = probe.engine().getModuleCores();
    }
    for (const MODULE_CORE_INFO& info : kinds) {
        const std::string name = info.sname;
        if (name.empty() || (!o.kind.empty() && name != o.kind) || name.compare(0, 4, "utl_") == 0)
            continue;
        std::vector<int32_t> offered;
        {
            zipper::Rig<T, Q> rig(name);
            if (!rig.built())
                continue;
            offered = rig.offeredFloats();
        }
        if (offered.empty())
            continue;
        std::vector<zipper::Ramp> cases{zipper::Ramp{{}}};
        for (int32_t a : offered)
            cases.push_back(zipper::Ramp{{a}});
        if (offered.size() > 1)
            cases.push_back(zipper::Ramp{offered});
        for (size_t c = 0; c < cases.size(); ++c) {
            std::string label = "static";
            if (cases[c].indices.size() > 1) {
                label = "together";
            } else if (cases[c].indices.size() == 1) {
                zipper::Rig<T, Q> names("");
                const AutomatableParameter* r = names.engine().getAutomatableRecord(cases[c].indices[0]);
                label = r && r->shortName ? r->shortName : std::to_string(cases[c].indices[0]);
            }
            std::printf("%-22s %-10s", name.c_str(), label.c_str());
            for (int32_t b : o.blocks) {
                const zipper::Path path = o.panel ? zipper::Path::panel : zipper::Path::host;
                const double db = o.control ? zipper::steppedLineDb<T, Q>(name, cases[c], b, o.seconds, path)
                                            : zipper::Rig<T, Q>(name).run(cases[c], b, o.seconds, path);
                if (db == zipper::kNoSteppedLine)
                    std::printf(" %9s", "none");
                else
                    std::printf(" %9.1f", db);
                if (c > 0 && db > worst) {
                    worst = db;
                    worstCase = name + " " + label + " at " + std::to_string(b);
                }
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf("largest line of any ramp: %.1f dB (%s)\n", worst, worstCase.c_str());
}

int usage()
{
    std::fprintf(stderr, "usage: automation_zipper_bench [--quality | --both] [--panel] [--control] [--kind NAME] "
                         "[--seconds S] [--blocks N,N...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    bool both = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quality")
            o.quality = true;
        else if (arg == "--both")
            both = true;
        else if (arg == "--panel")
            o.panel = true;
        else if (arg == "--control")
            o.control = true;
        else if (arg == "--kind" && i + 1 < argc)
            o.kind = argv[++i];
        else if (arg == "--seconds" && i + 1 < argc)
            o.seconds = std::atof(argv[++i]);
        else if (arg == "--blocks" && i + 1 < argc) {
            o.blocks.clear();
            for (std::string list = argv[++i]; !list.empty();) {
                const size_t comma = list.find(',');
                const int32_t b = std::atoi(list.substr(0, comma).c_str());
                if (b < 1 || b > 65536)
                    return usage();
                o.blocks.push_back(b);
                list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
            }
        } else
            return usage();
    }
    if (!(o.seconds >= 0.1 && o.seconds <= 60.0) || o.blocks.empty())
        return usage();
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    qvxScopedFlushDenormals flushDenormals;
    if (both || !o.quality)
        runEngine<float, 0>(o);
    if (both || o.quality)
        runEngine<double, 1>(o);
    return 0;
}
