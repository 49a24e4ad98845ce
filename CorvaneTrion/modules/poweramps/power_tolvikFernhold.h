// power_tolvikFernhold: the Fernhold's power section on the amplifier's
// shared record. Two triodes (the second on the sagging supply's second tap)
// and two shelves drive 6L6 push-pull pentodes on a diode supply; the
// transformer's core output, shaped by presence and resonance, is added to
// the first triode's input one sample later.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/preamps/tolvikFernholdPreset.h"
#include "primitives/qvxAudioPlugin/qvxEngineTypes.h"
#include "primitives/qvxModeling/qvxcPowerSupply.h"
#include "primitives/qvxModeling/qvxcPresence.h"
#include "primitives/qvxModeling/qvxcSignalIO.h"
#include "primitives/qvxModeling/qvxcTransformer.h"
#include "primitives/qvxModeling/qvxcTube3.h"

template <typename T, int Q>
class power_tolvikFernhold : public qvxcModuleFrame<T, Q, tolvikFernholdPreset> {
public:
    explicit power_tolvikFernhold(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_tolvikFernhold"; }
    int32_t getCategory() override { return 4; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    qvxcSignalIO<T, Q> m_io;
    qvxcPowerSupply<T, Q> m_supply;
    qvxcTube3<T, Q> m_v3a;          // "Triode (V3A)"
    qvxcTube3<T, Q> m_v3b;          // "Triode (V3B)"
    qvxcTube3<T, Q> m_output;       // "Output stage"
    qvxcGenfilter<T, Q> m_shelf[2]; // high shelves after V3B, run first order
    qvxcTransformer<T, Q> m_transformer;
    qvxcPresence<T, Q> m_presence;
    T m_feedback[2] = {};           // per channel, fed back at the next sample
    T m_feedbackGain = T(0);
    T m_outputGain = T(0);

protected:
    void writeDefaults() override;

private:
    void run(T* x, int32_t n, int c);
};

void power_tolvikFernhold_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_tolvikFernhold<float, 0>;
extern template class power_tolvikFernhold<double, 1>;
