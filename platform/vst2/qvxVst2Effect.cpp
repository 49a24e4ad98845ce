/*
 * Connects the C function pointers of an AEffect to the virtual methods of a C++ object. The
 * constructor fills the struct with static entries and a pointer back to the object; each entry
 * recovers the object through fromAeffect, applies its checks and then calls the virtual method.
 * Parameters and audio have entries of their own, while other requests pass through the dispatcher
 * to the switch in dispatch. The base methods answer with zero, empty text or silence, so a
 * derived effect overrides just what it supports. Calls in the other direction go through
 * callHost, which hands the host the same AEffect.
 */
#include "platform/vst2/qvxVst2Effect.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Bytes of text that fit in maxChars without ending on half a character.
size_t utf8Fit(const char* text, size_t length, size_t maxChars)
{
    size_t n = length < maxChars ? length : maxChars;
    // text[n] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut would
    // split a character, so n moves back to that character's lead byte, which is then left out
    // too. For the bytes 61 c3 a9 and maxChars 2, text[2] is a9, so n becomes 1, and c3 there ends
    // the loop. When n equals length nothing is cut and text[n] is not looked at.
    while (n > 0 && n < length && (uint8_t(text[n]) & 0xc0) == 0x80)
        --n;
    return n;
}

}  // namespace

void qvxVst2CopyText(char* buffer, const char* text, int32_t maxChars)
{
    // With maxChars 0 the buffer still gets its end byte, so it must hold maxChars + 1 bytes; a
    // negative count leaves it untouched.
    if (!buffer || maxChars < 0)
        return;
    const size_t length = text ? std::strlen(text) : 0;
    const size_t n = text ? utf8Fit(text, length, size_t(maxChars)) : 0;
    // Skipped for n = 0, where text may be null: memcpy does not allow a null pointer even for no
    // bytes.
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

std::string qvxVst2ReadText(const char* buffer, int32_t maxChars)
{
    if (!buffer || maxChars <= 0)
        return std::string();
    const size_t length = strnlen(buffer, size_t(maxChars) + 1);
    return std::string(buffer, utf8Fit(buffer, length, size_t(maxChars)));
}

qvxVst2Effect::qvxVst2Effect(qvxVst2HostCallback host, int32_t programs, int32_t parameters) : m_host(host)
{
    m_effect.magic = kVstMagic;
    // The entries are static because the host calls them through plain function pointers. The
    // dispatcher's address is also the mark by which fromAeffect knows an effect of this class.
    m_effect.dispatcher = &dispatchEffect;
    m_effect.setParameter = &setParameterEntry;
    m_effect.getParameter = &getParameterEntry;
    m_effect.processReplacing = &processReplacingEntry;
    m_effect.processDoubleReplacing = &processDoubleReplacingEntry;
    m_effect.numPrograms = programs;
    m_effect.numParams = parameters;
    // Stereo until the effect says otherwise.
    m_effect.numInputs = 2;
    m_effect.numOutputs = 2;
    m_effect.ioRatio = 1.0f;
    // Stored as a qvxVst2Effect*, the type fromAeffect casts back to, so the round trip through
    // void* holds for a derived class with several bases too.
    m_effect.object = this;
    m_effect.version = 1;
}

qvxVst2Effect* qvxVst2Effect::fromAeffect(AEffect* effect)
{
    // The magic alone would also match effects built by other code, whose object field means
    // something else. The dispatcher has to be ours before object may be cast.
    if (!effect || effect->magic != kVstMagic || effect->dispatcher != &dispatchEffect)
        return nullptr;
    return static_cast<qvxVst2Effect*>(effect->object);
}

// ---------------------------------------------------------------- defaults

void qvxVst2Effect::processReplacing(float**, float** outputs, int32_t frames)
{
    // The host has to pass as many pointers as numOutputs announces; a null one is skipped. frames
    // must not be negative, since size_t(frames) would become huge; the entry lets only positive
    // counts through.
    for (int32_t c = 0; outputs && c < m_effect.numOutputs; ++c)
        if (outputs[c])
            std::memset(outputs[c], 0, sizeof(float) * size_t(frames));
}

void qvxVst2Effect::processDoubleReplacing(double**, double** outputs, int32_t frames)
{
    for (int32_t c = 0; outputs && c < m_effect.numOutputs; ++c)
        if (outputs[c])
            std::memset(outputs[c], 0, sizeof(double) * size_t(frames));
}

void qvxVst2Effect::setParameter(int32_t, float) {}
float qvxVst2Effect::getParameter(int32_t) { return 0.0f; }
void qvxVst2Effect::setProgram(int32_t) {}
void qvxVst2Effect::setProgramName(const char*) {}

void qvxVst2Effect::getProgramName(char* buffer, int32_t size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
}

std::string qvxVst2Effect::getParameterName(int32_t) { return std::string(); }
std::string qvxVst2Effect::getProgramNameIndexed(int32_t, int32_t) { return std::string(); }
int32_t qvxVst2Effect::getChunk(void**, bool) { return 0; }
int32_t qvxVst2Effect::setChunk(void*, int32_t, bool) { return 0; }
int32_t qvxVst2Effect::processEvents(const VstEvents*) { return 0; }
intptr_t qvxVst2Effect::vendorSpecific(int32_t, intptr_t, void*, float) { return 0; }
int32_t qvxVst2Effect::canDo(const char*) { return 0; }
void qvxVst2Effect::refused(int32_t, const char*) {}

// ---------------------------------------------------------------- telling the host

intptr_t qvxVst2Effect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // Without a callback the answer is 0, which updateSampleRate takes as no rate given.
    return m_host ? m_host(&m_effect, opcode, index, value, ptr, opt) : 0;
}

