// power_tolvikHexan: the Hexan's power section on the amplifier's shared
// record. A long-tailed pair drives 6L6 push-pull pentodes on a sagging diode
// supply; the transformer's core output, shaped by presence and resonance,
// feeds back into both halves of the pair one sample later.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/feedbackPowerSection.h"
#include "CorvaneTrion/modules/parts/tolvikHexanPreset.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcLtpPowerStage.h"
#include "dsp/circuit/qvxcTube3.h"
#include "CorvaneTrion/params/ids/power_tolvikHexanIds.h"

template <typename T, int Q>
class power_tolvikHexan : public feedbackPowerSection<T, Q, tolvikHexanPreset> {
public:
    explicit power_tolvikHexan(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_tolvikHexan"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        Section::OnRest();
        qvxRest(m_positive, m_negative);
    }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;

    using Section = feedbackPowerSection<T, Q, tolvikHexanPreset>;
    using Section::m_io, Section::m_supply, Section::m_output, Section::m_transformer, Section::m_presence,
        Section::m_feedback, Section::m_feedbackGain, Section::m_outputGain;

    qvxcTube3<T, Q> m_positive;  // "LTP (Positive input)"
    qvxcTube3<T, Q> m_negative;  // "LTP (Negative input)", the positive stage's partner
    qvxcLtpPowerStage<T, Q> m_stage{m_positive, m_negative, m_output, m_supply, m_transformer};

protected:
    void writeDefaults() override;

private:
    void run(T* x, int32_t at, int32_t n, int c) override;
};

void power_tolvikHexan_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_tolvikHexan<float, 0>;
extern template class power_tolvikHexan<double, 1>;
