// Programs and banks at the engine: the program chunk, the bank operations,
// the preset timer and the queries on single entries of the parameter map.
//
// The program chunk reader and writer and the bank operations come with the
// bank manager; until then a chunk is refused, a bank cannot be chosen and
// the rack is only ever emptied here.
#include <chrono>

#include "platform/qvxThread.h"
#include "primitives/qvxAudioPlugin/qvxTemplateName.h"
#include "primitives/qvxAudioPlugin/qvxcGenericNative.h"
#include "primitives/qvxMessage/qvxLog.h"

namespace {

// The steady clock never runs backwards and ignores changes to the system time. Its starting point
// is arbitrary, so a single value means nothing and only the difference of two is useful.
int64_t nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}

// Null data makes OnSetPreset empty the rack. This goes there directly, so unlike setPreset it
// neither suspends processing nor touches the current program number. The result can be ignored
// because the null path returns true.
template <typename T, int Q>
void qvxcGenericNative<T, Q>::loadDefaultPreset()
{
    OnSetPreset(nullptr, 0, true);
}

// Null data asks for an empty rack: all modules are deleted and both levels go to 0 dB. Anything
// else is refused before the lock is taken, which leaves the rack and the levels as they were.
template <typename T, int Q>
bool qvxcGenericNative<T, Q>::OnSetPreset(const uint8_t* data, int32_t, bool)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "OnSetPreset"));
    if (data) {
        QVX_LOG(QVX_LOG_IMPLEMENT, "Program chunks cannot be read yet");
        return false;
    }
    // Held until the method returns, so that deleting the modules, clearing their map entries and
    // setting the levels form one step for other code that takes m_lock.
    qvxEngineLock lock(m_lock);
    deleteCurrentModules(m_paramMap, m_chain);
    // 0 dB is unity gain. The second argument selects which of the two levels is set, so both
    // calls are needed for a full reset.
    setLevelDB(0.0f, false);
    setLevelDB(0.0f, true);
    return true;
}

// Either output pointer may be null. Those given are cleared before the refusal, so a caller that
// overlooks the false result finds a null pointer and a zero length, not leftovers.
template <typename T, int Q>
bool qvxcGenericNative<T, Q>::OnGetPreset(uint8_t** data, int32_t* length, bool)
{
    if (data)
        *data = nullptr;
    if (length)
        *length = 0;
    QVX_LOG(QVX_LOG_IMPLEMENT, "Program chunks cannot be written yet");
    return false;
}

// Wraps OnSetPreset between doSkipProcessing and dontSkipProcessing. The result is kept in a local
// so that there is no return between the two calls; an early return added there would leave
// processing suspended.
template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setPreset(const uint8_t* data, int32_t length, bool fromInternalBank)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "setPreset"));
    doSkipProcessing(true, false);
    const bool done = OnSetPreset(data, length, false);
    // Data from outside the internal bank matches none of its programs, so the current program
    // becomes -1. For a load from the bank the number is left for the caller to manage.
    if (!fromInternalBank)
        m_programBank.iCurrentProgram = -1;
    dontSkipProcessing();
    return done;
}

// The calling thread decides the path. On the thread recorded in m_iCriticalThreadId, processing
// is suspended around the work and OnGetPreset is told so by its last argument; on any other
// thread OnGetPreset runs directly, with no suspension.
template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getPreset(uint8_t** data, int32_t* length)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "getPreset"));
    if (qvxCurrentThreadId() != m_iCriticalThreadId.load())
        return OnGetPreset(data, length, false);
    doSkipProcessing(false, false);
    const bool done = OnGetPreset(data, length, true);
    dontSkipProcessing();
    return done;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setBank(const uint8_t*, int32_t)
{
    return false;
}

