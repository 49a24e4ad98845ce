// The rack: modules in and out of the chain, their creation from the
// registry, preparation of the whole chain, the parameter map's upkeep, the
// engine's own level parameters, sample rate and channels, and the queries on
// chain and registry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

#include "platform/qvxThread.h"
#include "engine/core/qvxGUISink.h"
#include "storage/programs/qvxPresetManager.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxcGenericNative.h"
#include "engine/core/utl_splitter.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "storage/programs/qvxProgramChunk.h"

namespace {

// Ids a module is asked about when its parameters are registered.
constexpr int32_t QVX_MAPPABLE_IDS = 300;
// Holds the moved module's entries apart while the others shift.
constexpr int32_t QVX_MOVING_MODULE = -10;

// Every entry of a module at position or above moves one place up.
void raiseMapPositions(qvxParamMap& map, int32_t position)
{
    for (qvxMidiMapEntry& e : map)
        if (e.module >= position)
            ++e.module;
}

// The module at from now stands at to; the entries follow it and the
// modules between.
void moveMapPositions(qvxParamMap& map, int32_t from, int32_t to)
{
    for (qvxMidiMapEntry& e : map)
        if (e.module == from)
            e.module = QVX_MOVING_MODULE;
    for (qvxMidiMapEntry& e : map) {
        if (from < to && e.module > from && e.module <= to)
            --e.module;
        else if (from > to && e.module >= to && e.module < from)
            ++e.module;
    }
    for (qvxMidiMapEntry& e : map)
        if (e.module == QVX_MOVING_MODULE)
            e.module = to;
}

// The rack may delay its sound otherwise after an edit. A caller that holds
// the lock around the edit (the rack's menu, which skips the blocks
// meanwhile) has the host told as its skip ends, with the lock let go: a
// host may answer the news on another thread.
template <typename Engine>
void tellLatencyUnlessLocked(Engine& engine)
{
    if (qvxEngineLock::heldOnThisThread() == 0)
        engine.updateLatency();
}

}

