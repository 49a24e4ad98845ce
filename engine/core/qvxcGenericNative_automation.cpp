// The automatable parameters, host automation both ways and MIDI at the
// engine.
#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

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
#include "storage/programs/qvxPresetManager.h"
#include "storage/programs/qvxProgramChunk.h"
#include "base/core/qvxSampleUtil.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/message/qvxLog.h"
#include "base/textfile/qvxTextFile.h"
#include "base/message/qvxPathReports.h"

namespace {

const char* typeName(int32_t type)
{
    switch (type) {
    case bIsFloat:
        return "bIsFloat";
    case bIsBool:
        return "bIsBool";
    case bIsInt:
        return "bIsInt";
    default:
        return "UNKNOWN TYPE";
    }
}

// Bounds cut toward zero, and floor(y + 0.01) for incoming integers: clamped
// first, since a float beyond the integer range has no integer.
int32_t toInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

// The cached value of a record in the host's 0..1 and in parameter units.
float cacheAsHostValue(const AutomatableParameter& r)
{
    return r.cachedNormalised ? qvxHostNormalisedFloat(r.cachedValue, 0.0f, 1.0f)
                              : qvxHostNormalisedFloat(r.cachedValue, r.minimum, r.maximum);
}

float cacheInUnits(const AutomatableParameter& r)
{
    return r.cachedNormalised ? r.minimum + r.cachedValue * (r.maximum - r.minimum) : r.cachedValue;
}

// A mapped parameter change that a MIDI message asks for.
struct MidiMove {
    Xi_miscCoreAccess* module;   // null: the engine's own parameter
    int32_t parameter;
    int32_t type;                // bIsFloat, bIsBool; another type only refreshes
    float value;                 // in parameter units, for a float
};
// The moves one message makes off the lock; a map rarely binds so many.
constexpr size_t kMidiMovesAtOnce = 64;

// A message in the MIDI queue: status | data1 << 8 | data2 << 16, and the
// flag of the moves the audio thread left for the worker.
constexpr uint32_t kMovesNeedingMemory = uint32_t(1) << 24;
uint32_t midiWord(int32_t status, int32_t data1, int32_t data2)
{
    return uint32_t(status & 0xff) | uint32_t(data1 & 0xff) << 8 | uint32_t(data2 & 0xff) << 16;
}

// What an offer of a host value to the chain came to.
enum class Offer { none, taken, needsMemory };

// Offers a host value to modules in chain order; the first that takes it
// has its panel refreshed and ends the walk. On the audio thread a module
// that would need memory or a file to take it ends the walk untouched: the
// value is for the worker to offer again.
Offer offerToChain(Xi_miscCoreAccess* const* chain, size_t count, int32_t id, int32_t type, float value, bool flag,
                   bool audioThread)
{
    for (size_t k = 0; k < count; ++k) {
        Xi_miscCoreAccess* module = chain[k];
        if (audioThread && module->needsMemoryToSet(id))
            return Offer::needsMemory;
        bool taken = false;
        if (type == bIsFloat)
            taken = module->setParameterFloat(id, value);
        else if (type == bIsBool)
            taken = module->setParameterBool(id, flag);
        else if (type == bIsInt)
            taken = module->setParameterInt(id, toInt(std::floor(double(value) + 0.01)));
        if (taken) {
            module->refreshGUI();
            return Offer::taken;
        }
    }
    return Offer::none;
}

}

// ---------------------------------------------------------------- the automatable parameters

template <typename T, int Q>
void qvxcGenericNative<T, Q>::makeAutomatable(int32_t id)
{
    if (id < 0 || id >= QVX_STOCK_PARAMETERS)
        return;
    AutomatableParameter& p = m_automatable[size_t(id)];
    const int32_t index = int32_t(m_automatableIndex.size());
    QVX_LOG(QVX_LOG_VERBOSE, "Making internal parameter %d (%s) automatable. Automatable parameter is %d", id,
            p.shortName ? p.shortName : "", index);
    p.autoIndex = index;
    p.cachedValue = p.minimum;
    p.cachedNormalised = false;
    m_automatableIndex.push_back(id);
}

