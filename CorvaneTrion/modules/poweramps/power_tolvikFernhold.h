// power_tolvikFernhold: the Fernhold's power section on the amplifier's
// shared record. Two triodes (the second on the sagging supply's second tap)
// and two shelves drive 6L6 push-pull pentodes on a diode supply; the
// transformer's core output, shaped by presence and resonance, is added to
// the first triode's input one sample later.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/feedbackPowerSection.h"
#include "CorvaneTrion/modules/parts/tolvikFernholdPreset.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcTube3.h"
#include "CorvaneTrion/params/ids/power_tolvikFernholdIds.h"

template <typename T, int Q>
class power_tolvikFernhold : public feedbackPowerSection<T, Q, tolvikFernholdPreset> {
public:
    explicit power_tolvikFernhold(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_tolvikFernhold"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        Section::OnRest();
        qvxRest(m_v3a, m_v3b, m_shelf);
    }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;

    using Section = feedbackPowerSection<T, Q, tolvikFernholdPreset>;
    using Section::m_io, Section::m_supply, Section::m_output, Section::m_transformer, Section::m_presence,
        Section::m_feedback, Section::m_feedbackGain, Section::m_outputGain;

    qvxcTube3<T, Q> m_v3a;           // "Triode (V3A)"
    qvxcTube3<T, Q> m_v3b;           // "Triode (V3B)"
    qvxcGenfilter<T, Q> m_shelf[2];  // high shelves after V3B, run first order

protected:
    void writeDefaults() override;

private:
    void run(T* x, int32_t at, int32_t n, int c) override;
};

void power_tolvikFernhold_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_tolvikFernhold<float, 0>;
extern template class power_tolvikFernhold<double, 1>;