// Clears whichever outputs were supplied before answering false, as OnGetPreset does, so the
// caller has nothing to read or free.
template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getBank(uint8_t** data, int32_t* length)
{
    if (data)
        *data = nullptr;
    if (length)
        *length = 0;
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::selectBank(int32_t)
{
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::loadProgram(int32_t)
{
    return true;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::saveProgram(const std::string&, int32_t, const std::string&, int32_t)
{
    return -1;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::clearPreset(bool)
{
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::exportBank()
{
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::importBank()
{
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::exportProgram(const std::string&)
{
    return false;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::importProgram(const std::string&)
{
    return -1;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::deleteBank(int32_t)
{
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::newBank()
{
    return -1;
}

// Marks the present moment as the start of the interval that testPresetTimerTooClose measures.
template <typename T, int Q>
void qvxcGenericNative<T, Q>::resetPresetTimer()
{
    m_llPresetTimer = nowMilliseconds();
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::testPresetTimerTooClose(int32_t milliseconds)
{
    // The comparison is strict. After a reset at 1000 with a limit of 50, a test at 1049 gives 49
    // and answers true, while one at 1050 gives 50 and answers false. With a limit of zero or less
    // the answer after a reset is false.
    return nowMilliseconds() - m_llPresetTimer < milliseconds;
}

// The map entry holds the parameter id itself, so m_automatable is indexed directly, without the
// m_automatableIndex step that getAutomatableRecord takes. The range tests stand first in the
// condition because the name may be read only for a valid id. As with the other map entry queries,
// the iterator must refer to an entry and not to the end of the map.
template <typename T, int Q>
std::string qvxcGenericNative<T, Q>::getMapEntryParameterName(qvxParamMap::iterator entry)
{
    const int32_t id = entry->parameter;
    if (id < 0 || id >= QVX_STOCK_PARAMETERS || !m_automatable[size_t(id)].name)
        return std::string();
    return m_automatable[size_t(id)].name;
}

// Both outputs are written without a test, so the caller must pass two valid pointers.
template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getMapEntryMidi(qvxParamMap::iterator entry, int32_t* kind, int32_t* data1)
{
    *kind = entry->kind;
    *data1 = entry->data1;
    return true;
}

// A negative module index denotes the chain header, not an error. With three modules in the chain,
// -1 gives "Chain header", 0 to 2 give the module's own name and 3 gives an empty string.
template <typename T, int Q>
std::string qvxcGenericNative<T, Q>::getMapEntryModuleName(qvxParamMap::iterator entry)
{
    if (entry->module < 0)
        return "Chain header";
    if (entry->module >= int32_t(m_chain.size()))
        return std::string();
    // A module may answer null for its name; that becomes an empty string, since a std::string
    // cannot be built from null.
    const char* name = m_chain[size_t(entry->module)]->getModuleName();
    return name ? name : "";
}

// Hands back the stored index unchecked: it is negative for the chain header, and a caller that
// indexes the chain with it must test both ends first, as getMapEntryModuleName does.
template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::getMapEntryModuleIndex(qvxParamMap::iterator entry)
{
    return entry->module;
}

// Makes these methods available to other source files, which cannot see the bodies. A changed
// signature must be changed here too, or the instantiation no longer matches a definition.
#define QVX_INSTANTIATE_PROGRAMS(T, Q)                                                                        \
    template void qvxcGenericNative<T, Q>::loadDefaultPreset();                                               \
    template bool qvxcGenericNative<T, Q>::OnSetPreset(const uint8_t*, int32_t, bool);                        \
    template bool qvxcGenericNative<T, Q>::OnGetPreset(uint8_t**, int32_t*, bool);                            \
    template bool qvxcGenericNative<T, Q>::setPreset(const uint8_t*, int32_t, bool);                          \
    template bool qvxcGenericNative<T, Q>::getPreset(uint8_t**, int32_t*);                                    \
    template bool qvxcGenericNative<T, Q>::setBank(const uint8_t*, int32_t);                                  \
    template bool qvxcGenericNative<T, Q>::getBank(uint8_t**, int32_t*);                                      \
    template bool qvxcGenericNative<T, Q>::selectBank(int32_t);                                               \
    template bool qvxcGenericNative<T, Q>::loadProgram(int32_t);                                              \
    template int32_t qvxcGenericNative<T, Q>::saveProgram(const std::string&, int32_t, const std::string&,    \
                                                          int32_t);                                           \
    template bool qvxcGenericNative<T, Q>::clearPreset(bool);                                                 \
    template bool qvxcGenericNative<T, Q>::exportBank();                                                      \
    template bool qvxcGenericNative<T, Q>::importBank();                                                      \
    template bool qvxcGenericNative<T, Q>::exportProgram(const std::string&);                                 \
    template int32_t qvxcGenericNative<T, Q>::importProgram(const std::string&);                              \
    template void qvxcGenericNative<T, Q>::deleteBank(int32_t);                                               \
    template int32_t qvxcGenericNative<T, Q>::newBank();                                                      \
    template void qvxcGenericNative<T, Q>::resetPresetTimer();                                                \
    template bool qvxcGenericNative<T, Q>::testPresetTimerTooClose(int32_t);                                  \
    template std::string qvxcGenericNative<T, Q>::getMapEntryParameterName(qvxParamMap::iterator);            \
    template bool qvxcGenericNative<T, Q>::getMapEntryMidi(qvxParamMap::iterator, int32_t*, int32_t*);        \
    template std::string qvxcGenericNative<T, Q>::getMapEntryModuleName(qvxParamMap::iterator);               \
    template int32_t qvxcGenericNative<T, Q>::getMapEntryModuleIndex(qvxParamMap::iterator);

// These pairs must agree with the ones instantiated for the other methods of the class, or an
// engine would link only in part.
QVX_INSTANTIATE_PROGRAMS(float, 0)
QVX_INSTANTIATE_PROGRAMS(double, 1)