template <typename T, int Q>
AutomatableParameter* qvxcGenericNative<T, Q>::getAutomatableRecord(int32_t index)
{
    if (index < 0 || index >= int32_t(m_automatableIndex.size()))
        return nullptr;
    const int32_t id = m_automatableIndex[size_t(index)];
    if (id < 0 || id >= QVX_STOCK_PARAMETERS)
        return nullptr;
    return &m_automatable[size_t(id)];
}

template <typename T, int Q>
std::string qvxcGenericNative<T, Q>::getAutomatableName(int32_t index)
{
    const AutomatableParameter* record = getAutomatableRecord(index);
    return record && record->name ? record->name : "";
}

// ---------------------------------------------------------------- automation to the host (GUI thread)

// What a send of stock parameter id goes to: the host's automatable index,
// QVX_SEND_NOTHING while automation is off (the send succeeds doing nothing)
// or QVX_SEND_REFUSED (not automatable, or no host).
template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::automationSendIndex(int32_t id) const
{
    if (!qvxIsAutomationAllowed() || !m_bAutomationEnabled)
        return QVX_SEND_NOTHING;
    const int32_t index = id >= 0 && id < QVX_STOCK_PARAMETERS ? m_automatable[size_t(id)].autoIndex : -1;
    if (index < 0) {
        QVX_LOG(QVX_LOG_ERROR, "iStockParameterIndex %d not automatable. Please find cause of misunderstanding.", id);
        return QVX_SEND_REFUSED;
    }
    return m_pHost ? index : QVX_SEND_REFUSED;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::sendAutomationInt(int32_t id, int32_t value)
{
    const int32_t index = automationSendIndex(id);
    if (index < 0)
        return index == QVX_SEND_NOTHING;
    const AutomatableParameter& r = m_automatable[size_t(id)];
    QVX_LOG(QVX_LOG_TEXTDUMP, "Sending automation. Parameter %d, name %s, value %f. (Min = %f, Max = %f)", index,
            getAutomatableName(index).c_str(), double(value), 0.0, 1000000.0);
    m_pHost->setParameterAutomatedInt(index, value, toInt(r.minimum), toInt(r.maximum));
    return true;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::sendAutomationBool(int32_t id, bool value)
{
    const int32_t index = automationSendIndex(id);
    if (index < 0)
        return index == QVX_SEND_NOTHING;
    QVX_LOG(QVX_LOG_TEXTDUMP, "Sending automation. Parameter %d, name %s, value %f. (Min = %f, Max = %f)", index,
            getAutomatableName(index).c_str(), value ? 1.0 : 0.0, 0.0, 1.0);
    m_pHost->setParameterAutomatedBool(index, value);
    return true;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::sendAutomationFloat(int32_t id, float value)
{
    const int32_t index = automationSendIndex(id);
    if (index < 0)
        return index == QVX_SEND_NOTHING;
    // The first change of a gesture opens the host's edit; the button's
    // release closes it (endAutomationGesture).
    if (m_iCurrentAutomatableParameter == -1) {
        m_iCurrentAutomatableParameter = index;
        m_pHost->beginEdit(index);
    }
    const AutomatableParameter& r = m_automatable[size_t(id)];
    QVX_LOG(QVX_LOG_TEXTDUMP, "Sending automation. Parameter %d, name %s, value %f. (Min = %f, Max = %f)", index,
            getAutomatableName(index).c_str(), double(value), double(r.minimum), double(r.maximum));
    m_pHost->setParameterAutomatedFloat(index, value, r.minimum, r.maximum);
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::beginAutomationGesture()
{
    if (!qvxIsAutomationAllowed() || !m_bAutomationEnabled || !m_pHost)
        return;
    if (m_iCurrentAutomatableParameter != -1) {
        QVX_LOG(QVX_LOG_BUG, "m_iCurrentAutomatableParameter != -1, Forcing... Probably double click.");
        // The host still has that edit open: close it before a new one can
        // begin, so every begin has its end.
        m_pHost->endEdit(m_iCurrentAutomatableParameter);
    }
    m_iCurrentAutomatableParameter = -1;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::endAutomationGesture()
{
    // An edit that is open is closed even when automation was switched off
    // since it began.
    if (!m_pHost || m_iCurrentAutomatableParameter == -1)
        return;
    m_pHost->endEdit(m_iCurrentAutomatableParameter);
    m_iCurrentAutomatableParameter = -1;
}

// ---------------------------------------------------------------- automation from the host (any thread)

// The stock id behind the host's automatable index, or -1 (logged) when the
// index is out of range. The engine lock is held.
template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::automatableId(int32_t index) const
{
    if (index < 0 || index >= int32_t(m_automatableIndex.size())) {
        QVX_LOG(QVX_LOG_ERROR, "iAutoParameterIndex out of range");
        return -1;
    }
    return m_automatableIndex[size_t(index)];
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setHostAutomation(int32_t index, float value)
{
    HostCall call(*this);
    return takeHostAutomation(index, value, true);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setHostAutomationValue(int32_t index, float value)
{
    HostCall call(*this);
    return takeHostAutomation(index, value, false);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::takeHostAutomation(int32_t index, float value, bool normalised)
{
    if (!qvxIsAutomationAllowed() || !m_bAutomationEnabled)
        return true;
    // The host may call on its audio thread: there nothing is logged (a
    // line takes memory and may write the file), and a value that needs
    // memory is left to the worker.
    const bool audioThread = qvxCurrentThreadId() == m_iCriticalThreadId.load();
    if (!audioThread)
        QVX_LOG(QVX_LOG_TEXTDUMP, "Incoming automation. Parameter %d, name %s, value %f", index,
                getAutomatableName(index).c_str(), double(value));
    // Normalised values are held within 0..1 here, values in units within
    // the parameter's range once its record is read.
    if (!std::isfinite(value) || (normalised && !qvxTakeHostValue(value))) {
        if (!audioThread)
            QVX_LOG(QVX_LOG_ERROR, "Tried to feed invalid number through automation. iAutoParameterIndex %d", index);
        return false;
    }
    // The lock is held to read the table and to take the chain's picture;
    // the modules are offered the value off it, so that each derives
    // unlocked and holds the lock only for its swap, as a panel's setters
    // make them do. A module that leaves the chain meanwhile is kept until
    // the offer ends. No allocation.
    qvxOffLockScope keep(this);
    std::array<Xi_miscCoreAccess*, QVX_CHUNK_MAX_MODULES> modules;
    size_t count = 0;
    int32_t id = -1, type = 0;
    float units = 0.0f;
    Offer offer = Offer::none;
    {
        qvxEngineLock lock(m_lock);
        id = automatableId(index);
        if (id < 0)
            return false;
        AutomatableParameter& r = m_automatable[size_t(id)];
        if (!normalised)
            qvxTakeHostUnits(value, r.minimum, r.maximum);
        units = value;
        // The cache is stored on every call, before the modules are asked.
        r.cachedValue = value;
        r.cachedNormalised = normalised;
        type = r.type;
        if (normalised)
            units = r.minimum + value * (r.maximum - r.minimum);
        else if (!audioThread)
            QVX_LOG(QVX_LOG_VERBOSE, "%s", typeName(r.type));
        // A host's value from another thread is newer than one the audio
        // thread left for the worker.
        if (!audioThread && std::this_thread::get_id() != m_programWorker.get_id())
            m_handedOffAutomation[size_t(id)].store(0);
        if (keep.keeps() && m_chain.size() <= modules.size()) {
            count = m_chain.size();
            std::copy(m_chain.begin(), m_chain.end(), modules.begin());
        } else {
            // Nothing kept, or a rack larger than any program: under the lock.
            offer = offerToChain(m_chain.data(), m_chain.size(), id, type, units, value > 0.5f, audioThread);
        }
    }
    if (count > 0)
        offer = offerToChain(modules.data(), count, id, type, units, value > 0.5f, audioThread);
    if (offer == Offer::needsMemory)
        handOffHostAutomation(id, value, normalised);
    if (offer != Offer::none)
        return true;
    if (!audioThread)
        QVX_LOG(QVX_LOG_WARNING, "Parameter currently not automatable. Caching instead... (%d, %f)",
                normalised ? id : index, double(value));
    return false;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::handOffHostAutomation(int32_t id, float value, bool normalised)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    m_handedOffAutomation[size_t(id)].store(kHandedOff | (normalised ? kNormalised : 0) | bits,
                                            std::memory_order_release);
    m_bAutomationHandedOff.store(true, std::memory_order_release);
    m_workerWake.release();
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::handedOffAutomation(int32_t id, float* value, bool* normalised) const
{
    const uint64_t word = m_handedOffAutomation[size_t(id)].load(std::memory_order_acquire);
    if (!(word & kHandedOff))
        return false;
    const uint32_t bits = uint32_t(word);
    std::memcpy(value, &bits, sizeof bits);
    *normalised = (word & kNormalised) != 0;
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::takeHandedOffAutomation()
{
    if (!m_bAutomationHandedOff.exchange(false, std::memory_order_acq_rel))
        return;
    for (size_t id = 0; id < m_handedOffAutomation.size(); ++id) {
        const uint64_t word = m_handedOffAutomation[id].exchange(0, std::memory_order_acq_rel);
        if (!(word & kHandedOff))
            continue;
        const uint32_t bits = uint32_t(word);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        int32_t index = -1;
        {
            qvxEngineLock lock(m_lock);
            index = m_automatable[id].autoIndex;
        }
        takeHostAutomation(index, value, (word & kNormalised) != 0);
    }
}

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getHostAutomationFloat_0_1_Now(int32_t index)
{
    HostCall call(*this);
    if (!qvxIsAutomationAllowed() || !m_bAutomationEnabled)
        return 0.0f;
    qvxEngineLock lock(m_lock);
    const int32_t id = automatableId(index);
    if (id < 0)
        return 0.0f;
    const AutomatableParameter& r = m_automatable[size_t(id)];
    // A value on its way to the module through the worker is what the
    // module will hold.
    float handed = 0.0f;
    bool handedNormalised = false;
    if (handedOffAutomation(id, &handed, &handedNormalised))
        return handedNormalised ? handed : qvxHostNormalisedFloat(handed, r.minimum, r.maximum);
    for (Xi_miscCoreAccess* module : m_chain) {
        float f = 0.0f;
        bool b = false;
        int32_t i = 0;
        float result = 0.0f;
        if (r.type == bIsFloat && module->getParameterFloat(id, &f))
            result = qvxHostNormalisedFloat(f, r.minimum, r.maximum);
        else if (r.type == bIsBool && module->getParameterBool(id, &b))
            result = b ? 1.0f : 0.0f;
        else if (r.type == bIsInt && module->getParameterInt(id, &i))
            result = qvxHostNormalisedFloat(float(i), r.minimum, r.maximum);
        else
            continue;
        QVX_LOG(QVX_LOG_VERBOSE, "getHostAutomationFloat_0_1_Now returning: (%d, %f)", index, double(result));
        return result;
    }
    // No module holds it: the host gets back what it last sent, in its own
    // 0..1, and the parameter's minimum (0) before it sent anything.
    const float answer = cacheAsHostValue(r);
    QVX_LOG(QVX_LOG_WARNING, "Parameter currently not automatable. Using caching value... (%d, %f, %f)", id,
            double(r.cachedValue), double(answer));
    return answer;
}

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getHostAutomationFloat_Now(int32_t index)
{
    HostCall call(*this);
    if (!qvxIsAutomationAllowed() || !m_bAutomationEnabled)
        return 0.0f;
    qvxEngineLock lock(m_lock);
    const int32_t id = automatableId(index);
    if (id < 0)
        return 0.0f;
    const AutomatableParameter& r = m_automatable[size_t(id)];
    QVX_LOG(QVX_LOG_VERBOSE, "%s", typeName(r.type));
    float handed = 0.0f;
    bool handedNormalised = false;
    if (handedOffAutomation(id, &handed, &handedNormalised))
        return handedNormalised ? r.minimum + handed * (r.maximum - r.minimum) : handed;
    const float cached = cacheInUnits(r);
    for (Xi_miscCoreAccess* module : m_chain) {
        float f = 0.0f;
        bool b = false;
        int32_t i = 0;
        float result = 0.0f;
        if (r.type == bIsFloat && module->getParameterFloat(id, &f)) {
            result = f;
        } else if (r.type == bIsBool && module->getParameterBool(id, &b)) {
            result = b ? 1.0f : 0.0f;
            if (b == (cached > 0.5f)) {
                QVX_LOG(QVX_LOG_WARNING,
                        "The actual boolean value of this parameter is the same as the one that is cached. We will "
                        "therefor take a chance at returning the cached floating point value.");
                QVX_LOG(QVX_LOG_WARNING, "Returning %f instead of %f", double(cached), double(result));
                result = cached;
            }
        } else if (r.type == bIsInt && module->getParameterInt(id, &i)) {
            result = float(i);
        } else {
            continue;
        }
        result = qvxSanitizedFloat(result);
        QVX_LOG(QVX_LOG_VERBOSE, "getHostAutomationFloat_Now returning: (%d, %f)", index, double(result));
        return result;
    }
    QVX_LOG(QVX_LOG_WARNING, "Parameter currently not automatable. Using cache value... (%d, %f)", index,
            double(cached));
    return cached;
}

// ---------------------------------------------------------------- MIDI

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::onMidiMessage(int32_t status, int32_t data1, int32_t data2)
{
    // Hosts hand over their event lists on the audio thread: there nothing
    // is logged, no lock is waited for, no program is loaded and nothing is
    // set that needs memory or a file (dispatchMidiMessage).
    const bool audioThread = qvxCurrentThreadId() == m_iCriticalThreadId.load();
    if (!audioThread)
        QVX_LOG(QVX_LOG_STATUS, "Incoming Midi message: Status: %d, A: %d, B: %d", status, data1, data2);
    // While the MIDI map dialog is open it learns every message, program
    // changes included.
    if ((status & 0xf0) == 0xc0 && !m_pMidiMapDialog.load()) {
        requestProgram(data1 & 0xff);
        return 1;
    }
    if (audioThread) {
        // An edit holding the lock (a program load) would hold this block's
        // events with it: they wait in the queue for the worker instead.
        qvxEngineLock lock(m_lock, std::try_to_lock);
        if (lock.owns())
            return deliverMidiMessage(status, data1, data2);
        if (queueMidiMessage(status, data1, data2))
            return 1;
    }
    {
        qvxEngineLock lock(m_lock);
        if (qvxMidiLearner* dialog = m_pMidiMapDialog.load())
            return dialog->receiveMidiEvent(status, data1, data2);
    }
    // Off the lock: the mapped modules derive as a panel's setters make them.
    return dispatchMidiMessage(status, data1, data2) ? 1 : 0;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::deliverMidiMessage(int32_t status, int32_t data1, int32_t data2)
{
    if (qvxMidiLearner* dialog = m_pMidiMapDialog.load())
        return dialog->receiveMidiEvent(status, data1, data2);
    return dispatchMidiMessage(status, data1, data2) ? 1 : 0;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::queueMidiMessage(int32_t status, int32_t data1, int32_t data2)
{
    return pushMidiQueue(midiWord(status, data1, data2));
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::pushMidiQueue(uint32_t word)
{
    const uint32_t head = m_iMidiQueueHead.load(std::memory_order_relaxed);
    if (head - m_iMidiQueueTail.load(std::memory_order_acquire) >= uint32_t(QVX_MIDI_QUEUE))
        return false;
    m_midiQueue[head % QVX_MIDI_QUEUE].store(word, std::memory_order_relaxed);
    m_iMidiQueueHead.store(head + 1, std::memory_order_release);
    m_workerWake.release();
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::drainMidiQueue()
{
    takeHandedOffAutomation();
    uint32_t tail = m_iMidiQueueTail.load(std::memory_order_relaxed);
    if (tail == m_iMidiQueueHead.load(std::memory_order_acquire))
        return;
    while (tail != m_iMidiQueueHead.load(std::memory_order_acquire)) {
        const uint32_t m = m_midiQueue[tail % QVX_MIDI_QUEUE].load(std::memory_order_relaxed);
        m_iMidiQueueTail.store(++tail, std::memory_order_release);
        const int32_t status = int32_t(m & 0xff), data1 = int32_t(m >> 8 & 0xff), data2 = int32_t(m >> 16 & 0xff);
        // The rest of a message the audio thread dispatched: every module
        // heard it there, and the dialog's learning is not for it.
        if (m & kMovesNeedingMemory) {
            moveMappedParameters(status, data1, data2, MidiMoves::needingMemory);
            continue;
        }
        {
            qvxEngineLock lock(m_lock);
            if (qvxMidiLearner* dialog = m_pMidiMapDialog.load()) {
                dialog->receiveMidiEvent(status, data1, data2);
                continue;
            }
        }
        dispatchMidiMessage(status, data1, data2);
    }
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::dispatchMidiMessage(int32_t status, int32_t data1, int32_t data2)
{
    status &= 0xff;
    data1 &= 0xff;
    data2 &= 0xff;
    const int32_t kind = status & 0xf0;
    // The audio thread moves in place what needs no memory and leaves the
    // rest of the message to the worker (none left when the queue is full).
    const bool audioThread = qvxCurrentThreadId() == m_iCriticalThreadId.load();
    {
        qvxEngineLock lock(m_lock);
        for (Xi_miscCoreAccess* module : m_chain)
            module->OnMidiMessage(status, data1, data2);
    }
    // A note-on of velocity 0 is a note-off: it moves no mapped parameter.
    if (kind == 0x90 && data2 == 0)
        return true;
    if (kind == 0xc0) {
        requestProgram(data1);
        return true;
    }
    if (moveMappedParameters(status, data1, data2, audioThread ? MidiMoves::withoutMemory : MidiMoves::all))
        pushMidiQueue(midiWord(status, data1, data2) | kMovesNeedingMemory);
    return true;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::moveMappedParameters(int32_t status, int32_t data1, int32_t data2, MidiMoves which)
{
    const int32_t kind = status & 0xf0;
    // The lock is held to read the map; the mapped setters run off it, each
    // module deriving unlocked and holding the lock only for its swap. A
    // module that leaves the chain meanwhile is kept until the moves are
    // made. No allocation: the audio thread dispatches in place when it
    // found the lock free (and holds it), and makes no move that needs
    // memory.
    qvxOffLockScope keep(this);
    std::array<MidiMove, kMidiMovesAtOnce> moves;
    size_t count = 0;
    bool passedBy = false;
    qvxGUISink* gui = m_pGUI.load();
    auto makeMove = [this, gui](const MidiMove& move) {
        Xi_miscCoreAccess* module = move.module;
        if (move.type == bIsFloat) {
            if (module)
                module->setParameterFloat(move.parameter, move.value);
            else
                setParameterFloat(move.parameter, move.value);
        } else if (move.type == bIsBool) {
            // Any matching message toggles: a foot switch sends one value.
            bool current = false;
            if (module) {
                module->getParameterBool(move.parameter, &current);
                module->setParameterBool(move.parameter, !current);
                // The panel stays while the lock is held; a module out of
                // the chain has none.
                qvxEngineLock lock(m_lock);
                if (qvxPanelHandle panel = core(module)->getPanel()) {
                    if (gui)
                        gui->enableDisableControls(panel);
                    core(module)->checkGuardBytes("enabling or disabling controls");
                }
            } else {
                getParameterBool(move.parameter, &current);
                setParameterBool(move.parameter, !current);
            }
        }
        if (module)
            module->refreshGUI();
        else if (gui)
            gui->reflectChainHeader(false);
    };
    {
        qvxEngineLock lock(m_lock);
        // A data byte above 127 is no MIDI: it would drive a float beyond its
        // maximum.
        const float fraction = float(std::min(data2, int32_t(127))) / 127.0f;
        for (const qvxMidiMapEntry& e : m_paramMap) {
            if (e.kind != kind || (e.data1 != -1 && e.data1 != data1))
                continue;
            // Entries from a program may name what this rack does not have.
            if (e.parameter < 0 || e.parameter >= QVX_STOCK_PARAMETERS || e.module >= int32_t(m_chain.size()))
                continue;
            Xi_miscCoreAccess* module = e.module < 0 ? nullptr : m_chain[size_t(e.module)];
            const bool needsMemory = module && module->needsMemoryToSet(e.parameter);
            if (which != MidiMoves::all && needsMemory != (which == MidiMoves::needingMemory)) {
                passedBy = passedBy || needsMemory;
                continue;
            }
            const AutomatableParameter& r = m_automatable[size_t(e.parameter)];
            const MidiMove move{module, e.parameter, r.type, r.minimum + (r.maximum - r.minimum) * fraction};
            if (keep.keeps() && count < moves.size())
                moves[count++] = move;
            else
                makeMove(move);   // nothing kept, or the list is full: under the lock
        }
    }
    for (size_t k = 0; k < count; ++k)
        makeMove(moves[k]);
    return passedBy;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::openMidiMap(qvxWindowHandle parent, int32_t module, int32_t parameter)
{
    qvxGUISink* gui = m_pGUI.load();
    if (!gui)
        return true;
    std::unique_ptr<qvxMidiLearner> dialog(gui->createMidiMapDialog(parent));
    if (!dialog)
        return true;
    // Set and cleared under the lock: a message on another thread reaches
    // the dialog only while it is whole.
    {
        qvxEngineLock lock(m_lock);
        m_pMidiMapDialog.store(dialog.get());
    }
    dialog->populate(this, module, parameter);
    dialog->runModal();
    {
        qvxEngineLock lock(m_lock);
        m_pMidiMapDialog.store(nullptr);
    }
    return true;
}

#define QVX_INSTANTIATE_AUTOMATION(T, Q)                                                                \
    template void qvxcGenericNative<T, Q>::makeAutomatable(int32_t);                                    \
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
    template int32_t qvxcGenericNative<T, Q>::deliverMidiMessage(int32_t, int32_t, int32_t);            \
    template bool qvxcGenericNative<T, Q>::queueMidiMessage(int32_t, int32_t, int32_t);                 \
    template void qvxcGenericNative<T, Q>::drainMidiQueue();                                            \
    template bool qvxcGenericNative<T, Q>::openMidiMap(qvxWindowHandle, int32_t, int32_t);

QVX_INSTANTIATE_AUTOMATION(float, 0)
QVX_INSTANTIATE_AUTOMATION(double, 1)
