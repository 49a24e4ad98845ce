// setter_prints: what every parameter setter of every module kind does, as
// one line of fingerprints per value sent, so that a change meant to leave
// the setters alone can be shown to: print with the binary before the change
// and after it, then diff the two files.
//
// Each kind is alone in the rack, prepared with the tubes' top-cut draw
// seeded. Every id it answers gets, in turn, the ends of its stock range, a
// quarter of the way, twice its width past each end and a NaN for a float
// row (whole numbers for an int row, both states for a switch; 0, 0.5 and 1
// through each typed setter for an id without a row). After each value the
// line holds what the setter answered, what the getter reads back, a hash of
// the module's stored record and a hash of 512 samples of a pluck and a sine
// rendered through it, state carried on from the value before.
//
//   setter_prints [--quality] [--kind NAME] > prints.txt
//
// Run from the build tree (build/bin): it reads the installation folder
// through the registry.ini beside it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "bench/qvxSilentHost.h"
#include "dsp/circuit/qvxcTube3.h"
#include "engine/core/qvxEngineLock.h"

namespace {

template <typename T, int Q>
class Engine : public CvxNative_regular<T, Q> {
public:
    explicit Engine(qvxFormatWrapper* host) : CvxNative_regular<T, Q>(host) { }
    const AutomatableParameter& stock(int32_t id) const { return this->m_automatable[size_t(id)]; }
};

uint64_t fnv(const void* data, size_t size, uint64_t h = 1469598103934665603ull)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t k = 0; k < size; ++k)
        h = (h ^ p[k]) * 1099511628211ull;
    return h;
}

// A pluck on a sine, the same every call, so a render depends only on the
// module's state.
std::vector<double> probeSignal()
{
    std::vector<double> x(512);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = 0.5 * std::exp(-double(n) / 120.0) * std::sin(0.071 * double(n)) + 0.25 * std::sin(0.013 * double(n));
    return x;
}

uint64_t renderHash(Xi_miscCoreAccess* m)
{
    std::vector<double> x = probeSignal();
    for (size_t at = 0; at < x.size(); at += 128) {
        double* ch[1] = {x.data() + at};
        m->processDoubleBuffers(ch, 128, 1);
    }
    return fnv(x.data(), x.size() * sizeof(double));
}

uint64_t recordHash(Xi_miscCoreAccess* m)
{
    const int32_t size = m->getPresetBlobSize(QVX_BLOB_SHORT);
    std::unique_ptr<uint8_t[]> blob(m->getPresetBlob(QVX_BLOB_SHORT));
    return blob ? fnv(blob.get(), size_t(size)) : 0;
}

// One value through one typed setter, and what followed.
void printValue(const std::string& kind, int32_t id, int form, double v, Xi_miscCoreAccess* m)
{
    bool answered = false;
    double reading = 0.0;
    if (form == bIsBool) {
        bool r = false;
        answered = m->setParameterBool(id, v != 0.0);
        m->getParameterBool(id, &r);
        reading = r;
    } else if (form == bIsInt) {
        int32_t r = 0;
        answered = m->setParameterInt(id, int32_t(v));
        m->getParameterInt(id, &r);
        reading = r;
    } else {
        float r = 0.0f;
        answered = m->setParameterFloat(id, float(v));
        m->getParameterFloat(id, &r);
        reading = r;
    }
    const char form_ = form == bIsBool ? 'b' : form == bIsInt ? 'i' : 'f';
    std::printf("%s %d %c %.9g -> %d %.9g %016llx %016llx\n", kind.c_str(), id, form_, v, int(answered), reading,
                (unsigned long long)recordHash(m), (unsigned long long)renderHash(m));
}

bool answers(Xi_miscCoreAccess* m, int32_t id)
{
    float f = 0.0f;
    int32_t i = 0;
    bool b = false;
    return m->getParameter(id, &f, &i, &b);
}

template <typename T, int Q>
int run(const std::string& only)
{
    qvxSilentHost host;
    Engine<T, Q> engine(&host);
    engine.postCtor(-1, -1);
    engine.loadDefaultPreset();
    engine.setExternalSampleRate(48000.0f);
    const auto kinds = engine.getModuleCores();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const std::string name = kinds[k].sname;
        if (name.empty() || !kinds[k].allocFloat || (!only.empty() && name != only))
            continue;
        for (int32_t n = engine.getModuleCount(); n > 0; --n)
            engine.deleteModule(engine.getChain().back());
        qvxSeedTubeTopCut(1);
        engine.insertModuleLast(int32_t(k));
        Xi_miscCoreAccess* m = engine.findModuleByName(name.c_str());
        if (!m)
            continue;
        qvxEngineLock lock(&engine);
        std::printf("%s %s %016llx %016llx\n", name.c_str(), Q ? "64-bit" : "32-bit", (unsigned long long)recordHash(m),
                    (unsigned long long)renderHash(m));
        for (int32_t id = 0; id < QVX_STOCK_PARAMETERS; ++id) {
            // The on/off switch is the rack's, not the kind's; a tap's tempo
            // is the time between taps, which no two runs share.
            if (id == QVX_PARAM_MODULE_ENABLE || id == CvxStockIds::kTapTempo || !answers(m, id))
                continue;
            const AutomatableParameter& r = engine.stock(id);
            if (!r.name) {
                for (int form : {bIsFloat, bIsInt, bIsBool})
                    for (double v : {0.0, 0.5, 1.0})
                        printValue(name, id, form, v, m);
                continue;
            }
            const double lo = r.minimum, hi = r.maximum, width = hi - lo;
            if (r.type == bIsBool) {
                for (double v : {1.0, 0.0, 1.0})
                    printValue(name, id, bIsBool, v, m);
            } else if (r.type == bIsInt) {
                for (double v :
                     {hi, lo, std::round(lo + 0.25 * width), hi + 1.0, lo - 1.0, std::round(lo + 0.5 * width)})
                    printValue(name, id, bIsInt, v, m);
            } else {
                for (double v : {hi, lo, lo + 0.25 * width, hi + 2.0 * width, lo - 2.0 * width,
                                 std::numeric_limits<double>::quiet_NaN(), lo + 0.5 * width})
                    printValue(name, id, bIsFloat, v, m);
            }
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool quality = false;
    std::string kind;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quality") {
            quality = true;
        } else if (arg == "--kind" && i + 1 < argc) {
            kind = argv[++i];
        } else {
            std::fprintf(stderr, "usage: setter_prints [--quality] [--kind NAME]\n");
            return 2;
        }
    }
    // The data folder as a host settles it before making an engine.
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    return quality ? run<double, 1>(kind) : run<float, 0>(kind);
}
