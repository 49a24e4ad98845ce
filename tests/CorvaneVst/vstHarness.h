// A host for tests: a copy of CorvaneVst.so in a folder of its own (with or
// without registry.ini and a data folder beside it), loaded through our
// loader, and a host callback that records what the effect tells its host.
// Each copy is a separate library to the loader, so every fixture starts
// from fresh library state.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/vst2/qvxVst2Loader.h"
#include "tests/support/qvxTestSupport.h"

namespace vstTest {

// What the effect told the host; answers the host gives.
struct HostLog {
    struct Automated {
        int32_t index;
        float value;
    };
    std::vector<Automated> automated;
    std::vector<int32_t> edits;   // beginEdit(k) as k, endEdit(k) as -1 - k
    int wantMidi = 0;
    int ioChanged = 0;   // audioMasterIOChanged calls
    intptr_t versionAnswer = kVstVersion;
    intptr_t sampleRateAnswer = 48000;
};

inline HostLog& hostLog()
{
    static HostLog log;
    return log;
}

// What a host that reads everything again on audioMasterUpdateDisplay sees
// at that moment, and on which thread it was told. Told from the engine's
// worker too, hence the lock.
struct DisplayUpdate {
    int32_t program;
    std::string programName;
    float outVol;   // parameter 18
    std::thread::id thread;
};

class DisplayUpdates {
public:
    void add(const DisplayUpdate& u)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_updates.push_back(u);
    }
    std::vector<DisplayUpdate> all()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_updates;
    }
    void clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_updates.clear();
    }

private:
    std::mutex m_lock;
    std::vector<DisplayUpdate> m_updates;
};

inline DisplayUpdates& displayUpdates()
{
    static DisplayUpdates updates;
    return updates;
}

inline void recordDisplayUpdate(AEffect* effect)
{
    char name[kVstMaxProgNameLen + 1] = {};
    qvxVst2Dispatch(effect, effGetProgramName, 0, 0, name);
    displayUpdates().add({int32_t(qvxVst2Dispatch(effect, effGetProgram)), name,
                          effect->getParameter(effect, 18), std::this_thread::get_id()});
}

inline intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void*, float opt)
{
    HostLog& h = hostLog();
    switch (opcode) {
    case audioMasterVersion:
        return h.versionAnswer;
    case audioMasterAutomate:
        h.automated.push_back({index, opt});
        return 0;
    case audioMasterBeginEdit:
        h.edits.push_back(index);
        return 1;
    case audioMasterEndEdit:
        h.edits.push_back(-1 - index);
        return 1;
    case audioMasterWantMidi:
        h.wantMidi += value == 1;
        return 1;
    case audioMasterIOChanged:
        ++h.ioChanged;
        return 1;
    case audioMasterGetSampleRate:
        return h.sampleRateAnswer;
    case audioMasterUpdateDisplay:
        recordDisplayUpdate(effect);
        return 1;
    default:
        return 0;
    }
}

enum class Registry { Beside, None };

// A folder with a copy of the plug-in; the data folder is folder/data when
// registry.ini sits beside the copy. The user's config folder is the
// folder's own "config", so nothing outside the test is read.
class PluginCopy {
public:
    explicit PluginCopy(Registry registry = Registry::Beside, const std::string& options = std::string())
    {
        unsetenv("QVX_REGISTRY");
        // These tests are about the plug-in without a display (the editor's
        // are in x11host): where one is set, the GUI application would start.
        unsetenv("DISPLAY");
        setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        mkdir(m_dir.file("config").c_str(), 0777);
        std::filesystem::copy_file(QVX_VST_LIBRARY, library());
        if (registry == Registry::Beside) {
            mkdir(data().c_str(), 0777);
            qvxTest::writeFile(m_dir.file("registry.ini"),
                               "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + data() + "\n");
            if (!options.empty())
                qvxTest::writeFile(data() + "/options.ini", "[options]\n" + options + "\n");
        }
        hostLog() = HostLog();
        displayUpdates().clear();
    }
    std::string library() const { return m_dir.file("CorvaneVst.so"); }
    std::string data() const { return m_dir.file("data"); }
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    qvxTest::TempDir m_dir;
};

// One loaded effect, closed and unloaded at the end.
class Effect {
public:
    explicit Effect(qvxVst2Loader& loader) : m_effect(loader.createEffect(&hostCallback)) {}
    ~Effect() { close(); }
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    AEffect* get() const { return m_effect; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const
    {
        return qvxVst2Dispatch(m_effect, opcode, index, value, ptr, opt);
    }
    void close()
    {
        if (m_effect)
            dispatch(effClose);
        m_effect = nullptr;
    }
    // Rate, block size and resume, as a host starts an effect.
    void start(float rate = 48000.0f, int32_t block = 256) const
    {
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
    }
    // Stereo input through processReplacing in blocks of the given size;
    // the left output. In place: the outputs are the input buffers.
    std::vector<float> run(const std::vector<float>& in, int32_t block, bool inPlace = false) const
    {
        std::vector<float> l(in), r(in), outL(in.size()), outR(in.size());
        for (size_t at = 0; at < in.size(); at += size_t(block)) {
            const int32_t n = int32_t(std::min(in.size() - at, size_t(block)));
            float* ins[2] = {l.data() + at, r.data() + at};
            float* outs[2] = {outL.data() + at, outR.data() + at};
            m_effect->processReplacing(m_effect, ins, inPlace ? ins : outs, n);
        }
        return inPlace ? l : outL;
    }
    std::string text(int32_t opcode, int32_t index = 0, intptr_t value = 0) const
    {
        char buffer[256];
        std::fill(std::begin(buffer), std::end(buffer), 'X');
        buffer[255] = '\0';
        dispatch(opcode, index, value, buffer);
        return buffer;
    }

private:
    AEffect* m_effect;
};

// A sine of the given frequency and level in dBFS.
inline std::vector<float> sine(double frequency, double dbfs, double rate, size_t n)
{
    std::vector<float> s(n);
    const double a = std::pow(10.0, dbfs / 20.0);
    for (size_t i = 0; i < n; ++i)
        s[i] = float(a * std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return s;
}

inline double rms(const std::vector<float>& x, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(x.size() - from));
}

}  // namespace vstTest
