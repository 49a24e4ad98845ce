/*
 * Sets up the defaults, parameter table and output gain of a module whose sound processing is
 * inherited from simpleCompressorModule. A parameter set goes through the binding rows, which name
 * the stored word and the derive step to run after it. Steepness and threshold lead through
 * curvesChanged back to followCurves here, which sets the level again so that levelChanged
 * refreshes m_outputGain.
 */
#include "CorvaneTrion/modules/dynamics/limiter.h"

#include "engine/core/qvxRegisterCore.h"

namespace {

// The level is held to the control's 32 dB either way.
constexpr float kMaxLevelDb = 32.0f;

}  // namespace

template <typename T, int Q>
limiter<T, Q>::limiter(qvxcGenericNative<T, Q>* engine) : simpleCompressorModule<T, Q>(engine)
{
    // Called here and not in the base constructor, where virtual calls would not yet reach this
    // class's writeDefaults and followCurves.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void limiter<T, Q>::writeDefaults()
{
    limiterPreset& s = this->m_state;
    s.compressor = {-16.0f, 5000.0f, 50.0f};
    s.outputLevelDb = 0.0f;
}

template <typename T, int Q>
const auto& limiter<T, Q>::bindingTable()
{
    static constexpr qvxBinding<limiter<T, Q>, limiterPreset> rows[] = {
        {.id = limiterIds::kCompression,
         .number = limiter::steepnessWord,
         .toWord = simpleCompressorSteepness,
         .fromWord = simpleCompressorKnob,
         .derive = &limiter::curvesChanged},
        {.id = limiterIds::kThreshold, .number = limiter::thresholdWord, .derive = &limiter::curvesChanged},
        {.id = limiterIds::kAttack, .number = limiter::attackWord, .derive = &limiter::attackChanged},
        {.id = limiterIds::kOutputLevel, .number = limiter::levelWord, .derive = &limiter::levelChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool limiter<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool limiter<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // The meter is no stored word and has no row, so it is answered before the table.
    if (id == limiterIds::kGainReduction)
        return this->readMeter(f);
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void limiter<T, Q>::followCurves()
{
    this->setParameterFloat(limiterIds::kOutputLevel, qvxSanitizedFloat(this->m_state.outputLevelDb));
}

template <typename T, int Q>
void limiter<T, Q>::levelChanged(int32_t)
{
    // A stored 40 dB gives the gain of 32 dB; the record itself stays unchanged.
    this->m_outputGain = this->levelGain(kMaxLevelDb);
}

void limiter_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("limiter", limiter, 5);
}

template class limiter<float, 0>;
template class limiter<double, 1>;
