/*
 * Adds a presence control to the shared four-triode preamp. The knob is stored in the record,
 * becomes the target of m_presenceRamp and is turned into the m_presence filter, which channelLoop
 * runs behind voicing filters 8 to 11 and ahead of the output shaping. While the ramp moves,
 * beginRamps, deriveRamps and endRamps carry the filter along with it, each calling the shared
 * preamp's version first.
 */
#include "CorvaneTrion/modules/preamps/pre_08.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
pre_08<T, Q>::pre_08(qvxcGenericNative<T, Q>* engine) : fourTriodePreamp<T, Q, pre_08Preset>(engine, "Tonestack (Red)")
{
    // Called from this constructor because virtual calls reach this class's overrides only once
    // the base constructors are done.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void pre_08<T, Q>::writeDefaults()
{
    this->writeFourTriodeDefaults(6);
    this->m_state.presence = 5.0f;
}

template <typename T, int Q>
const auto& pre_08<T, Q>::bindingTable()
{
    // Both ids lead to the same word and the same derive step. The return type is deduced from
    // rows, so only code that sees this body can call the function; rows is static, so the
    // reference outlives the call.
    static constexpr qvxBinding<pre_08<T, Q>, pre_08Preset> rows[] = {
        {.id = pre_08Ids::kPresence, .number = pre_08::presenceWord, .derive = &pre_08::presenceChanged},
        {.id = pre_08Ids::kAmpPresence, .number = pre_08::presenceWord, .derive = &pre_08::presenceChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// The kind's own rows, then the frame's.
template <typename T, int Q>
bool pre_08<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    if (qvxSetBound(*this, this->m_state, bindingTable(), qvxPreampBaseId(id), value, intValue, boolValue))
        return true;
    // The frame gets the id as it came in; only the lookup in this table uses the mapped one.
    return Preamp::setParameter(id, value, intValue, boolValue);
}

template <typename T, int Q>
bool pre_08<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    if (qvxGetBound(this->m_state, bindingTable(), qvxPreampBaseId(id), value, intValue, boolValue))
        return true;
    return Preamp::getParameter(id, value, intValue, boolValue);
}

template <typename T, int Q>
void pre_08<T, Q>::presenceChanged(int32_t)
{
    // The ramp only gets a new target here, while setupVoicing sets the filter to the final value
    // at once. deriveRamps then puts it back on the ramp's path for as long as the ramp moves.
    m_presenceRamp.setTarget(this->used(this->m_state.presence));
    setupVoicing();
}

template <typename T, int Q>
void pre_08<T, Q>::setupVoicing()
{
    const T r = this->rate();
    fourTriodeVoicing1to8(m_voicing, r);
    m_voicing[8].setupHSm(r, T(4000), T(14), T(0.5));
    m_voicing[8].setGainDB(T(8.8));
    m_voicing[9].setupLSm(r, T(2000), T(-2.8), T(0.5));
    m_voicing[10].setupLSm(r, T(320), T(11), T(0.5));
    m_voicing[11].setupLSm(r, T(60), T(3), T(0.5));
    qvxPresenceShelf(m_presence, r, this->used(this->m_state.presence));
}

template <typename T, int Q>
void pre_08<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_08", "OnPrepare"));
    this->prepareFourTriode();
    this->setParameterFloat(pre_08Ids::kAmpPresence, this->used(this->m_state.presence));
    // The setter above only moves the target. Jumping to it keeps the first block from gliding up
    // from an old position.
    m_presenceRamp.jumpTo(m_presenceRamp.target());
}

template <typename T, int Q>
bool pre_08<T, Q>::beginRamps(int32_t count)
{
    const bool tone = fourTriodePreamp<T, Q, pre_08Preset>::beginRamps(count);
    // beginBlock stands left of the || so that it runs even when the tone ramps already answer
    // true.
    return m_presenceRamp.beginBlock(count) || tone;
}

template <typename T, int Q>
void pre_08<T, Q>::deriveRamps(int32_t last)
{
    fourTriodePreamp<T, Q, pre_08Preset>::deriveRamps(last);
    // The filter is computed for the ramp's value at sample last and holds it for the run; with
    // the ramp at rest the costlier setup is skipped.
    if (m_presenceRamp.moving())
        qvxPresenceShelf(m_presence, this->rate(), m_presenceRamp.at(last));
}

template <typename T, int Q>
void pre_08<T, Q>::endRamps()
{
    fourTriodePreamp<T, Q, pre_08Preset>::endRamps();
    m_presenceRamp.endBlock();
}

template <typename T, int Q>
void pre_08<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void pre_08<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    this->runTriodes(x, count, c);
    qvxcGenfilter<T, Q>* f = m_voicing;
    for (int32_t j = 0; j < count; ++j) {
        T v = m_tonestack.processFilterChainSample(x[j], c) * T(0.15f);
// filters in a row, laid out one after another: a loop kept its counter
// and test for each of them in every sample
#pragma GCC unroll 8
        for (int k = 8; k < 12; ++k)
            v = f[k].runFirstOrderCarried(v, c);
        v = m_presence.runFirstOrderCarried(v, c) * m_master.m_mix;
        x[j] = m_io.shapeOutputSample(v, c) * this->m_ramps.outputAt(this->m_rampStart + j);
    }
}

template class pre_08<float, 0>;
template class pre_08<double, 1>;

void pre_08_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_08", pre_08, 0);
}