void qvxVst2Effect::setParameterAutomated(int32_t index, float value)
{
    if (!validParameter(index) || !std::isfinite(value))
        return;
    // The effect changes first, so a host that reads the parameter back during the automate call
    // can already get the new value.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void qvxVst2Effect::updateSampleRate()
{
    // The rate arrives as a whole number in the return value. An answer of 0, a negative one or
    // one above the limit keeps the previous rate, 44100 at the start. The field is written
    // directly, so an override of setSampleRate is not told.
    const intptr_t rate = callHost(audioMasterGetSampleRate);
    if (rate > 0 && rate <= intptr_t(kVst2MaxSampleRate))
        m_fSampleRate = float(rate);
}

// ---------------------------------------------------------------- the host's entries

void qvxVst2Effect::setParameterEntry(AEffect* effect, int32_t index, float value)
{
    qvxVst2Effect* self = fromAeffect(effect);
    if (!self)
        return;
    // The -1 stands where dispatch passes an opcode, as this entry is not reached through one.
    if (!self->validParameter(index))
        self->refused(-1, "parameter index out of range");
    else if (!std::isfinite(value))
        self->refused(-1, "parameter value not finite");
    else
        self->setParameter(index, value);
}

float qvxVst2Effect::getParameterEntry(AEffect* effect, int32_t index)
{
    qvxVst2Effect* self = fromAeffect(effect);
    return self && self->validParameter(index) ? self->getParameter(index) : 0.0f;
}

void qvxVst2Effect::processReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    qvxVst2Effect* self = fromAeffect(effect);
    // inputs is not tested here, so an override that reads it has to.
    if (self && outputs && frames > 0)
        self->processReplacing(inputs, outputs, frames);
}

void qvxVst2Effect::processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs, int32_t frames)
{
    qvxVst2Effect* self = fromAeffect(effect);
    if (self && outputs && frames > 0)
        self->processDoubleReplacing(inputs, outputs, frames);
}

intptr_t qvxVst2Effect::dispatchEffect(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                       float opt)
{
    qvxVst2Effect* self = fromAeffect(effect);
    if (!self)
        return 0;
    // Handled before dispatch, so no member function is running when the object goes. The AEffect
    // is a member of the object, so the host's pointer is dead once this returns.
    if (opcode == effClose) {
        delete self;
        return 1;
    }
    return self->dispatch(opcode, index, value, ptr, opt);
}

