/*
 * Scales up to two channels by a gain each and meters them on the way. A level sent through
 * setParameter lands in the record, and levelChanged turns it into m_gain; processLoop applies the
 * gain and updates m_meter and m_heldMaximum, which getParameter reports through levelMeterDb.
 * OnPrepare sends the stored levels along the same path, so that the gains match the record before
 * the first block.
 */
#include "CorvaneTrion/modules/tools/utl_stereo_levels.h"

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/tools/levelMeter.h"
#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"

namespace {

// The level is held to the control's 32 dB either way (the silence level stays
// silence): a damaged record's level, held only at +96 dB, sounded far
// beyond anything the control gives.
constexpr float kMaxLevelDb = 32.0f;

}  // namespace

template <typename T, int Q>
utl_stereo_levels<T, Q>::utl_stereo_levels(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, utl_stereo_levelsPreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
const auto& utl_stereo_levels<T, Q>::bindingTable()
{
    // The rows share one accessor and one derive; part picks the channel in both.
    static constexpr qvxBinding<utl_stereo_levels<T, Q>, utl_stereo_levelsPreset> rows[] = {
        {.id = utl_stereo_levelsIds::kOutputLevel, .number = levelWord, .derive = &utl_stereo_levels::levelChanged},
        {.id = utl_stereo_levelsIds::kOutputLevel2,
         .part = 1,
         .number = levelWord,
         .derive = &utl_stereo_levels::levelChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool utl_stereo_levels<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    // The reset is an action: it keeps nothing in the record.
    if (id == utl_stereo_levelsIds::kResetHeldMaxima) {
        // The values f, i and b are not looked at, so sending false resets as well.
        m_heldMaximum[0] = m_heldMaximum[1] = T(0);
        return true;
    }
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void utl_stereo_levels<T, Q>::levelChanged(int32_t part)
{
    // A stored 96 dB is held to 32 dB, a factor of about 39.8, before it becomes a linear gain.
    m_gain[part] =
        this->outputGain(qvxStoredLevelInRange(levelWord(this->m_state, part), -kMaxLevelDb, kMaxLevelDb), 0.0f);
}

template <typename T, int Q>
bool utl_stereo_levels<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // The id's distance from the first of its pair is the array index, so kMeter2 must stay
    // kMeter1 + 1, and likewise for the two held maxima.
    switch (id) {
    case utl_stereo_levelsIds::kMeter1:
    case utl_stereo_levelsIds::kMeter2: *f = levelMeterDb(m_meter[id - utl_stereo_levelsIds::kMeter1]); return true;
    case utl_stereo_levelsIds::kHeldMaximum1:
    case utl_stereo_levelsIds::kHeldMaximum2:
        *f = levelMeterDb(m_heldMaximum[id - utl_stereo_levelsIds::kHeldMaximum1]);
        return true;
    default: return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
    }
}

template <typename T, int Q>
void utl_stereo_levels<T, Q>::OnPrepare()
{
    this->setParameterFloat(utl_stereo_levelsIds::kOutputLevel, qvxSanitizedFloat(this->m_state.outputLevelDb));
    this->setParameterFloat(utl_stereo_levelsIds::kOutputLevel2, qvxSanitizedFloat(this->m_state.outputLevel2Db));
    this->setParameterBool(utl_stereo_levelsIds::kResetHeldMaxima, true);
    m_meter[0] = m_meter[1] = T(0);
}

template <typename T, int Q>
void utl_stereo_levels<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void utl_stereo_levels<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    const int channels = std::min(channelCount, int32_t(2));
    for (int c = 0; c < channels; ++c) {
        T* x = buffers[c].data();
        T peak = T(0);
        for (int32_t i = 0; i < count; ++i) {
            // Compared before the gain and with its sign: once 0.5 is held, a sample of -0.9
            // changes nothing. A NaN fails this comparison and the one inside std::max, so it
            // raises neither reading.
            if (x[i] > m_heldMaximum[c])
                m_heldMaximum[c] = x[i];
            x[i] *= m_gain[c];
            peak = std::max(peak, std::fabs(x[i]));
        }
        m_meter[c] = levelMeterAfterBlock(m_meter[c], peak);
    }
    // With a single channel the loop does not reach the second meter, which would keep an old
    // reading, so it repeats the first.
    if (channels == 1)
        m_meter[1] = m_meter[0];
}

void utl_stereo_levels_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("utl_stereo_levels", utl_stereo_levels, 6);
}

template class utl_stereo_levels<float, 0>;
template class utl_stereo_levels<double, 1>;