// ---------------------------------------------------------------- chain edits

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::getModuleIndex(Xi_miscCoreAccess* module)
{
    qvxEngineLock lock(m_lock);
    if (!module)
        return -2;
    const auto found = std::find(m_chain.begin(), m_chain.end(), module);
    return found == m_chain.end() ? -1 : int32_t(found - m_chain.begin());
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::moveModule(int32_t from, int32_t to)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "moveModule"));
    // Positions outside the chain (-1 among them) are refused unchanged.
    const auto refused = [&] {
        const int32_t count = int32_t(m_chain.size());
        return from < 0 || to < 0 || from >= count || to >= count;
    };
    {
        qvxEngineLock lock(m_lock);
        if (from == to)
            return true;
        if (refused())
            return false;
    }
    // Nothing to build: the sound fades out, the module changes places
    // under the lock, and the rack fades back in. A module heard at once in
    // its new place would jump.
    SwapFade fade(*this);
    qvxEngineLock lock(m_lock);
    // The rack may have changed while the sound faded.
    if (refused())
        return false;
    Xi_miscCoreAccess* module = m_chain[size_t(from)];
    m_chain.erase(m_chain.begin() + from);
    m_chain.insert(m_chain.begin() + to, module);
    if (qvxGUISink* gui = m_pGUI.load())
        gui->refreshModuleConfiguration(false);
    moveMapPositions(m_paramMap, from, to);
    verifyParamMap(m_paramMap, m_chain);
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::insertModuleLast(int32_t kind)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "insertModuleLast"));
    // A negative kind becomes an index past any registry and fails there.
    insertBuilt(createNewModule(uint32_t(kind), true), nullptr, 0);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::insertModuleAfter(Xi_miscCoreAccess* module, int32_t kind)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "insertModuleAfter"));
    insertConfiguredModuleAfter(module, kind, {});
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::insertConfiguredModuleAfter(Xi_miscCoreAccess* module, int32_t kind,
                                                          const std::function<void(Xi_miscCoreAccess*)>& configure)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "insertConfiguredModuleAfter"));
    {
        qvxEngineLock lock(m_lock);
        if (getModuleIndex(module) < 0)
            return;
    }
    insertBuilt(createNewModule(uint32_t(kind), true), module, 1, configure);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::insertModuleBefore(Xi_miscCoreAccess* module, int32_t kind)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "insertModuleBefore"));
    {
        qvxEngineLock lock(m_lock);
        if (getModuleIndex(module) < 0)
            return;
    }
    insertBuilt(createNewModule(uint32_t(kind), true), module, 0);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::insertBuilt(Xi_miscCoreAccess* made, Xi_miscCoreAccess* anchor, int32_t offset,
                                          const std::function<void(Xi_miscCoreAccess*)>& configure)
{
    if (!made)
        return;
    // Prepared beside the rack, which plays on meanwhile; it must fit
    // there, by the modules' figures and then by what the heap gives.
    keepOffRack(made);
    const float rate = getInternalSampleRate();
    int64_t chainBytes = 0;
    {
        qvxEngineLock lock(m_lock);
        if (!roomForModule(made))
            return;
        chainBytes = estimateChainBytes(m_chain, rate);
    }
    uint32_t generation = 0;
    if (!prepareBesideRack(made, chainBytes, rate, &generation))
        return;
    // Still off the rack, under its own lock.
    if (configure)
        configure(made);
    bool inserted = false;
    {
        SwapFade fade(*this);
        qvxEngineLock lock(m_lock);
        // The anchor may have left the chain while the module was built.
        const int32_t at = anchor ? getModuleIndex(anchor) : int32_t(m_chain.size());
        if (at >= 0) {
            inserted = joinRack(made, generation);
            if (inserted)
                insertModuleAt(made, at + offset);
            else
                tellNoMemory("The module");
        }
    }
    if (inserted) {
        // The rack may delay its sound otherwise now.
        updateLatency();
        return;
    }
    Chain refused{made};
    retireOffLock(refused);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::prepareBesideRack(Xi_miscCoreAccess* made, int64_t rackBytes, float rate,
                                                uint32_t* generation)
{
    if (!withinMemoryBudget(rackBytes + estimateModuleBytes(made, rate), rate, "The module")) {
        delete made;
        return false;
    }
    *generation = getPrepareGeneration();
    if (!prepareModule(made)) {
        tellNoMemory("The module");
        delete made;
        return false;
    }
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::replaceModule(Xi_miscCoreAccess* module, int32_t kind)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "replaceModule"));
    const float rate = getInternalSampleRate();
    int64_t chainBytes = 0;
    int64_t replacedBytes = 0;
    {
        qvxEngineLock lock(m_lock);
        if (getModuleIndex(module) < 0)
            return;
        chainBytes = estimateChainBytes(m_chain, rate);
        replacedBytes = estimateModuleBytes(module, rate);
    }
    // The new module first, prepared beside the rack while it plays on: when
    // it cannot be made, or take its memory beside the others, the old one
    // stays.
    Xi_miscCoreAccess* made = createNewModule(uint32_t(kind), true);
    if (!made)
        return;
    keepOffRack(made);
    uint32_t generation = 0;
    if (!prepareBesideRack(made, chainBytes - replacedBytes, rate, &generation))
        return;
    Chain gone;
    bool replaced = false;
    {
        SwapFade fade(*this);
        qvxEngineLock lock(m_lock);
        // The old module may have left the chain while the new one was built.
        int32_t p = getModuleIndex(module);
        if (p >= 0) {
            replaced = joinRack(made, generation);
            if (replaced) {
                removeModuleAt(p, &gone);
                insertModuleAt(made, p);
            } else {
                tellNoMemory("The module");
            }
        }
    }
    // Off the lock, and off the audio thread: the module that went.
    retireOffLock(gone);
    if (replaced) {
        tellLatencyUnlessLocked(*this);
        return;
    }
    Chain refused{made};
    retireOffLock(refused);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::deleteModule(Xi_miscCoreAccess* module)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "deleteModule"));
    {
        qvxEngineLock lock(m_lock);
        if (getModuleIndex(module) < 0)
            return;
    }
    // Nothing to build: the sound fades out, the module leaves the chain
    // under the lock, and the rest fades back in; its memory goes after.
    Chain gone;
    {
        SwapFade fade(*this);
        qvxEngineLock lock(m_lock);
        int32_t p = getModuleIndex(module);
        if (p < 0)
            return;
        removeModuleAt(p, &gone);
        if (qvxGUISink* gui = m_pGUI.load())
            gui->refreshModuleConfiguration(false);
    }
    retireOffLock(gone);
    tellLatencyUnlessLocked(*this);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::insertModuleAt(Xi_miscCoreAccess* module, int32_t position)
{
    qvxEngineLock lock(m_lock);
    if (!module)
        return;
    position = std::clamp(position, int32_t(0), int32_t(m_chain.size()));
    m_chain.insert(m_chain.begin() + position, module);
    raiseMapPositions(m_paramMap, position);
    mapAllParameters(m_paramMap, m_chain, position);
    if (!module->isPrepared())
        prepareModule(module);
    if (module->getSplitterRole() == QVX_SPLITTER_MERGE)
        insertSplitterGroup(position);
    if (qvxGUISink* gui = m_pGUI.load())
        gui->refreshModuleConfiguration(false);
    verifyParamMap(m_paramMap, m_chain);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::roomForModule(Xi_miscCoreAccess* made)
{
    const size_t adds = made->getSplitterRole() == QVX_SPLITTER_MERGE ? 3 : 1;
    if (m_chain.size() + adds <= size_t(QVX_CHUNK_MAX_MODULES))
        return true;
    QVX_LOG(QVX_LOG_WARNING, "The rack holds %d modules; no more are inserted", int32_t(m_chain.size()));
    // Under the engine lock: the box is posted, never waited for.
    qvxMessageNoWaitZone noWait;
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_INFORMATION,
               "A program holds at most %d modules; this rack has %d.\nRemove a module to insert another.",
               QVX_CHUNK_MAX_MODULES, int32_t(m_chain.size()));
    delete made;
    return false;
}

// ---------------------------------------------------------------- memory

template <typename T, int Q>
int64_t qvxcGenericNative<T, Q>::estimateModuleBytes(Xi_miscCoreAccess*, float)
{
    return 0;
}

