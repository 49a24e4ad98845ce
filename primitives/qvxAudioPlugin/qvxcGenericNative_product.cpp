// Start-up, engine options, CPU figures, host automation and MIDI at the
// engine.
//
// Host automation, the MIDI map dispatch and the CPU figures come with the
// product engine's stock parameters; until then nothing is offered to the
// host, MIDI reaches no module and no figures are known.
#include <algorithm>

#include "primitives/qvxAudioPlugin/qvxFormatWrapper.h"
#include "primitives/qvxAudioPlugin/qvxTemplateName.h"
#include "primitives/qvxAudioPlugin/qvxcGenericNative.h"
#include "primitives/qvxMessage/qvxLog.h"

namespace {

// With no display to ask, the module height is taken for a screen of this
// many pixels.
constexpr int32_t QVX_ASSUMED_SCREEN_HEIGHT = 1024;

}

// Runs the start-up steps in a fixed order: module categories before the module list, then the CPU
// figures, and the OnPostCtor hook last, so that whatever a derived engine does there finds these
// three steps done. The forced bank and program numbers are only written to the log by this
// method.
template <typename T, int Q>
void qvxcGenericNative<T, Q>::postCtor(int32_t forcedBank, int32_t forcedProgram)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "postCtor"));
    // Without a host the format is an empty string rather than a call through a null pointer.
    // Keeping the answer in a local string also keeps the c_str() pointer valid for the log call.
    const std::string format = m_pHost ? m_pHost->getHostFormatName() : std::string();
    QVX_LOG(QVX_LOG_STATUS, "We are a %s", format.c_str());
    // __DATE__ is fixed when this source file is compiled, so an incremental build that leaves
    // this file alone still logs the earlier day.
    QVX_LOG(QVX_LOG_STATUS, "Program built %s", __DATE__);
    LoadModuleCoreCategories();
    LoadModuleCoreList();
    loadCpuFigures();
    QVX_LOG(QVX_LOG_STATUS, "Asked to set default preset: %d %d", forcedBank, forcedProgram);
    OnPostCtor();
}

