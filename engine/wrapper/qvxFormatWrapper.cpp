/*
 * Passes one engine interface on to a set of engines held per channel in a 32-bit and a 64-bit
 * table. Single calls go through an atomic pointer to the current engine, while settings that must
 * hold across a switch are sent to each filled entry. Forwarded calls outside the two block
 * operations dereference that pointer untested, so an engine has to be selected first. A requested
 * switch is only recorded; the next block brackets its processing with a prepare and an end step,
 * and the end step moves the pointer. Entries are replaced and deleted through the two setters
 * alone, which keep the pointer off a deleted engine.
 */
#include "engine/wrapper/qvxFormatWrapper.h"

#include "engine/core/qvxcGenericNative.h"
#include "base/message/qvxLog.h"

namespace {

// Valid channels are 0 to 127. The getters turn anything else into null and the setters into no
// action, so 128 or -1 never indexes the tables.
bool validChannel(int32_t channel)
{
    return channel >= 0 && channel < qvxFormatWrapper::CHANNELS;
}

}

qvxFormatWrapper::~qvxFormatWrapper()
{
    // The wrapper owns what the tables hold, so the engines go with it.
    destroyEngines();
}

// ---------------------------------------------------------------- engine tables

qvxFormatWrapper::FloatEngine* qvxFormatWrapper::getFloatEngine(int32_t channel) const
{
    return validChannel(channel) ? m_pFloatEngines[channel] : nullptr;
}

qvxFormatWrapper::DoubleEngine* qvxFormatWrapper::getDoubleEngine(int32_t channel) const
{
    return validChannel(channel) ? m_pDoubleEngines[channel] : nullptr;
}

// With a channel out of range nothing is stored, and the engine passed in is neither kept nor
// deleted. A null engine is allowed and empties the entry, which is how destroyChannel uses this.
void qvxFormatWrapper::setFloatEngine(int32_t channel, FloatEngine* engine)
{
    if (!validChannel(channel))
        return;
    // Storing the pointer that is already there must not delete it, or the entry would be left
    // pointing at a freed engine.
    if (m_pFloatEngines[channel] && m_pFloatEngines[channel] != engine) {
        // The current pointer is cleared before the delete, since it would otherwise go on naming
        // the deleted engine. The replacement does not become current by itself; that takes
        // selectEngine or a requested switch.
        if (current() == m_pFloatEngines[channel])
            m_pCurrentEngine.store(nullptr);
        delete m_pFloatEngines[channel];
    }
    m_pFloatEngines[channel] = engine;
}

// Follows the same rules as setFloatEngine, on the 64-bit table. The two entries of a channel are
// independent: replacing one leaves the other in place.
void qvxFormatWrapper::setDoubleEngine(int32_t channel, DoubleEngine* engine)
{
    if (!validChannel(channel))
        return;
    if (m_pDoubleEngines[channel] && m_pDoubleEngines[channel] != engine) {
        if (current() == m_pDoubleEngines[channel])
            m_pCurrentEngine.store(nullptr);
        delete m_pDoubleEngines[channel];
    }
    m_pDoubleEngines[channel] = engine;
}

void qvxFormatWrapper::destroyChannel(int32_t channel)
{
    // Storing null makes the setter delete the old engine and, if it was current, clear the
    // current pointer.
    setFloatEngine(channel, nullptr);
    setDoubleEngine(channel, nullptr);
}

void qvxFormatWrapper::destroyEngines()
{
    // Cleared before the loop, so that no engine is current while any of them is being deleted. A
    // pending switch request is left as it is; carried out later on empty tables, it selects none.
    m_pCurrentEngine.store(nullptr);
    for (int32_t k = 0; k < CHANNELS; ++k)
        destroyChannel(k);
}

