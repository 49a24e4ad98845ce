/*
 * Runs up to two channels through one tone stack whose settings live in the module's record.
 * m_stack works from its own copy, so settings reach it in two ways: OnPrepare passes it the whole
 * record, while a knob sent through setParameter is written to the record and forwarded by
 * knobChanged. The tweak dialog and page are given the record's settings, not m_stack.
 */
#include "CorvaneTrion/modules/tools/utl_tonestack.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"

template <typename T, int Q>
utl_tonestack<T, Q>::utl_tonestack(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, utl_tonestackPreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void utl_tonestack<T, Q>::writeDefaults()
{
    qvxcTonestackParams& p = this->m_state.tonestack;
    p.bass = p.mid = p.treble = p.control4 = 5.0f;
    p.modelId = 1;
}

template <typename T, int Q>
const auto& utl_tonestack<T, Q>::bindingTable()
{
    // The part carries the knob number to both knobWord and knobChanged, so one accessor and one
    // derive serve all three controls.
    static constexpr qvxBinding<utl_tonestack<T, Q>, utl_tonestackPreset> rows[] = {
        {.id = utl_tonestackIds::kBass, .part = qvxBassKnob, .number = knobWord, .derive = &utl_tonestack::knobChanged},
        {.id = utl_tonestackIds::kMid, .part = qvxMidKnob, .number = knobWord, .derive = &utl_tonestack::knobChanged},
        {.id = utl_tonestackIds::kTreble, .part = qvxTrebleKnob, .number = knobWord, .derive = &utl_tonestack::knobChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool utl_tonestack<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool utl_tonestack<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void utl_tonestack<T, Q>::OnPrepare()
{
    m_stack.setup(T(this->getSampleRate()), &this->m_state.tonestack);
}

template <typename T, int Q>
void utl_tonestack<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void utl_tonestack<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i)
            x[i] = m_stack.processFilterChainSample(x[i], c);
    }
}

template <typename T, int Q>
int32_t utl_tonestack<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    // The board is handed a pointer into m_state, so that pointer must not be used once the module
    // is gone.
    board->addTonestack(&this->m_state.tonestack, "Tonestack", 0, -1, -1);
    board->m_column += 1;
    return 1;
}

template <typename T, int Q>
bool utl_tonestack<T, Q>::fillTonestackPage(qvxTweakEntry* entry, int32_t index)
{
    // There is one tone stack, so index 0 is the sole page; for any other index the entry is left
    // untouched.
    if (!entry || index != 0)
        return false;
    qvxTweakBoard::pageEntry(entry, QVX_TWEAK_TONESTACK, &this->m_state.tonestack);
    // Set after pageEntry, so that nothing written there can replace the label.
    entry->label = "Tonestack";
    return true;
}

void utl_tonestack_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("utl_tonestack", utl_tonestack, 6);
}

template class utl_tonestack<float, 0>;
template class utl_tonestack<double, 1>;