// Takes both options from one opening of the options file, stores them in members and also hands
// back the module height, which lies in 2 to 16 whatever the file held.
template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::loadEngineOptions()
{
    qvxTextFile* file = openOptions(false);
    // Exactly 1 switches automation on; any other number, such as 0, 2 or -1, switches it off.
    m_bAutomationEnabled = readOptionInt(file, "enable automation", 1) == 1;
    int32_t height = readOptionInt(file, "unit_height", 0);
    closeOptions(file);
    // Zero stands for no height chosen. The integer division then gives (1024 - 200) / 64 = 824 /
    // 64 = 12, the fraction being dropped.
    if (height == 0)
        height = (QVX_ASSUMED_SCREEN_HEIGHT - 200) / 64;
    // The limits apply to a height from the file too: 1 or -3 becomes 2, and 40 becomes 16.
    // std::clamp deduces a single type from its three arguments, which is why the bounds are cast
    // to the type of height.
    m_iModuleHeightOption = std::clamp(height, int32_t(2), int32_t(16));
    return m_iModuleHeightOption;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::loadCpuFigures()
{
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::measureModuleLoad()
{
    QVX_LOG(QVX_LOG_IMPLEMENT, "Module load cannot be measured yet");
}

// Looks up in two steps: the index selects a parameter id in m_automatableIndex, and the id
// selects the record in m_automatable. A bad value at either step gives null, so callers must test
// the result. The pointer leads into the engine's own table and not to a copy, so a write through
// it changes the engine.
template <typename T, int Q>
AutomatableParameter* qvxcGenericNative<T, Q>::getAutomatableRecord(int32_t index)
{
    // The negative test has to come before the cast to size_t below, which would turn -1 into a
    // huge index.
    if (index < 0 || index >= int32_t(m_automatableIndex.size()))
        return nullptr;
    const int32_t id = m_automatableIndex[size_t(index)];
    // The id read from the index table is checked as well, so an entry such as -1 or
    // QVX_STOCK_PARAMETERS gives null instead of a read outside m_automatable.
    if (id < 0 || id >= QVX_STOCK_PARAMETERS)
        return nullptr;
    return &m_automatable[size_t(id)];
}

// An index out of range, an id out of range and a record without a name all give the empty string.
// The name has to be tested because a std::string must not be built from a null pointer.
template <typename T, int Q>
std::string qvxcGenericNative<T, Q>::getAutomatableName(int32_t index)
{
    const AutomatableParameter* record = getAutomatableRecord(index);
    return record && record->name ? record->name : "";
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::sendAutomationInt(int32_t, int32_t)
{
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::sendAutomationBool(int32_t, bool)
{
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::sendAutomationFloat(int32_t, float)
{
    return false;
}

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getHostAutomationFloat_0_1_Now(int32_t)
{
    return 0.0f;
}

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getHostAutomationFloat_Now(int32_t)
{
    return 0.0f;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setHostAutomation(int32_t, float)
{
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setHostAutomationValue(int32_t, float)
{
    return false;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::beginAutomationGesture()
{
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::endAutomationGesture()
{
}

// Turns the yes or no of dispatchMidiMessage into 1 or 0 for callers that expect a number.
template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::onMidiMessage(int32_t status, int32_t data1, int32_t data2)
{
    return dispatchMidiMessage(status, data1, data2) ? 1 : 0;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::dispatchMidiMessage(int32_t, int32_t, int32_t)
{
    return true;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::openMidiMap(wxWindow*, int32_t, int32_t)
{
    return true;
}

// The method bodies are in this source file, so other files can link only against the combinations
// instantiated here. Methods are listed one by one because the class has further methods defined
// elsewhere. A method added to this file needs a line in this list, with the same signature as its
// definition.
#define QVX_INSTANTIATE_PRODUCT(T, Q)                                                                   \
    template void qvxcGenericNative<T, Q>::postCtor(int32_t, int32_t);                                  \
    template int32_t qvxcGenericNative<T, Q>::loadEngineOptions();                                      \
    template void qvxcGenericNative<T, Q>::loadCpuFigures();                                            \
    template void qvxcGenericNative<T, Q>::measureModuleLoad();                                         \
    template AutomatableParameter* qvxcGenericNative<T, Q>::getAutomatableRecord(int32_t);              \
    template std::string qvxcGenericNative<T, Q>::getAutomatableName(int32_t);                          \
    template bool qvxcGenericNative<T, Q>::sendAutomationInt(int32_t, int32_t);                         \
    template bool qvxcGenericNative<T, Q>::sendAutomationBool(int32_t, bool);                           \
    template bool qvxcGenericNative<T, Q>::sendAutomationFloat(int32_t, float);                         \
    template float qvxcGenericNative<T, Q>::getHostAutomationFloat_0_1_Now(int32_t);                    \
    template float qvxcGenericNative<T, Q>::getHostAutomationFloat_Now(int32_t);                        \
    template bool qvxcGenericNative<T, Q>::setHostAutomation(int32_t, float);                           \
    template bool qvxcGenericNative<T, Q>::setHostAutomationValue(int32_t, float);                      \
    template void qvxcGenericNative<T, Q>::beginAutomationGesture();                                    \
    template void qvxcGenericNative<T, Q>::endAutomationGesture();                                      \
    template int32_t qvxcGenericNative<T, Q>::onMidiMessage(int32_t, int32_t, int32_t);                 \
    template bool qvxcGenericNative<T, Q>::dispatchMidiMessage(int32_t, int32_t, int32_t);              \
    template bool qvxcGenericNative<T, Q>::openMidiMap(wxWindow*, int32_t, int32_t);

// Sample type and Q go together as float with 0 and double with 1. Another pair would need its own
// line here and in the matching list for the program methods.
QVX_INSTANTIATE_PRODUCT(float, 0)
QVX_INSTANTIATE_PRODUCT(double, 1)
