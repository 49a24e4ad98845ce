// power_tolvikRostan: the Rostan's power section on the amplifier's shared
// record: a triode driver on the supply's third tap feeds EL84 push-pull
// pentodes on a diode supply, then the transformer; no feedback loop (the
// record's coefficient is the preamp's and the amplifier's).
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/parts/tolvikRostanPreset.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/power_tolvikRostanIds.h"

template <typename T, int Q>
class power_tolvikRostan : public qvxcModuleFrame<T, Q, tolvikRostanPreset> {
public:
    explicit power_tolvikRostan(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_tolvikRostan"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_io, m_supply, m_driver, m_output, m_transformer); }
    int32_t getCategory() override { return QVX_CATEGORY_AMPS; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    qvxcSignalIO<T, Q> m_io;
    qvxcPowerSupply<T, Q> m_supply;
    qvxcTube3<T, Q> m_driver;  // "Driver stage V3B"
    qvxcTube3<T, Q> m_output;  // "Output stage"
    qvxcTransformer<T, Q> m_transformer;
    T m_outputGain = T(0);
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};  // as the blocks move it

protected:
    void writeDefaults() override;

private:
    void run(T* x, int32_t n, int c);

    static float& levelWord(tolvikRostanPreset& s, int32_t) { return s.outputAdjust; }
    void levelChanged(int32_t);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void power_tolvikRostan_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_tolvikRostan<float, 0>;
extern template class power_tolvikRostan<double, 1>;
