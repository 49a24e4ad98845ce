// Start-up, engine options, CPU figures and module snapshots at the engine.
#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/qvxFlushDenormals.h"
#include "platform/qvxRegistry.h"
#include "platform/qvxThread.h"
#include "base/core/qvxAppPaths.h"
#include "engine/core/qvxAutomation.h"
#include "engine/core/qvxDisplayMetrics.h"
#include "engine/core/qvxHostHooks.h"
#include "engine/core/qvxGUISink.h"
#include "engine/core/qvxMidiLearner.h"
#include "engine/core/qvxOffLockCall.h"
#include "storage/programs/qvxLastBank.h"
#include "storage/programs/qvxOptions.h"
#include "storage/programs/qvxPresetManager.h"
#include "storage/programs/qvxProgramChunk.h"
#include "base/core/qvxSampleUtil.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/message/qvxLog.h"
#include "base/textfile/qvxTextFile.h"
#include "base/message/qvxPathReports.h"

namespace {

// The measuring run: 100 blocks of 1024 samples per channel layout.
constexpr int32_t QVX_MEASURE_BLOCK = 1024;
constexpr int32_t QVX_MEASURE_BLOCKS = 100;

// A figure of "performance.ini"; -1 ("not measured") when the text does
// not parse or names no time a module could take: NaN, infinite or below
// zero. Such a figure would otherwise be doubled, halved and summed into
// every program's estimate.
double parseFigure(const std::string& text)
{
    double value = 0.0;
    if (std::sscanf(text.c_str(), "%lf", &value) != 1 || !std::isfinite(value) || value < 0.0)
        return -1.0;
    return value;
}

// The processor's name, identifier and platform as the registry tells them;
// "Error", empty and "Linux" when it cannot.
void readProcessorInfo(std::string* name, std::string* identifier, std::string* platform)
{
    static const char* const key = "Hardware\\Description\\System\\CentralProcessor\\0";
    *name = "Error";
    identifier->clear();
    *platform = "Linux";
    std::string value;
    if (qvxRegistry::readValue(key, "ProcessorNameString", value))
        *name = value;
    if (qvxRegistry::readValue(key, "Identifier", value))
        *identifier = value;
}

std::string formatFigure(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}

// ---------------------------------------------------------------- start-up

template <typename T, int Q>
void qvxcGenericNative<T, Q>::postCtor(int32_t forcedBank, int32_t forcedProgram)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "postCtor"));
    const std::string format = m_pHost ? m_pHost->getHostFormatName() : std::string();
    const bool auHost = format.compare(0, 2, "AU") == 0;
    const bool defaultAsked = forcedBank == -1 && forcedProgram == -1;
    QVX_LOG(QVX_LOG_STATUS, "We are a %s", format.c_str());
    QVX_LOG(QVX_LOG_STATUS, "Program built %s", __DATE__);
    // A first start leaves the player an options file to edit, every option
    // in it at its default. One that cannot be written is logged, and the
    // start goes on with the defaults.
    qvxOptions::writeDefaultsWhenMissing();
    LoadModuleCoreCategories();
    LoadModuleCoreList();
    loadCpuFigures();
    if (auHost && defaultAsked) {
        QVX_LOG(QVX_LOG_STATUS, "We are an AU plugin, and are asked to use a default preset. This will not be allowed, "
                                "in case the host is Apple Logic.");
        selectBank(getStartupBank());
    } else {
        QVX_LOG(QVX_LOG_STATUS, "Asked to set default preset: %d %d", forcedBank, forcedProgram);
        int32_t bank = forcedBank;
        if (bank != -1)
            QVX_LOG(QVX_LOG_STATUS, "Forcing bank %d on startup", bank);
        else
            bank = getStartupBank();
        int32_t program = 0;
        if (forcedProgram != -1) {
            QVX_LOG(QVX_LOG_STATUS, "Forcing program %d on startup", forcedProgram);
            program = forcedProgram;
        }
        selectBank(bank);
        loadProgram(program);
    }
    m_bStartedUp.store(true);
    OnPostCtor();
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::getStartupBank()
{
    if (!m_pPresetManager)
        return -1;
    // The bank the player chose last, while it is there; else the first.
    const int32_t last = qvxReadLastBank();
    if (last >= 0 && m_pPresetManager->checkBankID(last))
        return last;
    const int32_t bank = m_pPresetManager->getFirstAvailableBankID();
    if (bank != -1)
        return bank;
    // A first start: an empty bank, so that the first program saved has a
    // place to go.
    const int32_t made = m_pPresetManager->newBank();
    QVX_LOG(QVX_LOG_STATUS, "No bank found. Created bank %d", made);
    return made;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::loadEngineOptions()
{
    qvxTextFile* file = openOptions(false);
    // A key that is there but empty counts as missing.
    auto readInt = [&](const char* key, int32_t def) {
        return readOptionString(file, key, "").empty() ? def : readOptionInt(file, key, def);
    };
    m_bAutomationEnabled = qvxIsAutomationAllowed() && readInt("enable automation", 1) == 1;
    int32_t height = readInt("unit_height", 0);
    closeOptions(file);
    if (height == 0)
        height = (qvxGetDisplayMetrics().screenHeight - 200) / 64;
    m_iModuleHeightOption = std::clamp(height, int32_t(2), int32_t(16));
    return m_iModuleHeightOption;
}

// ---------------------------------------------------------------- CPU figures

template <typename T, int Q>
void qvxcGenericNative<T, Q>::loadCpuFigures()
{
    const std::string path = qvxReportedDataFilePath("performance.ini");
    if (path.empty())
        return;
    qvxTextFile file(path);
    if (!file.Exists() || !file.Open())
        return;
    // One pass over the file for every kind's two figures.
    const auto values = file.getValues();
    auto figureOf = [&values](const std::string& key) {
        const auto it = values.find(key);
        return parseFigure(it == values.end() ? std::string("-1.0") : it->second);
    };
    for (const MODULE_CORE_INFO& info : m_moduleCores) {
        CpuFigure figure;
        figure.name = info.sname;
        figure.mono = figureOf(info.sname + " mono");
        figure.stereo = figureOf(info.sname + " stereo");
        if (figure.stereo == 0.0 && figure.mono > 0.0)
            figure.stereo = 2.0 * figure.mono;
        if (figure.mono == 0.0 && figure.stereo > 0.0)
            figure.mono = figure.stereo * 0.5;
        m_cpuFigures.push_back(figure);
        const auto found = std::find_if(m_cpuFigures.begin(), m_cpuFigures.end(),
                                        [&](const CpuFigure& f) { return f.name == info.sname; });
        QVX_LOG(QVX_LOG_TEXTDUMP, "Module %s consumes %.02f %% CPU at 44100 samplerate, stereo.", info.sname.c_str(),
                found != m_cpuFigures.end() ? found->stereo * 44100.0 / 1000000.0 * 100.0 : -100.0);
    }
    file.Close();
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::measureModuleLoad()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "measureModuleLoad"));
    // Each kind is made on its own, outside the rack, and only this thread
    // knows it: the player's chain, its map, the program and the sound stay
    // as they are, and the blocks go on unheld while the kinds are timed.
    // A module running here beside the rack's is what two plug-in
    // instances on two host threads do anyway. The modules run here as on
    // the audio thread.
    qvxScopedFlushDenormals flush;

    std::unique_ptr<qvxTextFile> file;
    const std::string path = qvxReportedDataFilePath("performance.ini");
    if (!path.empty()) {
        file = std::make_unique<qvxTextFile>(path);
        if (!(file->Exists() ? file->Open() : file->Create()))
            file.reset();
    }
    if (file) {
        std::string name, identifier, platform;
        readProcessorInfo(&name, &identifier, &platform);
        file->setValue("Processor", "ProcessorNameString", name, false);
        file->setValue("Processor", "Identifier", identifier, false);
        file->setValue("Processor", "Extra2", platform, false);
    }

    qvxcSampleBuffer<T> buffers[2];
    buffers[0].allocate(QVX_MEASURE_BLOCK);
    buffers[1].allocate(QVX_MEASURE_BLOCK);
    std::vector<T> signal(QVX_MEASURE_BLOCK);
    for (int32_t n = 0; n < QVX_MEASURE_BLOCK; ++n)
        signal[size_t(n)] = T(std::sin(10.0 * n / QVX_MEASURE_BLOCK));

    double total = 0.0;
    int32_t measured = 0;
    for (uint32_t kind = 0; kind < m_moduleCores.size(); ++kind) {
        std::unique_ptr<Xi_miscCoreAccess> module(createNewModule(kind, false));
        const std::string name = m_moduleCores[kind].sname;
        if (!module) {
            // A kind taken out of the stock, or out of memory: no figures.
            QVX_LOG(QVX_LOG_WARNING, "Module %s could not be created and is not measured", name.c_str());
            continue;
        }
        module->resetPreset();
        // A kind whose prepare cannot get its memory is said once and left
        // out, as one that cannot be made.
        if (!prepareModule(module.get()))
            continue;

        double figures[2] = {0.0, 0.0};
        for (int32_t channels = 1; channels <= 2; ++channels) {
            module->setProcessChannels(channels);
            const auto start = std::chrono::steady_clock::now();
            for (int32_t k = 0; k < QVX_MEASURE_BLOCKS; ++k) {
                std::copy(signal.begin(), signal.end(), buffers[0].data());
                std::copy(signal.begin(), signal.end(), buffers[1].data());
                core(module.get())->processChecked(buffers, QVX_MEASURE_BLOCK, channels);
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            const int32_t samples = QVX_MEASURE_BLOCK * QVX_MEASURE_BLOCKS;
            figures[channels - 1] = ms * 1000.0 / samples;
            QVX_LOG(QVX_LOG_TEXTDUMP, "Module %s consumes %.4f uS per sample (%d channels). Tested on %d samples.",
                    name.c_str(), figures[channels - 1], channels, samples);
        }
        if (file) {
            file->setValue("Processor", name + " mono", formatFigure("%.04f", figures[0]), false);
            file->setValue("Processor", name + " stereo", formatFigure("%.04f", figures[1]), false);
        } else {
            QVX_LOG(QVX_LOG_ERROR, "Could not open or create performance file");
        }
        total += figures[1];
        ++measured;
        module->unprepare();
    }
    // The mean of the kinds measured: a kind that could not be created
    // would only dilute it.
    const double mean = measured > 0 ? total / measured * 44100.0 / 1000000.0 * 100.0 : 0.0;
    if (file)
        file->setValue("Processor", "Mean CPU load", formatFigure("%.04f %%", mean), false);
}