// Takes effect at once and leaves the switch fade of both engines alone. The result may be null:
// selectEngine(128, 0) gets null from getFloatEngine, so no engine is current afterwards.
void qvxFormatWrapper::selectEngine(int32_t channel, int32_t precision)
{
    QVX_SCOPE("qvxFormatWrapper::selectEngine");
    Xi_miscNativeAccess* engine = nullptr;
    if (precision == 0)
        engine = getFloatEngine(channel);
    else if (precision == 1)
        engine = getDoubleEngine(channel);
    m_pCurrentEngine.store(engine);
}

// Only records the request; the engines are not looked up until a block runs. A further request
// before that block replaces this one, and a channel or precision of -1 amounts to no request.
void qvxFormatWrapper::requestSwitchToChannel(int32_t channel, int32_t precision)
{
    // The channel first: the block operation acts only once both are set.
    m_iPendingPrecision.store(-1);
    m_iPendingChannel.store(channel);
    m_iPendingPrecision.store(precision);
}

// Hands both engine types to f as their common base, so one lambda serves both tables. Empty
// entries are skipped, so f never gets null; with empty tables it is not called at all.
template <typename F>
void qvxFormatWrapper::forEachEngine(F f) const
{
    for (int32_t k = 0; k < CHANNELS; ++k) {
        if (m_pFloatEngines[k])
            f(static_cast<Xi_miscNativeAccess*>(m_pFloatEngines[k]));
        if (m_pDoubleEngines[k])
            f(static_cast<Xi_miscNativeAccess*>(m_pDoubleEngines[k]));
    }
}

// ---------------------------------------------------------------- the switch around a block

void qvxFormatWrapper::prepareSwitchToChannel()
{
    const int32_t precision = m_iPendingPrecision.load();
    const int32_t channel = m_iPendingChannel.load();
    // Without a complete request the block runs with no change to any fade setting.
    if (channel == -1 || precision == -1)
        return;
    QVX_SCOPE("qvxFormatWrapper::prepareSwitchToChannel");
    // The outgoing engine is set to false before the target is set to true. The order matters when
    // the request names the engine that is already current: it must end up with true.
    if (Xi_miscNativeAccess* engine = current())
        engine->setSwitchFade(false);
    Xi_miscNativeAccess* target = precision != 0 ? static_cast<Xi_miscNativeAccess*>(getDoubleEngine(channel))
                                                 : static_cast<Xi_miscNativeAccess*>(getFloatEngine(channel));
    // An empty entry or a channel out of range gives no target; endSwitchToChannel then leaves no
    // engine current.
    if (target)
        target->setSwitchFade(true);
}

// Runs after the block, so the old engine still processes the block in which the switch is carried
// out. Example: float engine 0 is current and (5, 1) is requested; engine 0 renders this block,
// then double engine 5 becomes current and renders the next one.
void qvxFormatWrapper::endSwitchToChannel()
{
    const int32_t precision = m_iPendingPrecision.load();
    const int32_t channel = m_iPendingChannel.load();
    if (channel == -1 || precision == -1)
        return;
    QVX_SCOPE("qvxFormatWrapper::endSwitchToChannel");
    selectEngine(channel, precision);
    // Both values go back to -1 so that the same request is not carried out again on the following
    // block.
    m_iPendingPrecision.store(-1);
    m_iPendingChannel.store(-1);
}

// Without a current engine the outputs are left untouched, but a pending switch is still
// completed, so a request can also bring in the first engine.
void qvxFormatWrapper::processHostBlock(float** inputs, float** outputs, int32_t frames)
{
    prepareSwitchToChannel();
    if (Xi_miscNativeAccess* engine = current())
        engine->processHostBlock(inputs, outputs, frames);
    endSwitchToChannel();
}

void qvxFormatWrapper::processHostBlockInterleaved(float* buffer, int32_t frames, int32_t channels)
{
    prepareSwitchToChannel();
    if (Xi_miscNativeAccess* engine = current())
        engine->processHostBlockInterleaved(buffer, frames, channels);
    endSwitchToChannel();
}

// ---------------------------------------------------------------- sent to every engine

