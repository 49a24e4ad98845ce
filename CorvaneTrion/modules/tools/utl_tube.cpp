/*
 * Passes up to two channels through a single tube stage with a gain on either side. Each sample is
 * scaled by m_inputGain, shaped by m_stage, freed of its constant offset by a high pass and scaled
 * by m_outputGain. The gains follow the record through levelChanged, both when a level is sent and
 * when OnPrepare resends the stored ones; the tube's own settings are handed to m_stage in
 * OnPrepare.
 */
#include "CorvaneTrion/modules/tools/utl_tube.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

namespace {

// The level is held to the control's 32 dB either way (the silence level stays
// silence): a damaged record's level, held only at +96 dB, sounded far
// beyond anything the control gives.
constexpr float kMaxLevelDb = 32.0f;

}  // namespace

template <typename T, int Q>
utl_tube<T, Q>::utl_tube(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, utl_tubePreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void utl_tube<T, Q>::writeDefaults()
{
    utl_tubePreset& s = this->m_state;
    s.inputLevelDb = 0.0f;
    // -16 dB is a factor of about 0.16, so by default the stage's output is turned well down while
    // its input passes at unity.
    s.outputLevelDb = -16.0f;
    qvxcTubeTypes::loadTubeType(1, &s.tubeParams);
}

template <typename T, int Q>
const auto& utl_tube<T, Q>::bindingTable()
{
    static constexpr qvxBinding<utl_tube<T, Q>, utl_tubePreset> rows[] = {
        {.id = utl_tubeIds::kInputLevel, .number = levelWord, .derive = &utl_tube::levelChanged},
        {.id = utl_tubeIds::kOutputLevel, .part = 1, .number = levelWord, .derive = &utl_tube::levelChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool utl_tube<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

// Part 0 is the level before the tube and part 1 the level after it. Both are held to 32 dB either
// way, so a stored 50 gives the gain of 32, about 39.8, while the default -16 is within range.
template <typename T, int Q>
void utl_tube<T, Q>::levelChanged(int32_t part)
{
    (part ? m_outputGain : m_inputGain) =
        this->outputGain(qvxStoredLevelInRange(levelWord(this->m_state, part), -kMaxLevelDb, kMaxLevelDb), 0.0f);
}

template <typename T, int Q>
bool utl_tube<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void utl_tube<T, Q>::OnPrepare()
{
    utl_tubePreset& s = this->m_state;
    m_stage.prepare(T(this->getSampleRate()), &s.tubeParams);
    m_dcBlocker.setupHP(T(this->getSampleRate()), T(25), T(0.5f));
    // Without this, history from an earlier run would sound in the first samples of the next.
    m_dcBlocker.clearHistory();
    this->setParameterFloat(utl_tubeIds::kOutputLevel, qvxSanitizedFloat(s.outputLevelDb));
    this->setParameterFloat(utl_tubeIds::kInputLevel, qvxSanitizedFloat(s.inputLevelDb));
}

template <typename T, int Q>
void utl_tube<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void utl_tube<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i) {
            const T t = m_stage.processSample(x[i] * m_inputGain, T(1), c);
            // The high pass comes before the output gain, so a change of that gain acts on a
            // signal already without its offset and does not disturb the filter.
            x[i] = m_dcBlocker.runFirstOrder(t, c) * m_outputGain;
        }
    }
}

template <typename T, int Q>
int32_t utl_tube<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    board->addTubeStage(&this->m_state.tubeParams, "Single tube stage", &m_stage, 0, 0);
    board->m_column += 1;
    return 1;
}

template <typename T, int Q>
bool utl_tube<T, Q>::fillTubePage(qvxTweakEntry* entry, int32_t index)
{
    if (!entry || index != 0)
        return false;
    // The page is given pointers to the record's tube parameters and to m_stage itself, so they
    // hold only as long as this module exists.
    qvxTweakBoard::pageEntry(entry, QVX_TWEAK_TUBE_STAGE, &this->m_state.tubeParams, nullptr,
                             static_cast<Xi_qvxcTube<T, Q>*>(&m_stage));
    entry->label = "Single tube stage";
    entry->flags = 1;  // the page keeps the plate-to-grid feedback slider
    return true;
}

void utl_tube_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("utl_tube", utl_tube, 6);
}

template class utl_tube<float, 0>;
template class utl_tube<double, 1>;