template <typename T, int Q>
int64_t qvxcGenericNative<T, Q>::estimateChainBytes(const Chain& chain, float internalRate)
{
    int64_t bytes = 0;
    for (Xi_miscCoreAccess* module : chain)
        bytes += std::max<int64_t>(estimateModuleBytes(module, internalRate), 0);
    return bytes;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::prepareModule(Xi_miscCoreAccess* module)
{
    try {
        module->prepare();
        return true;
    } catch (const std::exception& e) {
        QVX_LOG(QVX_LOG_ERROR, "Module %s could not be prepared at %.0f Hz (%s) and stays unprepared",
                module->getModuleName() ? module->getModuleName() : "", double(getInternalSampleRate()), e.what());
        return false;
    }
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::withinMemoryBudget(int64_t bytes, float internalRate, const char* what)
{
    if (bytes <= m_llMemoryBudget)
        return true;
    constexpr double mib = 1024.0 * 1024.0;
    QVX_LOG(QVX_LOG_ERROR, "%s would take %.0f MiB at %.0f Hz, past the %.0f MiB a program may take; refused, "
            "the rack is kept", what, double(bytes) / mib, double(internalRate), double(m_llMemoryBudget) / mib);
    // Under the engine lock: the box is posted, never waited for.
    qvxMessageNoWaitZone noWait;
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "%s would take %.0f MiB of memory at this sample rate, more than the %.0f MiB a program may take.\n"
               "It was refused and the rack is kept as it was.",
               what, double(bytes) / mib, double(m_llMemoryBudget) / mib);
    return false;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::tellNoMemory(const char* what)
{
    QVX_LOG(QVX_LOG_ERROR, "%s could not get the memory it needs; refused, the rack is kept", what);
    qvxMessageNoWaitZone noWait;
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "%s could not get the memory it needs.\nIt was refused and the rack is kept as it was.", what);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::insertSplitterGroup(int32_t position)
{
    QVX_LOG(QVX_LOG_STATUS, "User inserts Splitter merge module. Inserting chain A & B as well");
    // Splitter B goes in front of the merge, then splitter A in front of B.
    // Prepared before they join, so that no block is skipped for them.
    Module* b = new utl_splitter_b<T, Q>(this);
    b->resetProcessChannels();
    keepOffRack(b);
    prepareModule(b);
    joinRack(b, getPrepareGeneration());
    m_chain.insert(m_chain.begin() + position, b);
    raiseMapPositions(m_paramMap, position);
    mapAllParameters(m_paramMap, m_chain, position);

    Module* a = new utl_splitter_a<T, Q>(this);
    a->resetProcessChannels();
    keepOffRack(a);
    prepareModule(a);
    joinRack(a, getPrepareGeneration());
    m_chain.insert(m_chain.begin() + position, a);
    insertParamMap(m_paramMap, m_chain, position);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::removeModuleAt(int32_t& position, Chain* gone)
{
    qvxEngineLock lock(m_lock);
    if (position < 0 || position >= int32_t(m_chain.size()))
        return;
    const int32_t role = m_chain[size_t(position)]->getSplitterRole();
    destroyModuleAt(position, gone);
    // A splitter module takes its whole group along; chains A and B join.
    if (role > QVX_SPLITTER_NONE) {
        for (;;) {
            const auto splitter = std::find_if(m_chain.begin(), m_chain.end(), [](Xi_miscCoreAccess* m) {
                return m->getSplitterRole() > QVX_SPLITTER_NONE;
            });
            if (splitter == m_chain.end())
                break;
            destroyModuleAt(int32_t(splitter - m_chain.begin()), gone);
        }
    }
    verifyParamMap(m_paramMap, m_chain);
    // The caller's position as it stood before the group's first modules.
    if (role == QVX_SPLITTER_MERGE)
        position -= 2;
    else if (role == QVX_SPLITTER_B)
        position -= 1;
    // Only reachable when the user moved the splitter modules out of order.
    position = std::clamp(position, int32_t(0), int32_t(m_chain.size()));
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::destroyModuleAt(int32_t position, Chain* gone)
{
    Xi_miscCoreAccess* module = m_chain[size_t(position)];
    core(module)->destroyGUI();
    m_chain.erase(m_chain.begin() + position);
    if (gone) {
        // Off the rack from here: whatever reaches it later takes its own
        // lock, not the engine's.
        keepOffRack(module);
        gone->push_back(module);
    } else {
        module->unprepare();
        retireModule(module);
    }
    clearParamMap(m_paramMap, m_chain, position);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::prepareProcessing()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "prepareProcessing"));
    // Each value is completed on its own: a host that set its rate before
    // any channel count keeps its rate.
    if (m_iChannels.load() < 1)
        m_iChannels.store(2);
    if (!(getSampleRate() > 0.0f))
        setExternalSampleRate(44100.0f);
    return OnPrepareProcessing();
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::unprepareProcessing()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "unprepareProcessing"));
    return OnUnprepareProcessing();
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::OnPrepareProcessing()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "OnPrepareProcessing"));
    qvxEngineLock lock(m_lock);
    bool all = true;
    for (Xi_miscCoreAccess* module : m_chain)
        all = prepareModule(module) && all;
    return all;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::OnUnprepareProcessing()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "OnUnprepareProcessing"));
    qvxEngineLock lock(m_lock);
    for (Xi_miscCoreAccess* module : m_chain)
        module->unprepare();
    return true;
}

// ---------------------------------------------------------------- modules from the registry

