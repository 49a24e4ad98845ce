/*
 * Supplies the defaults, the parameter rows and the output gain for a compressor that takes its
 * curves, attack and metering from simpleCompressorModule. A parameter change is written to
 * m_state and followed by its row's derive step; the output gain depends on the finished gain
 * table as well as on the level.
 */
#include "CorvaneTrion/modules/dynamics/compressor_simple.h"

#include "engine/core/qvxRegisterCore.h"

namespace {

// The level is held to the control's 16 dB either way.
constexpr float kMaxLevelDb = 16.0f;

}  // namespace

template <typename T, int Q>
compressor_simple<T, Q>::compressor_simple(qvxcGenericNative<T, Q>* engine) : simpleCompressorModule<T, Q>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void compressor_simple<T, Q>::writeDefaults()
{
    compressor_simplePreset& s = this->m_state;
    s.compressor = {-48.0f, 500.0f, 100.0f};
    s.outputLevelDb = 0.0f;
}

template <typename T, int Q>
const auto& compressor_simple<T, Q>::bindingTable()
{
    // The compression knob is not stored as shown: toWord turns it into a steepness and fromWord
    // turns that back for reading, so the two must stay inverses or the knob would read back
    // changed. Compression and threshold share curvesChanged because both shape the same curves.
    static constexpr qvxBinding<compressor_simple<T, Q>, compressor_simplePreset> rows[] = {
        {.id = compressor_simpleIds::kCompression,
         .number = compressor_simple::steepnessWord,
         .toWord = simpleCompressorSteepness,
         .fromWord = simpleCompressorKnob,
         .derive = &compressor_simple::curvesChanged},
        {.id = compressor_simpleIds::kThreshold,
         .number = compressor_simple::thresholdWord,
         .derive = &compressor_simple::curvesChanged},
        {.id = compressor_simpleIds::kAttack,
         .number = compressor_simple::attackWord,
         .derive = &compressor_simple::attackChanged},
        {.id = compressor_simpleIds::kOutputLevel,
         .number = compressor_simple::levelWord,
         .derive = &compressor_simple::updateMakeUpGain},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool compressor_simple<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool compressor_simple<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // The meter has no row, so it must be answered before the table lookup.
    if (id == compressor_simpleIds::kGainReduction)
        return this->readMeter(f);
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

// A typical guitar level of 0.125 leaves at the output level. A table gain
// of 0 there (only a damaged curve gives one) takes no make-up.
template <typename T, int Q>
void compressor_simple<T, Q>::updateMakeUpGain(int32_t)
{
    const T level = this->levelGain(kMaxLevelDb);
    // The gain is read from the current table, so this has to run again after the curves change.
    // With a level of 1 and a table gain of 0.25 the output gain is 4, and 0.125 * 0.25 * 4 comes
    // back to 0.125.
    const T g = this->m_pair.blocks[0].gainAt(T(0.125));
    // The test also fails for a NaN, which then takes the plain level just as 0 does.
    this->m_outputGain = g > T(0) ? level / g : level;
}

void compressor_simple_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("compressor_simple", compressor_simple, 5);
}

template class compressor_simple<float, 0>;
template class compressor_simple<double, 1>;
