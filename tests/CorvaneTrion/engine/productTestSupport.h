// Test doubles for the product engine: the engine with a few handles for
// tests, a host wrapper that records what it is told (bounds included), a
// rack that records the product engine's dialogs and refreshes, a MIDI map
// dialog that learns without a display, and a data folder per test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "base/core/qvxAppPaths.h"
#include "engine/core/qvxAutomation.h"
#include "engine/core/qvxDisplayMetrics.h"
#include "engine/core/qvxMidiLearner.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/support/qvxTestModules.h"
#include "base/message/qvxPathReports.h"

namespace cvxTest {

// A data folder of the test's own, named by the registry; options as given.
struct DataFolder {
    explicit DataFolder(const std::string& options = std::string())
    {
        qvxTest::useRegistry(dir, dir.path());
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        if (!options.empty())
            setOptions(options);
    }
    void setOptions(const std::string& options) const
    {
        qvxTest::writeFile(dir.file("options.ini"), "[options]\n" + options);
    }
    qvxTest::TempDir dir;
};

// What a host is told, with the bounds.
class RecordingWrapper : public qvxFormatWrapper {
public:
    struct Report {
        char form;   // 'b', 'i' or 'f'
        int32_t index;
        float value;
        float minimum;
        float maximum;
    };
    void setParameterAutomatedBool(int32_t index, bool value) override
    {
        reports.push_back({'b', index, value ? 1.0f : 0.0f, 0.0f, 1.0f});
    }
    void setParameterAutomatedInt(int32_t index, int32_t value, int32_t minimum, int32_t maximum) override
    {
        reports.push_back({'i', index, float(value), float(minimum), float(maximum)});
    }
    void setParameterAutomatedFloat(int32_t index, float value, float minimum, float maximum) override
    {
        reports.push_back({'f', index, value, minimum, maximum});
    }
    std::string getHostFormatName() override { return formatName; }
    void beginEdit(int32_t index) override { edits.push_back(index); }
    void endEdit(int32_t index) override { edits.push_back(-1 - index); }

    std::string formatName = "Test Host";
    std::vector<Report> reports;
    std::vector<int32_t> edits;   // beginEdit(k) as k, endEdit(k) as -1 - k
};

// A MIDI map dialog without a window: runModal plays the messages a user
// would send while it is open; each one it receives is learned for the
// preselected parameter. The engine deletes the dialog; what it saw stays in
// the script the test owns.
struct LearnerScript {
    std::vector<std::array<int32_t, 3>> messagesWhileOpen;   // sent during the modal run
    std::vector<int32_t> answers;                            // what onMidiMessage answered
    int32_t module = -2, parameter = -2;                     // what populate preselected
    bool deleted = false;
};

class FakeLearner : public qvxMidiLearner {
public:
    explicit FakeLearner(LearnerScript& script) : m_script(script) {}
    ~FakeLearner() override { m_script.deleted = true; }
    void populate(Xi_miscNativeAccess* engine, int32_t module, int32_t parameter) override
    {
        m_pEngine = engine;
        m_script.module = module;
        m_script.parameter = parameter;
    }
    int32_t runModal() override
    {
        for (const auto& m : m_script.messagesWhileOpen)
            m_script.answers.push_back(m_pEngine->onMidiMessage(m[0], m[1], m[2]));
        return 0;
    }
    int32_t receiveMidiEvent(int32_t status, int32_t data1, int32_t) override
    {
        m_pEngine->addMidiMapEntry(m_script.module, m_script.parameter, status & 0xf0, data1);
        return 1;
    }

private:
    LearnerScript& m_script;
    Xi_miscNativeAccess* m_pEngine = nullptr;
};

// The rack, with the product engine's dialogs and refreshes recorded.
class ProductSink : public qvxEngineTest::RecordingSink {
public:
    qvxMidiLearner* createMidiMapDialog(qvxWindowHandle) override
    {
        ++midiMapDialogs;
        if (!nextLearner)
            return nullptr;
        qvxMidiLearner* made = nextLearner;
        nextLearner = nullptr;
        return made;
    }
    void runTweakDialog(qvxPanelHandle panel) override
    {
        tweakDialogs.push_back(panel);
        if (whileTweakOpen)
            whileTweakOpen();
    }
    void showAbout(qvxWindowHandle, const std::string& image, const std::vector<std::string>& lines) override
    {
        aboutImage = image;
        aboutLines = lines;
    }
    void refreshPresetList() override { ++presetListRefreshes; }
    void enableDisableControls(qvxPanelHandle panel) override { enableDisabled.push_back(panel); }