// ---------------------------------------------------------------- the CPU display and module snapshots

template <typename T, int Q>
void qvxcGenericNative<T, Q>::showCpuLoad(float percent)
{
    if (qvxGUISink* gui = m_pGUI.load())
        gui->showCpuLoad(percent);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::writeModuleSnapshots()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "writeModuleSnapshots"));
    qvxGUISink* gui = m_pGUI.load();
    if (!gui)
        return;
    // Each kind is made on its own, outside the rack: the chain, its map and
    // the sound stay as they are, so the blocks go on unheld while pages and
    // pictures are written; only the panel's teardown takes the lock.
    for (uint32_t kind = 0; kind < m_moduleCores.size(); ++kind) {
        std::unique_ptr<Xi_miscCoreAccess> module(createNewModule(kind, false));
        if (!module)
            continue;
        module->resetPreset();
        gui->writeModuleDocumentation(module.get(), m_moduleCores[kind].category);
        qvxEngineLock lock(m_lock);
        core(module.get())->destroyGUI();
    }
}
#define QVX_INSTANTIATE_PRODUCT(T, Q)                                                                   \
    template void qvxcGenericNative<T, Q>::postCtor(int32_t, int32_t);                                  \
    template int32_t qvxcGenericNative<T, Q>::getStartupBank();                                         \
    template int32_t qvxcGenericNative<T, Q>::loadEngineOptions();                                      \
    template void qvxcGenericNative<T, Q>::loadCpuFigures();                                            \
    template void qvxcGenericNative<T, Q>::measureModuleLoad();                                         \
    template void qvxcGenericNative<T, Q>::showCpuLoad(float);                                          \
    template void qvxcGenericNative<T, Q>::writeModuleSnapshots();

QVX_INSTANTIATE_PRODUCT(float, 0)
QVX_INSTANTIATE_PRODUCT(double, 1)