bool qvxFormatWrapper::prepareProcessing()
{
    // Starts true, so empty tables report success. After the first false the remaining engines are
    // no longer called, and those already prepared are not undone here.
    bool all = true;
    forEachEngine([&all](Xi_miscNativeAccess* e) {
        if (all)
            all = e->prepareProcessing();
    });
    return all;
}

bool qvxFormatWrapper::unprepareProcessing()
{
    // Stops calling at the first false as well, so engines later in the order keep their state.
    bool all = true;
    forEachEngine([&all](Xi_miscNativeAccess* e) {
        if (all)
            all = e->unprepareProcessing();
    });
    return all;
}

void qvxFormatWrapper::setLimiter(bool on)
{
    forEachEngine([on](Xi_miscNativeAccess* e) { e->setLimiter(on); });
}

// Sent to all engines held, so that getAuxFlag, which asks only the current one, does not depend
// on which engine a switch has selected.
void qvxFormatWrapper::setAuxFlag(bool flag)
{
    forEachEngine([flag](Xi_miscNativeAccess* e) { e->setAuxFlag(flag); });
}

void qvxFormatWrapper::doSkipProcessing(bool fast, bool noDelay)
{
    forEachEngine([fast, noDelay](Xi_miscNativeAccess* e) { e->doSkipProcessing(fast, noDelay); });
}

void qvxFormatWrapper::dontSkipProcessing()
{
    forEachEngine([](Xi_miscNativeAccess* e) { e->dontSkipProcessing(); });
}

// The wrapper keeps no copy of the rate. An engine put into a table later has not received it, and
// the setters do not pass it on; the same holds for the other settings sent to every engine.
void qvxFormatWrapper::setExternalSampleRate(float rate)
{
    forEachEngine([rate](Xi_miscNativeAccess* e) { e->setExternalSampleRate(rate); });
}

void qvxFormatWrapper::setChannels(int32_t channels)
{
    forEachEngine([channels](Xi_miscNativeAccess* e) { e->setChannels(channels); });
}

void qvxFormatWrapper::deleteModuleFromStock(const char* name)
{
    if (m_pFloatEngines[0])
        m_pFloatEngines[0]->deleteModuleFromStock(name);
    if (m_pDoubleEngines[0])
        m_pDoubleEngines[0]->deleteModuleFromStock(name);
}

// ---------------------------------------------------------------- fixed answers that touch outputs

qvxParamMap& qvxFormatWrapper::getParamMap()
{
    // Callers get a reference to the member and could add entries, so it is emptied on each call.
    // A reference from an earlier call names the same map and is emptied too.
    m_emptyParamMap.clear();
    return m_emptyParamMap;
}

// Either pointer may be null. The outputs are set even though the answer is false, so a caller
// that ignores the result sees null and length 0.
bool qvxFormatWrapper::getPreset(uint8_t** data, int32_t* length)
{
    if (data)
        *data = nullptr;
    if (length)
        *length = 0;
    return false;
}

bool qvxFormatWrapper::getBank(uint8_t** data, int32_t* length)
{
    if (data)
        *data = nullptr;
    if (length)
        *length = 0;
    return false;
}

int32_t qvxFormatWrapper::onMidiMessage(int32_t status, int32_t data1, int32_t data2)
{
    // Each value is cut to its low eight bits: a status of 400 (0x190) arrives as 144 (0x90).
    return current()->onMidiMessage(uint8_t(status), uint8_t(data1), uint8_t(data2));
}

// ---------------------------------------------------------------- forwarded to the current engine