intptr_t qvxVst2Effect::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effSetProgram:
        // An unknown program is no program: loading it would empty the effect.
        if (value < 0 || value >= m_effect.numPrograms) {
            refused(opcode, "program out of range");
            return 0;
        }
        // Narrowed only after the range test on the full value: on a 64-bit host 4294967297 would
        // otherwise be cut to program 1.
        setProgram(int32_t(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (!text) {
            refused(opcode, "no text");
            return 0;
        }
        // The temporary string lasts until the call returns, so an override must copy the name to
        // keep it.
        setProgramName(qvxVst2ReadText(text, kVstMaxProgNameLen).c_str());
        return 0;
    case effGetProgramName: {
        if (!text)
            return 0;
        // An override may write up to 256 bytes here, whatever the host's buffer holds;
        // qvxVst2CopyText then cuts the result. It starts empty in case the override writes
        // nothing.
        char name[256] = "";
        getProgramName(name, int32_t(sizeof name));
        qvxVst2CopyText(text, name, kVstMaxProgNameLen);
        return 0;
    }
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: {
        if (!text)
            return 0;
        // Stays empty for an index out of range, so the host reads an empty text and not what its
        // buffer held before.
        std::string s;
        if (validParameter(index))
            s = opcode == effGetParamName    ? getParameterName(index)
                : opcode == effGetParamLabel ? getParameterLabel(index)
                                             : getParameterDisplay(index);
        qvxVst2CopyText(text, s.c_str(), kVstMaxParamStrLen);
        return 0;
    }
    case effSetSampleRate:
        // isfinite is needed for NaN, which is false in both comparisons and would pass them.
        if (!std::isfinite(opt) || opt <= 0.0f || opt > kVst2MaxSampleRate) {
            refused(opcode, "sample rate not finite, not positive or above 768000 Hz");
            return 0;
        }
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        if (value <= 0 || value > std::numeric_limits<int32_t>::max()) {
            refused(opcode, "block size out of range");
            return 0;
        }
        setBlockSize(int32_t(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (!ptr)
            return 0;
        *static_cast<ERect**>(ptr) = nullptr;
        return editGetRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editOpen(ptr) ? 1 : 0;
    case effEditClose:
        editClose();
        return 0;
    case effEditIdle:
        editIdle();
        return 0;
    case effGetChunk:
        if (!ptr) {
            refused(opcode, "no pointer to fill");
            return 0;
        }
        *static_cast<void**>(ptr) = nullptr;
        // index carries the preset flag: 0 asks for the whole bank, another value for one program.
        // The pointer was nulled first, so the base's answer of 0 leaves no stale address behind.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        if (!ptr || value <= 0 || value > std::numeric_limits<int32_t>::max()) {
            refused(opcode, "no data or a size out of range");
            return 0;
        }
        return setChunk(ptr, int32_t(value), index != 0);
    case effProcessEvents:
        return processEvents(static_cast<const VstEvents*>(ptr));
    case effCanBeAutomated:
        return validParameter(index) ? 1 : 0;
    case effGetProgramNameIndexed:
        if (!text || index < 0 || index >= m_effect.numPrograms)
            return 0;
        // Here index picks the program and value carries the category, the reverse of the argument
        // order of getProgramNameIndexed.
        qvxVst2CopyText(text, getProgramNameIndexed(int32_t(value), index).c_str(), kVstMaxProgNameLen);
        return 1;
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString: {
        if (!text)
            return 0;
        const std::string s = opcode == effGetEffectName    ? getEffectName()
                              : opcode == effGetVendorString ? getVendorString()
                                                             : getProductString();
        qvxVst2CopyText(text, s.c_str(), opcode == effGetEffectName ? kVstMaxEffectNameLen : kVstMaxVendorStrLen);
        return 1;
    }
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return text ? canDo(text) : 0;
    case effGetVstVersion:
        return kVstVersion;
    case effSetProcessPrecision:
        return setProcessPrecision(int32_t(value)) ? 1 : 0;
    default:
        return 0;
    }
}
