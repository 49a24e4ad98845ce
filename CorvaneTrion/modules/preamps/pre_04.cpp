/*
 * Adds a deep switch to the shared tweed preamp, which supplies the stages, the remaining
 * parameters and the defaults. The switch is stored in the record and copied to the tone stack's
 * alternateCircuit flag, both when it changes and in OnPrepare. Each sample passes the input
 * triode and tone stack, the gain pot's filter and the second triode.
 */
#include "CorvaneTrion/modules/preamps/pre_04.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
pre_04<T, Q>::pre_04(qvxcGenericNative<T, Q>* engine) : tweedPreamp<T, Q, pre_04Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void pre_04<T, Q>::writeDefaults()
{
    this->writeTweedDefaults(5.0f, 7);
    // Zero differs from QVX_SWITCH_ON, so the deep circuit starts switched off.
    this->m_state.deepSwitch = 0;
}

template <typename T, int Q>
const auto& pre_04<T, Q>::bindingTable()
{
    // The rows are compile-time constants, which lets the static_assert below reject a bad table
    // during the build.
    static constexpr qvxBinding<pre_04<T, Q>, pre_04Preset> rows[] = {
        {.id = pre_04Ids::kDeepSwitch, .onOff = pre_04::deepWord, .derive = &pre_04::deepChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// The kind's own rows, then the frame's.
template <typename T, int Q>
bool pre_04<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    if (qvxSetBound(*this, this->m_state, bindingTable(), qvxPreampBaseId(id), value, intValue, boolValue))
        return true;
    // Reached only when the own table did not take the id, so a row above wins over a frame row
    // with the same id.
    return Preamp::setParameter(id, value, intValue, boolValue);
}

template <typename T, int Q>
bool pre_04<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    if (qvxGetBound(this->m_state, bindingTable(), qvxPreampBaseId(id), value, intValue, boolValue))
        return true;
    return Preamp::getParameter(id, value, intValue, boolValue);
}

template <typename T, int Q>
void pre_04<T, Q>::deepChanged(int32_t)
{
    // Only the exact value QVX_SWITCH_ON selects the alternate circuit; a stored 1 would count as
    // off. The flag is set before update() so that the stack is worked out with the new part
    // values.
    m_tonestack.alternateCircuit = this->m_state.deepSwitch == QVX_SWITCH_ON;
    m_tonestack.update();
}

template <typename T, int Q>
void pre_04<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_04", "OnPrepare"));
    pre_04Preset& s = this->m_state;
    this->setParameterFloat(pre_04Ids::kPreampOutputLevel, this->used(s.outputLevel));
    m_tonestack.setup(this->rate(), &s.tonestack);
    // The setup is handed the knob record, which lacks the deep switch, so the flag follows
    // separately and update() runs once more to bring it in.
    m_tonestack.alternateCircuit = s.deepSwitch == QVX_SWITCH_ON;
    m_tonestack.update();
    this->prepareStages(1e-10f);
}

template <typename T, int Q>
void pre_04<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void pre_04<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    for (int32_t j = 0; j < count; ++j) {
        // The pot is always run as a filter here, so its per-channel history advances with each
        // sample.
        const T v = m_gainPot.filterSample(this->inputAndTone(x[j], c), c);
        x[j] = this->secondTriode(v, c, j);
    }
}

template <typename T, int Q>
int32_t pre_04<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    // The shared stages go on the board first; the arrow then takes the column after them.
    tweedPreamp<T, Q, pre_04Preset>::fillTweakDialog(board);
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    return 1;
}

template class pre_04<float, 0>;
template class pre_04<double, 1>;

void pre_04_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_04", pre_04, 0);
}