qvxGUISize qvxFormatWrapper::getModuleHeight() { return current()->getModuleHeight(); }
// Each forwarded call reads the current pointer anew, so two calls in a row can reach different
// engines if a block completes a switch between them.
qvxGUISink* qvxFormatWrapper::getGUIPointer() { return current()->getGUIPointer(); }
void qvxFormatWrapper::forgetGUI() { current()->forgetGUI(); }
bool qvxFormatWrapper::setParameterBool(int32_t id, bool value) { return current()->setParameterBool(id, value); }
bool qvxFormatWrapper::setParameterInt(int32_t id, int32_t value) { return current()->setParameterInt(id, value); }
bool qvxFormatWrapper::setParameterFloat(int32_t id, float value) { return current()->setParameterFloat(id, value); }
bool qvxFormatWrapper::getParameterBool(int32_t id, bool* value) { return current()->getParameterBool(id, value); }
bool qvxFormatWrapper::getParameterInt(int32_t id, int32_t* value) { return current()->getParameterInt(id, value); }
bool qvxFormatWrapper::getParameterFloat(int32_t id, float* value) { return current()->getParameterFloat(id, value); }
int32_t qvxFormatWrapper::getGUIValue() { return current()->getGUIValue(); }
void qvxFormatWrapper::loadDefaultPreset() { current()->loadDefaultPreset(); }
bool qvxFormatWrapper::isProductEngine() { return current()->isProductEngine(); }
int32_t qvxFormatWrapper::openModuleTweak(qvxPanelHandle panel) { return current()->openModuleTweak(panel); }
int32_t qvxFormatWrapper::getModuleIndex(Xi_miscCoreAccess* module) { return current()->getModuleIndex(module); }
bool qvxFormatWrapper::moveModule(int32_t from, int32_t to) { return current()->moveModule(from, to); }
void qvxFormatWrapper::insertModuleLast(int32_t kind) { current()->insertModuleLast(kind); }
void qvxFormatWrapper::deleteModule(Xi_miscCoreAccess* module) { current()->deleteModule(module); }
void qvxFormatWrapper::replaceModule(Xi_miscCoreAccess* module, int32_t kind) { current()->replaceModule(module, kind); }
void qvxFormatWrapper::insertModuleAfter(Xi_miscCoreAccess* module, int32_t kind)
{
    current()->insertModuleAfter(module, kind);
}
void qvxFormatWrapper::insertConfiguredModuleAfter(Xi_miscCoreAccess* module, int32_t kind,
                                                   const std::function<void(Xi_miscCoreAccess*)>& configure)
{
    current()->insertConfiguredModuleAfter(module, kind, configure);
}
void qvxFormatWrapper::insertModuleBefore(Xi_miscCoreAccess* module, int32_t kind)
{
    current()->insertModuleBefore(module, kind);
}
int32_t qvxFormatWrapper::getModuleCount() { return current()->getModuleCount(); }
bool qvxFormatWrapper::getAuxFlag() { return current()->getAuxFlag(); }
void qvxFormatWrapper::measureModuleLoad() { current()->measureModuleLoad(); }
std::string qvxFormatWrapper::getLibraryCredits() { return current()->getLibraryCredits(); }
std::string qvxFormatWrapper::getThanksCredits() { return current()->getThanksCredits(); }
// The reference comes from the current engine; the wrapper holds no list of its own.
std::vector<MODULE_CORE_INFO>& qvxFormatWrapper::getModuleCores() { return current()->getModuleCores(); }
std::vector<MODULE_CATEGORY_INFO>& qvxFormatWrapper::getModuleCategories() { return current()->getModuleCategories(); }
int32_t qvxFormatWrapper::getModuleSplitterRole(int32_t index) { return current()->getModuleSplitterRole(index); }
int32_t qvxFormatWrapper::findModuleCategory(const std::string& kindName)
{
    return current()->findModuleCategory(kindName);
}
// This is the current engine's mutex, not one of the wrapper. Keep the returned pointer for
// unlocking: a second call after a switch can return a different mutex.
std::recursive_mutex* qvxFormatWrapper::getLock() { return current()->getLock(); }
void qvxFormatWrapper::addMidiMapEntry(int32_t module, int32_t parameter, int32_t kind, int32_t data1)
{
    current()->addMidiMapEntry(module, parameter, kind, data1);
}
bool qvxFormatWrapper::openMidiMap(qvxWindowHandle parent, int32_t module, int32_t parameter)
{
    return current()->openMidiMap(parent, module, parameter);
}
int32_t qvxFormatWrapper::reserved0() { return current()->reserved0(); }
std::string qvxFormatWrapper::getVendorAndProductName() { return current()->getVendorAndProductName(); }
float qvxFormatWrapper::getInputLevelDb() { return current()->getInputLevelDb(); }
float qvxFormatWrapper::getInputLevelAfterGainDb() { return current()->getInputLevelAfterGainDb(); }
float qvxFormatWrapper::getOutputLevelDb() { return current()->getOutputLevelDb(); }
float qvxFormatWrapper::getLimiterLamp() { return current()->getLimiterLamp(); }
int32_t qvxFormatWrapper::reserved1() { return current()->reserved1(); }
std::string qvxFormatWrapper::getUserGuideName() { return current()->getUserGuideName(); }
void qvxFormatWrapper::OnOpenAbout(qvxWindowHandle parent) { current()->OnOpenAbout(parent); }
void qvxFormatWrapper::extendMenuBar(qvxMenuBarHandle menuBar) { current()->extendMenuBar(menuBar); }
void qvxFormatWrapper::customMenuCommand(int32_t index) { current()->customMenuCommand(index); }
void qvxFormatWrapper::showCpuLoad(float percent) { current()->showCpuLoad(percent); }
void qvxFormatWrapper::writeModuleSnapshots() { current()->writeModuleSnapshots(); }
// Reaches the engine, although getCurrentBank on the wrapper answers a fixed -1 and so does not
// reflect the bank selected here.
bool qvxFormatWrapper::selectBank(int32_t bank) { return current()->selectBank(bank); }
bool qvxFormatWrapper::loadProgram(int32_t iPresetID) { return current()->loadProgram(iPresetID); }
void qvxFormatWrapper::getProgramName(char* buffer, int32_t size) { current()->getProgramName(buffer, size); }
std::string qvxFormatWrapper::getProgramNameString() { return current()->getProgramNameString(); }
void qvxFormatWrapper::setProgramName(const char* name) { current()->setProgramName(name); }
void qvxFormatWrapper::setProgramNameString(const std::string& name) { current()->setProgramNameString(name); }
// The GUI is made by the engine current at this moment. A later switch only moves the pointer; it
// does not carry the GUI over to the new engine.
qvxGUISink* qvxFormatWrapper::createGUI(qvxWindowHandle parent) { return current()->createGUI(parent); }
qvxPanelHandle qvxFormatWrapper::getGUI(int32_t index, qvxWindowHandle parent, void* extra)
{
    return current()->getGUI(index, parent, extra);
}
int32_t qvxFormatWrapper::getModuleHeightInUse() { return current()->getModuleHeightInUse(); }
bool qvxFormatWrapper::isMidiMappingEnabled() { return current()->isMidiMappingEnabled(); }
void qvxFormatWrapper::setMidiMappingEnabled(bool enabled) { current()->setMidiMappingEnabled(enabled); }
// The engine's own count, as opposed to CHANNELS, which is the size of the engine tables.
int32_t qvxFormatWrapper::getChannelCount() { return current()->getChannelCount(); }
std::string qvxFormatWrapper::getVendorName() { return current()->getVendorName(); }
std::string qvxFormatWrapper::getProductName() { return current()->getProductName(); }
int32_t qvxFormatWrapper::getAutomatableCount() { return current()->getAutomatableCount(); }
float qvxFormatWrapper::getSampleRate() { return current()->getSampleRate(); }
float qvxFormatWrapper::getInternalSampleRate() { return current()->getInternalSampleRate(); }
int32_t qvxFormatWrapper::getPresetsInBank() { return current()->getPresetsInBank(); }
const char* qvxFormatWrapper::getPresetNameIndexed(int32_t index) { return current()->getPresetNameIndexed(index); }
// Asks the engine, unlike getCurrentProgramID, which answers a fixed -1 on the wrapper.
int32_t qvxFormatWrapper::getCurrentProgram() { return current()->getCurrentProgram(); }
