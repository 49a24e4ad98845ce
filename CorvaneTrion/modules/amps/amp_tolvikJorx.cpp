/*
 * Turns the Jorx preamp class into a whole amplifier by changing one default of its record, while
 * preparation goes straight to the inherited prepareCircuit and the audio processing is left to
 * the base.
 */
#include "CorvaneTrion/modules/amps/amp_tolvikJorx.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/message/qvxLog.h"

void amp_tolvikJorx_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_tolvikJorx", amp_tolvikJorx, 4);
}

template <typename T, int Q>
amp_tolvikJorx<T, Q>::amp_tolvikJorx(qvxcGenericNative<T, Q>* engine) : pre_tolvikJorx<T, Q>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void amp_tolvikJorx<T, Q>::writeDefaults()
{
    // Runs first because it fills the shared record: set ahead of it, the bias class below could
    // be overwritten.
    tolvikJorxWriteDefaults(this->m_state);
    // The whole amplifier runs its output pair nearer class A than the
    // preamp module's record asks.
    this->m_state.tubeOutput.biasClass = 0.99f;
}

template <typename T, int Q>
void amp_tolvikJorx<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_tolvikJorx", "OnPrepare"));
    this->prepareCircuit();
}

template class amp_tolvikJorx<float, 0>;
template class amp_tolvikJorx<double, 1>;