template <typename T, int Q>
Xi_miscCoreAccess* qvxcGenericNative<T, Q>::createNewModule(uint32_t kind, bool requestDefaultCabinet)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "createNewModule"));
    if (kind >= m_moduleCores.size()) {
        QVX_LOG(QVX_LOG_WARNING, "createNewModule: Index = %u is not in the registry of %d kinds", kind,
                int(m_moduleCores.size()));
        return nullptr;
    }
    const MODULE_CORE_INFO& info = m_moduleCores[kind];
    QVX_LOG(QVX_LOG_VERBOSE, "createNewModule: Index = %d, Name = %s", int(kind), info.sname.c_str());
    // Kinds not built, or removed from stock, keep their record without
    // allocators.
    const qvxModuleAllocator allocate = Q == 0 ? info.allocFloat : info.allocDouble;
    if (!allocate) {
        QVX_LOG(QVX_LOG_WARNING, "createNewModule: Index = %d (%s) has no module to create", int(kind),
                info.sname.c_str());
        return nullptr;
    }
    Xi_miscCoreAccess* module = allocate(this);
    if (!module) {
        QVX_LOG(QVX_LOG_ERROR, "createNewModule: Failed to create module = %s", info.sname.c_str());
        return nullptr;
    }
    module->resetProcessChannels();
    if (requestDefaultCabinet) {
        const std::string cabinet = module->getDefaultCabinet();
        if (!cabinet.empty() && getOptionBool("auto select cabs", true)) {
            QVX_LOG(QVX_LOG_VERBOSE, "Module wishes to load cabinet %s", cabinet.c_str());
            if (qvxGUISink* gui = m_pGUI.load())
                gui->postLoadDefaultCabinet(module, cabinet);
        }
    }
    return module;
}

template <typename T, int Q>
Xi_miscCoreAccess* qvxcGenericNative<T, Q>::createNewModule(const char* kindName)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "createNewModule"));
    const int32_t kind = findModuleCore(kindName);
    if (kind >= 0)
        return createNewModule(uint32_t(kind), false);
    QVX_LOG(QVX_LOG_VERBOSE, "createNewModule: Failed to create module = %s", kindName ? kindName : "");
    return nullptr;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::retireModule(Xi_miscCoreAccess* module)
{
    // Its panel was told it is gone before this (and it left the chain): a
    // call that begins after the count is read here sees that and reaches it
    // no more; one counted already keeps it until no call is under way.
    std::vector<Xi_miscCoreAccess*> left;
    {
        std::lock_guard<std::mutex> hold(m_retiredLock);
        if (m_iOffLockCalls.load() > 0) {
            m_retired.push_back(module);
            return;
        }
        // What calls that ended on the audio thread left for another thread.
        left.swap(m_retired);
    }
    delete module;
    for (Xi_miscCoreAccess* kept : left)
        delete kept;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::beginOffLockCall()
{
    m_iOffLockCalls.fetch_add(1);
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::endOffLockCall()
{
    // The audio thread (a host's automation or MIDI in its block) only
    // counts down: the modules wait for the next edit or call elsewhere.
    if (m_iOffLockCalls.fetch_sub(1) != 1 || qvxCurrentThreadId() == m_iCriticalThreadId.load())
        return;
    std::vector<Xi_miscCoreAccess*> done;
    {
        // Taken only while no call is under way: every module listed left
        // the chain before any call that begins later.
        std::lock_guard<std::mutex> hold(m_retiredLock);
        if (m_iOffLockCalls.load() == 0)
            done.swap(m_retired);
    }
    if (done.empty())
        return;
    // Out of the chain and unprepared, so no block reaches them; deleted as
    // an edit deletes modules, rare as this is.
    qvxSkippingEdit skip(this);
    qvxEngineLock lock(m_lock);
    for (Xi_miscCoreAccess* module : done)
        delete module;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::deleteCurrentModules(qvxParamMap& map, Chain& chain)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "deleteCurrentModules"));
    qvxEngineLock lock(m_lock);
    while (!chain.empty()) {
        Xi_miscCoreAccess* module = chain.front();
        core(module)->destroyGUI();
        module->unprepare();
        chain.erase(chain.begin());
        retireModule(module);
    }
    clearParamMap(map, chain, -1);
    verifyParamMap(map, chain);
}