    int midiMapDialogs = 0;
    qvxMidiLearner* nextLearner = nullptr;   // handed over to the engine, which deletes it
    std::vector<qvxPanelHandle> tweakDialogs;
    std::function<void()> whileTweakOpen;
    std::string aboutImage;
    std::vector<std::string> aboutLines;
    int presetListRefreshes = 0;
    std::vector<qvxPanelHandle> enableDisabled;
};

// The product engine with handles for tests.
template <typename T, int Q>
class ProductEngine : public CvxNative_regular<T, Q> {
public:
    explicit ProductEngine(qvxFormatWrapper* host = nullptr) : CvxNative_regular<T, Q>(host) {}

    // Gives a stock id another range and type, as a module kind of a later
    // version might.
    void defineParameter(int32_t id, float minimum, float maximum, int32_t type)
    {
        AutomatableParameter& p = this->m_automatable[size_t(id)];
        p.minimum = minimum;
        p.maximum = maximum;
        p.type = type;
    }
    const AutomatableParameter& stock(int32_t id) const { return this->m_automatable[size_t(id)]; }
    const std::vector<CpuFigure>& cpuFigures() const { return this->m_cpuFigures; }
    bool automationEnabled() const { return this->m_bAutomationEnabled; }
    int32_t moduleHeightOption() const { return this->m_iModuleHeightOption; }

    // A test module kind put at the end of the chain, prepared and mapped.
    template <template <typename, int> class M>
    M<T, Q>* add()
    {
        auto* module = new M<T, Q>(this);
        module->resetProcessChannels();
        this->insertModuleAt(module, this->getModuleCount());
        return module;
    }

    // Start-up's steps as they were taken.
    bool selectBank(int32_t bank) override
    {
        banksSelected.push_back(bank);
        return CvxNative_regular<T, Q>::selectBank(bank);
    }
    bool loadProgram(int32_t program) override
    {
        programsLoaded.push_back(program);
        return CvxNative_regular<T, Q>::loadProgram(program);
    }
    // The product's registry, or the test kinds when a test asks for them.
    void LoadModuleCoreList() override
    {
        if (useTestKinds)
            qvxTestModules::registerTestModules(this->m_moduleCores);
        else
            CvxNative_regular<T, Q>::LoadModuleCoreList();
    }

    bool useTestKinds = false;
    std::vector<int32_t> banksSelected;
    std::vector<int32_t> programsLoaded;
};

template <typename T, int Q>
struct ProductType {
    using Sample = T;
    static constexpr int Quality = Q;
    using Engine = ProductEngine<T, Q>;
    template <template <typename, int> class M>
    using Module = M<T, Q>;
};
using ProductTypes = ::testing::Types<ProductType<float, 0>, ProductType<double, 1>>;

// Installs a display of the given size for the test's life; none afterwards.
struct FakeDisplay {
    FakeDisplay(int32_t height, int32_t scrollbar)
    {
        metrics() = qvxDisplayMetrics{height, scrollbar};
        qvxSetDisplayMetricsProbe([](qvxDisplayMetrics* m) {
            *m = metrics();
            return true;
        });
    }
    ~FakeDisplay() { qvxSetDisplayMetricsProbe(nullptr); }
    static qvxDisplayMetrics& metrics()
    {
        static qvxDisplayMetrics m;
        return m;
    }
};

}  // namespace cvxTest
