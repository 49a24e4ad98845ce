/*
 * Adds a bright switch to the shared tweed preamp. The switch lives in the record and is mirrored
 * in m_bright, which the sample loop reads to choose between the gain pot's filter and its plain
 * ratio. A change of the parameter, a loaded preset and a prepare each refresh the mirror; the
 * tone stack is not involved.
 */
#include "CorvaneTrion/modules/preamps/pre_05.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
pre_05<T, Q>::pre_05(qvxcGenericNative<T, Q>* engine) : tweedPreamp<T, Q, pre_05Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void pre_05<T, Q>::writeDefaults()
{
    this->writeTweedDefaults(25.0f, 1);
    this->m_state.brightSwitch = QVX_SWITCH_ON;
}

template <typename T, int Q>
int32_t pre_05<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    // The base has to load the record first; read before that, the switch would still be the
    // previous program's. The constructor comes through here too, so m_bright agrees with the
    // record from the start.
    const int32_t result = tweedPreamp<T, Q, pre_05Preset>::OnSetPreset(data, length);
    m_bright = this->m_state.brightSwitch == QVX_SWITCH_ON;
    return result;
}

template <typename T, int Q>
const auto& pre_05<T, Q>::bindingTable()
{
    static constexpr qvxBinding<pre_05<T, Q>, pre_05Preset> rows[] = {
        {.id = pre_05Ids::kBrightSwitch, .onOff = pre_05::brightWord, .derive = &pre_05::brightChanged},
    };
    // Checked at build time, so a faulty row never gets as far as a running program.
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// The kind's own rows, then the frame's.
template <typename T, int Q>
bool pre_05<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    if (qvxSetBound(*this, this->m_state, bindingTable(), qvxPreampBaseId(id), value, intValue, boolValue))
        return true;
    // The frame sees only ids that the own table did not answer.
    return Preamp::setParameter(id, value, intValue, boolValue);
}

template <typename T, int Q>
bool pre_05<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    if (qvxGetBound(this->m_state, bindingTable(), qvxPreampBaseId(id), value, intValue, boolValue))
        return true;
    return Preamp::getParameter(id, value, intValue, boolValue);
}

template <typename T, int Q>
void pre_05<T, Q>::brightChanged(int32_t)
{
    // Nothing needs redesigning: the pot stays set up for both paths, and the flag alone decides
    // which one the loop takes.
    m_bright = this->m_state.brightSwitch == QVX_SWITCH_ON;
}

template <typename T, int Q>
void pre_05<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_05", "OnPrepare"));
    pre_05Preset& s = this->m_state;
    // Passes the stored level through the parameter path, so the gain derived from it is renewed
    // along with the stages.
    this->setParameterFloat(pre_05Ids::kPreampOutputLevel, this->used(s.outputLevel));
    m_tonestack.setup(this->rate(), &s.tonestack);  // the switch never reaches the stack
    this->prepareStages(1.2e-10f);
    // Any value other than QVX_SWITCH_ON counts as off, the same test as in brightChanged and
    // OnSetPreset.
    m_bright = s.brightSwitch == QVX_SWITCH_ON;
}

template <typename T, int Q>
void pre_05<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

// With the switch off and m_mix at 0.5, a sample of 0.4 reaches the second triode as 0.2, whatever
// its frequency. Switching back on resumes the filter from the history it held when it was last
// run.
template <typename T, int Q>
void pre_05<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    for (int32_t j = 0; j < count; ++j) {
        const T v = this->inputAndTone(x[j], c);
        // Without the bright capacitor the pot is a plain divider and its
        // filter keeps its history.
        x[j] = this->secondTriode(m_bright ? m_gainPot.filterSample(v, c) : v * m_gainPot.m_mix, c, j);
    }
}

template class pre_05<float, 0>;
template class pre_05<double, 1>;

void pre_05_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_05", pre_05, 0);
}