// ---------------------------------------------------------------- parameter map

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::isParameterMappable(Chain& chain, int32_t module, int32_t parameter)
{
    if (parameter < 0 || parameter >= QVX_STOCK_PARAMETERS || module >= int32_t(chain.size()))
        return false;
    // Negative module indexes name the engine's own parameters.
    Xi_miscNativeAccess* engine = this;
    Xi_miscCoreAccess* target = module >= 0 ? chain[size_t(module)] : nullptr;
    // The value read is not used; only whether the id is answered.
    switch (m_automatable[size_t(parameter)].type) {
    case bIsBool: {
        bool b = false;
        return target ? target->getParameterBool(parameter, &b) : engine->getParameterBool(parameter, &b);
    }
    case bIsInt: {
        int32_t i = 0;
        return target ? target->getParameterInt(parameter, &i) : engine->getParameterInt(parameter, &i);
    }
    case bIsFloat: {
        float f = 0.0f;
        return target ? target->getParameterFloat(parameter, &f) : engine->getParameterFloat(parameter, &f);
    }
    default:
        return false;
    }
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::clearParamMap(qvxParamMap& map, Chain&, int32_t position)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "clearParamMap"));
    if (position < 0) {
        map.clear();
        return;
    }
    map.remove_if([position](const qvxMidiMapEntry& e) { return e.module == position; });
    for (qvxMidiMapEntry& e : map)
        if (e.module > position)
            --e.module;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::insertParamMap(qvxParamMap& map, Chain& chain, int32_t position)
{
    raiseMapPositions(map, position);
    mapAllParameters(map, chain, position);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::mapAllParameters(qvxParamMap& map, Chain& chain, int32_t position)
{
    const int32_t count = int32_t(chain.size());
    if (position >= count)
        return;
    const int32_t first = position < 0 ? 0 : position;
    const int32_t last = position < 0 ? count : position + 1;
    // One pass finds each parameter's first entry (the one an assignment
    // goes to); every mappable parameter then starts unassigned.
    std::vector<qvxMidiMapEntry*> entries(size_t(last - first) * size_t(QVX_MAPPABLE_IDS), nullptr);
    for (qvxMidiMapEntry& e : map) {
        if (e.module < first || e.module >= last || e.parameter < 0 || e.parameter >= QVX_MAPPABLE_IDS)
            continue;
        qvxMidiMapEntry*& at = entries[size_t(e.module - first) * QVX_MAPPABLE_IDS + size_t(e.parameter)];
        if (!at)
            at = &e;
    }
    for (int32_t i = first; i < last; ++i) {
        for (int32_t id = 0; id < QVX_MAPPABLE_IDS; ++id) {
            if (!isParameterMappable(chain, i, id))
                continue;
            if (qvxMidiMapEntry* e = entries[size_t(i - first) * QVX_MAPPABLE_IDS + size_t(id)]) {
                QVX_LOG(QVX_LOG_VERBOSE, "Updating mappable parameter. Module %d, Param %d.", i, id);
                e->kind = -1;
                e->data1 = -1;
            } else {
                QVX_LOG(QVX_LOG_VERBOSE, "Making parameter mappable. Module %d, Param %d.", i, id);
                map.push_back(qvxMidiMapEntry{i, id, -1, -1});
            }
        }
    }
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::verifyParamMap(qvxParamMap& map, Chain& chain)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "verifyParamMap"));
    const int32_t count = int32_t(chain.size());
    // What this rack cannot use would only ever be carried along: a program
    // keeps what it can use.
    if (const int32_t dropped = qvxDropUnusableMapEntries(map, count, QVX_STOCK_PARAMETERS))
        QVX_LOG(QVX_LOG_WARNING, "%d parameter-map entries named no module or parameter of this rack, or one named "
                "before, and were dropped", dropped);
    // Entries that no longer fit (an older program, a module replaced in
    // place) are reported and kept with their assignment.
    std::vector<bool> present(size_t(count) * QVX_MAPPABLE_IDS, false);
    for (const qvxMidiMapEntry& e : map) {
        if (!isParameterMappable(chain, e.module, e.parameter))
            QVX_LOG(QVX_LOG_WARNING, "Mapping %d in module %d is no longer mappable. Old preset?", e.parameter,
                    e.module);
        if (e.module >= 0 && e.parameter < QVX_MAPPABLE_IDS)
            present[size_t(e.module) * QVX_MAPPABLE_IDS + size_t(e.parameter)] = true;
    }
    // Every mappable parameter of the rack gets an entry.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t id = 0; id < QVX_MAPPABLE_IDS; ++id)
            if (!present[size_t(i) * QVX_MAPPABLE_IDS + size_t(id)] && isParameterMappable(chain, i, id)) {
                QVX_LOG(QVX_LOG_VERBOSE, "Making parameter mappable. Module %d, Param %d.", i, id);
                map.push_back(qvxMidiMapEntry{i, id, -1, -1});
            }
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::makeParameterMappable(qvxParamMap& map, Chain&, int32_t module, int32_t parameter,
                                                    int32_t kind, int32_t data1)
{
    for (qvxMidiMapEntry& e : map) {
        if (e.module == module && e.parameter == parameter) {
            QVX_LOG(QVX_LOG_VERBOSE, "Updating mappable parameter. Module %d, Param %d.", module, parameter);
            e.kind = kind;
            e.data1 = data1;
            return;
        }
    }
    QVX_LOG(QVX_LOG_VERBOSE, "Making parameter mappable. Module %d, Param %d.", module, parameter);
    map.push_back(qvxMidiMapEntry{module, parameter, kind, data1});
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::addMidiMapEntry(int32_t module, int32_t parameter, int32_t kind, int32_t data1)
{
    qvxEngineLock lock(m_lock);
    makeParameterMappable(m_paramMap, m_chain, module, parameter, kind, data1);
}

// ---------------------------------------------------------------- engine parameters

template <typename T, int Q>
void qvxcGenericNative<T, Q>::setLevelDB(T dB, bool output)
{
    // Minus infinity and anything not finite is silence: gain 0, level the
    // silence value (never a NaN or infinite level, never an infinite gain).
    if (!std::isfinite(dB) || dB == QVX_DB_SILENCE)
        dB = QVX_DB_SILENCE;
    // A damaged chunk can hold any finite level: it is kept as stored, but
    // the gain follows it only up to +200 dB (about 1e10), far above the
    // knobs' +32 dB, so input and output gain together cannot overflow a
    // float sample to infinity.
    constexpr T loudestGainDb = T(200);
    const T gain = dB == QVX_DB_SILENCE ? T(0) : T(std::exp(std::min(dB, loudestGainDb) / T(QVX_DB_DIVISOR)));
    if (output) {
        m_outputLevelDb = T(dB);
        m_outputGain = gain;
    } else {
        m_inputLevelDb = T(dB);
        m_inputGain = gain;
    }
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setParameterBool(int32_t id, bool)
{
    if (id != QVX_PARAM_INPUT_LEVEL && id != QVX_PARAM_OUTPUT_LEVEL)
        return false;
    qvxEngineLock lock(m_lock);
    setLevelDB(0.0f, id == QVX_PARAM_OUTPUT_LEVEL);
    return true;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setParameterInt(int32_t id, int32_t value)
{
    return setParameterBool(id, value != 0);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setParameterFloat(int32_t id, float value)
{
    if (id != QVX_PARAM_INPUT_LEVEL && id != QVX_PARAM_OUTPUT_LEVEL)
        return false;
    qvxEngineLock lock(m_lock);
    setLevelDB(value, id == QVX_PARAM_OUTPUT_LEVEL);
    return true;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getParameterBool(int32_t id, bool*)
{
    qvxEngineLock lock(m_lock);
    return id == QVX_PARAM_INPUT_LEVEL || id == QVX_PARAM_OUTPUT_LEVEL;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getParameterInt(int32_t id, int32_t*)
{
    qvxEngineLock lock(m_lock);
    return id == QVX_PARAM_INPUT_LEVEL || id == QVX_PARAM_OUTPUT_LEVEL;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getParameterFloat(int32_t id, float* value)
{
    qvxEngineLock lock(m_lock);
    if (id == QVX_PARAM_INPUT_LEVEL)
        *value = float(m_inputLevelDb);
    else if (id == QVX_PARAM_OUTPUT_LEVEL)
        *value = float(m_outputLevelDb);
    else
        return false;
    return true;
}

// ---------------------------------------------------------------- rate and channels

template <typename T, int Q>
void qvxcGenericNative<T, Q>::setExternalSampleRate(float rate)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "setExternalSampleRate"));
    // Skipped and locked from the new rate to the last module prepared for
    // it: no block sees the new rate with modules prepared for the old one or
    // passes the modules over while they are unprepared, and none waits for
    // the re-preparation. The same rate again (hosts repeat it) is no edit.
    if (std::isnan(rate) || std::isnan(m_fSampleRate.load()) || rate == m_fSampleRate.load())
        return;
    if (rate > 0.0f && !(rate >= QVX_LOWEST_RATE && rate <= QVX_HIGHEST_RATE)) {
        QVX_LOG(QVX_LOG_ERROR, "A sample rate of %f Hz is refused: the engine runs from %.0f Hz to %.0f Hz, and "
                "keeps %f Hz", double(rate), double(QVX_LOWEST_RATE), double(QVX_HIGHEST_RATE),
                double(m_fSampleRate.load()));
        return;
    }
    qvxSkippingEdit skip(this);
    qvxEngineLock lock(m_lock);
    const float old = m_fSampleRate.load();
    if (std::isnan(old) || rate == old)
        return;
    // The rack must fit at the new rate, by the modules' figures and then
    // by what the heap gives; otherwise it stays prepared for the old one.
    const float internal = isOversampling() ? 4.0f * rate : rate;
    if (rate > 0.0f && !withinMemoryBudget(estimateChainBytes(m_chain, internal), internal, "The rack")) {
        QVX_LOG(QVX_LOG_ERROR, "A sample rate of %f Hz is refused; the engine keeps %f Hz", double(rate), double(old));
        return;
    }
    QVX_LOG(QVX_LOG_TEXTDUMP, "Switching samplerate from %f Hz to %f Hz", double(old), double(rate));
    m_fSampleRate.store(rate);
    // A module prepared beside the rack meanwhile is prepared again as it joins.
    m_iPrepareGeneration.fetch_add(1);
    unprepareProcessing();
    prepareProcessing();
    // Asked of the modules themselves: a derived engine may answer for
    // prepareProcessing as it likes.
    if (std::all_of(m_chain.begin(), m_chain.end(), [](Xi_miscCoreAccess* m) { return m->isPrepared(); }))
        return;
    QVX_LOG(QVX_LOG_ERROR, "A sample rate of %f Hz is refused: the rack could not get its memory there; the engine "
            "keeps %f Hz", double(m_fSampleRate.load()), double(old));
    unprepareProcessing();
    m_fSampleRate.store(old);
    m_iPrepareGeneration.fetch_add(1);
    prepareProcessing();
    tellNoMemory("The rack at the new sample rate");
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::setChannels(int32_t channels)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "setChannels"));
    m_iChannels.store(channels);
}

// ---------------------------------------------------------------- GUI, stream and queries

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::getGUIValue()
{
    qvxEngineLock lock(m_lock);
    qvxGUISink* gui = m_pGUI.load();
    return gui ? gui->getGUIValue() : 0;
}

template <typename T, int Q>
qvxPanelHandle qvxcGenericNative<T, Q>::getGUI(int32_t index, qvxWindowHandle parent, void* extra)
{
    qvxEngineLock lock(m_lock);
    QVX_SCOPE(QVX_TNAME(Q, "qvxcModuleCore", "getGUI"));
    if (index < 0 || index >= int32_t(m_chain.size()))
        return nullptr;
    return core(m_chain[size_t(index)])->getGUI(parent, extra);
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::getModuleSplitterRole(int32_t index)
{
    if (index < 0 || index >= int32_t(m_chain.size()))
        return QVX_SPLITTER_NONE;
    return m_chain[size_t(index)]->getSplitterRole();
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::findModuleCategory(const std::string& kindName)
{
    for (const MODULE_CORE_INFO& info : m_moduleCores)
        if (info.sname == kindName)
            return info.category;
    return -1;
}

template <typename T, int Q>
std::string qvxcGenericNative<T, Q>::getVendorAndProductName()
{
    return getVendorName() + " " + getProductName();
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::getProgramName(char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    qvxEngineLock lock(m_lock);
    const size_t n = std::min(m_strProgramName.size(), size_t(size - 1));
    std::memcpy(buffer, m_strProgramName.data(), n);
    buffer[n] = '\0';
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::getPresetsInBank()
{
    return m_pPresetManager ? m_pPresetManager->getPresetsInBank(m_programBank.iCurrentBank) : 0;
}

template <typename T, int Q>
std::string qvxcGenericNative<T, Q>::getPresetNameIndexedString(int32_t index)
{
    std::string text =
        m_pPresetManager ? m_pPresetManager->getPresetName(m_programBank.iCurrentBank, index) : std::string();
    size_t n = std::min(text.size(), sizeof m_presetNameIndexed - 1);
    // Never end on half a UTF-8 character.
    while (n > 0 && n < text.size() && (uint8_t(text[n]) & 0xc0) == 0x80)
        --n;
    text.resize(n);
    return text;
}

template <typename T, int Q>
const char* qvxcGenericNative<T, Q>::getPresetNameIndexed(int32_t index)
{
    const std::string text = getPresetNameIndexedString(index);
    std::memcpy(m_presetNameIndexed, text.c_str(), text.size() + 1);
    return m_presetNameIndexed;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::getCurrentProgram()
{
    // What will play: a program requested and not yet loaded goes first.
    int32_t program = m_iPendingProgram.load();
    if (program < 0)
        program = m_iLoadingProgram.load();
    if (program < 0)
        program = m_programBank.iCurrentProgram;
    QVX_LOG(QVX_LOG_STATUS, "Returning getCurrentProgram = %d", program);
    return program;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::OnStartStream()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "OnStartStream"));
    reportBlockFacts();
    m_iCriticalThreadId.store(QVX_NO_THREAD);
    m_iReportedThreadId.store(QVX_NO_THREAD);
    // A host resumes after a stop or a locate and expects nothing of the
    // sound from before: every module is prepared afresh (delay lines,
    // reverberation and filter histories start empty), and so are the
    // engine's resampler, limiter, meters and tail. The output comes back
    // at once, through the fast ramp.
    doSkipProcessing(true, true);
    {
        qvxEngineLock lock(m_lock);
        for (Xi_miscCoreAccess* module : m_chain) {
            if (!module->isPrepared())
                continue;
            module->unprepare();
            // One that cannot get its memory again is left out of the chain's
            // run (unprepared) rather than end the host.
            if (prepareModule(module))
                core(module)->OnResume();
        }
        m_bResetResampler.store(true);
        m_limiterGain = T(1);
        m_limiterLamp.store(T(0));
        m_inputMeter.store(T(0));
        m_inputMeterAfterGain.store(T(0));
        m_outputMeter.store(T(0));
        m_llTailLeft = 0;
    }
    dontSkipProcessing();
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::OnStopStream()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "OnStopStream"));
    reportBlockFacts();
    m_iCriticalThreadId.store(QVX_NO_THREAD);
    m_iReportedThreadId.store(QVX_NO_THREAD);
}

template <typename T, int Q>
Xi_miscCoreAccess* qvxcGenericNative<T, Q>::findModuleByName(const char* name)
{
    if (!name)
        return nullptr;
    for (Xi_miscCoreAccess* module : m_chain)
        if (std::strcmp(module->getModuleName(), name) == 0)
            return module;
    return nullptr;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::findModuleCore(const char* name)
{
    // An empty name is no kind: it is what a record removed from stock holds.
    if (!name || !*name)
        return -1;
    for (size_t i = 0; i < m_moduleCores.size(); ++i)
        if (m_moduleCores[i].sname == name)
            return int32_t(i);
    return -1;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::deleteModuleFromStock(const char* name)
{
    const int32_t i = findModuleCore(name);
    if (i < 0)
        return;
    // The record stays in place so that the other kinds keep their indexes.
    MODULE_CORE_INFO& info = m_moduleCores[size_t(i)];
    info.sname.clear();
    info.category = QVX_CATEGORY_DELETED;
    info.allocFloat = nullptr;
    info.allocDouble = nullptr;
    info.bShowInChooser = false;
    QVX_LOG(QVX_LOG_STATUS, "Deleted module %s from stock", name);
}

#define QVX_INSTANTIATE_CHAIN(T, Q)                                                                                  \
    template int32_t qvxcGenericNative<T, Q>::getModuleIndex(Xi_miscCoreAccess*);                                    \
    template bool qvxcGenericNative<T, Q>::moveModule(int32_t, int32_t);                                             \
    template void qvxcGenericNative<T, Q>::insertModuleLast(int32_t);                                                \
    template void qvxcGenericNative<T, Q>::insertModuleAfter(Xi_miscCoreAccess*, int32_t);                           \
    template void qvxcGenericNative<T, Q>::insertModuleBefore(Xi_miscCoreAccess*, int32_t);                          \
    template void qvxcGenericNative<T, Q>::replaceModule(Xi_miscCoreAccess*, int32_t);                               \
    template void qvxcGenericNative<T, Q>::deleteModule(Xi_miscCoreAccess*);                                         \
    template void qvxcGenericNative<T, Q>::insertModuleAt(Xi_miscCoreAccess*, int32_t);                              \
    template void qvxcGenericNative<T, Q>::removeModuleAt(int32_t&, Chain*);                                         \
    template bool qvxcGenericNative<T, Q>::roomForModule(Xi_miscCoreAccess*);                                        \
    template void qvxcGenericNative<T, Q>::insertBuilt(Xi_miscCoreAccess*, Xi_miscCoreAccess*, int32_t,              \
                                                       const std::function<void(Xi_miscCoreAccess*)>&);              \
    template void qvxcGenericNative<T, Q>::insertConfiguredModuleAfter(                                              \
        Xi_miscCoreAccess*, int32_t, const std::function<void(Xi_miscCoreAccess*)>&);                                \
    template int64_t qvxcGenericNative<T, Q>::estimateModuleBytes(Xi_miscCoreAccess*, float);                        \
    template int64_t qvxcGenericNative<T, Q>::estimateChainBytes(const Chain&, float);                               \
    template bool qvxcGenericNative<T, Q>::prepareModule(Xi_miscCoreAccess*);                                        \
    template bool qvxcGenericNative<T, Q>::prepareBesideRack(Xi_miscCoreAccess*, int64_t, float, uint32_t*);         \
    template bool qvxcGenericNative<T, Q>::withinMemoryBudget(int64_t, float, const char*);                          \
    template void qvxcGenericNative<T, Q>::tellNoMemory(const char*);                                                \
    template void qvxcGenericNative<T, Q>::insertSplitterGroup(int32_t);                                             \
    template void qvxcGenericNative<T, Q>::destroyModuleAt(int32_t, Chain*);                                         \
    template bool qvxcGenericNative<T, Q>::prepareProcessing();                                                      \
    template bool qvxcGenericNative<T, Q>::unprepareProcessing();                                                    \
    template bool qvxcGenericNative<T, Q>::OnPrepareProcessing();                                                    \
    template bool qvxcGenericNative<T, Q>::OnUnprepareProcessing();                                                  \
    template Xi_miscCoreAccess* qvxcGenericNative<T, Q>::createNewModule(uint32_t, bool);                            \
    template Xi_miscCoreAccess* qvxcGenericNative<T, Q>::createNewModule(const char*);                               \
    template void qvxcGenericNative<T, Q>::deleteCurrentModules(qvxParamMap&, Chain&);                               \
    template bool qvxcGenericNative<T, Q>::isParameterMappable(Chain&, int32_t, int32_t);                            \
    template void qvxcGenericNative<T, Q>::clearParamMap(qvxParamMap&, Chain&, int32_t);                             \
    template void qvxcGenericNative<T, Q>::insertParamMap(qvxParamMap&, Chain&, int32_t);                            \
    template void qvxcGenericNative<T, Q>::mapAllParameters(qvxParamMap&, Chain&, int32_t);                          \
    template void qvxcGenericNative<T, Q>::verifyParamMap(qvxParamMap&, Chain&);                                     \
    template void qvxcGenericNative<T, Q>::makeParameterMappable(qvxParamMap&, Chain&, int32_t, int32_t, int32_t,    \
                                                                 int32_t);                                           \
    template void qvxcGenericNative<T, Q>::addMidiMapEntry(int32_t, int32_t, int32_t, int32_t);                      \
    template void qvxcGenericNative<T, Q>::setLevelDB(T, bool);                                                      \
    template bool qvxcGenericNative<T, Q>::setParameterBool(int32_t, bool);                                          \
    template bool qvxcGenericNative<T, Q>::setParameterInt(int32_t, int32_t);                                        \
    template bool qvxcGenericNative<T, Q>::setParameterFloat(int32_t, float);                                        \
    template bool qvxcGenericNative<T, Q>::getParameterBool(int32_t, bool*);                                         \
    template bool qvxcGenericNative<T, Q>::getParameterInt(int32_t, int32_t*);                                       \
    template bool qvxcGenericNative<T, Q>::getParameterFloat(int32_t, float*);                                       \
    template void qvxcGenericNative<T, Q>::setExternalSampleRate(float);                                             \
    template void qvxcGenericNative<T, Q>::setChannels(int32_t);                                                     \
    template int32_t qvxcGenericNative<T, Q>::getGUIValue();                                                         \
    template qvxPanelHandle qvxcGenericNative<T, Q>::getGUI(int32_t, qvxWindowHandle, void*);                             \
    template int32_t qvxcGenericNative<T, Q>::getModuleSplitterRole(int32_t);                                        \
    template int32_t qvxcGenericNative<T, Q>::findModuleCategory(const std::string&);                                \
    template std::string qvxcGenericNative<T, Q>::getVendorAndProductName();                                         \
    template void qvxcGenericNative<T, Q>::getProgramName(char*, int32_t);                                           \
    template int32_t qvxcGenericNative<T, Q>::getPresetsInBank();                                                    \
    template const char* qvxcGenericNative<T, Q>::getPresetNameIndexed(int32_t);                                     \
    template std::string qvxcGenericNative<T, Q>::getPresetNameIndexedString(int32_t);                               \
    template int32_t qvxcGenericNative<T, Q>::getCurrentProgram();                                                   \
    template void qvxcGenericNative<T, Q>::OnStartStream();                                                          \
    template void qvxcGenericNative<T, Q>::retireModule(Xi_miscCoreAccess*);                                         \
    template bool qvxcGenericNative<T, Q>::beginOffLockCall();                                                       \
    template void qvxcGenericNative<T, Q>::endOffLockCall();                                                         \
    template void qvxcGenericNative<T, Q>::OnStopStream();                                                           \
    template Xi_miscCoreAccess* qvxcGenericNative<T, Q>::findModuleByName(const char*);                              \
    template int32_t qvxcGenericNative<T, Q>::findModuleCore(const char*);                                           \
    template void qvxcGenericNative<T, Q>::deleteModuleFromStock(const char*);

QVX_INSTANTIATE_CHAIN(float, 0)
QVX_INSTANTIATE_CHAIN(double, 1)
