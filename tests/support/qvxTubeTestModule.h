// A module kind for measurements only: one full-supply 12AX7 stage (tube
// type 1) per channel, driven hard through the tube stage's oversampled
// step. Registered by registerTubeTestModule as "test_tube".
#pragma once

#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/support/qvxTestModules.h"

namespace qvxTestModules {

template <typename T, int Q>
class test_tube : public testModuleBase<T, Q> {
public:
    // Grid volts per unit of input: full scale swings the grid far past
    // cut-off and into grid current.
    static constexpr double DRIVE = 20.0;
    // Brings the stage's plate swing back near full scale.
    static constexpr double OUTPUT = 0.006;

    explicit test_tube(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_tube", 2, 2, 0)
    {
        qvxcTubeTypes::loadTubeType(1, &m_record);
    }
    void OnPrepare() override
    {
        testModuleBase<T, Q>::OnPrepare();
        qvxcTubeParams record = m_record;
        m_stage.prepare(T(this->getSampleRate()), &record);
    }
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channels) override
    {
        for (int32_t c = 0; c < channels; ++c) {
            T* x = buffers[c].data();
            for (int32_t k = 0; k < count; ++k)
                x[k] = m_stage.processSampleOversampled(x[k] * T(DRIVE), T(1), c) * T(OUTPUT);
        }
    }

private:
    qvxcTubeParams m_record;
    qvxcTube3<T, Q> m_stage;
};

inline void registerTubeTestModule(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("test_tube", test_tube, 2);
}

}  // namespace qvxTestModules
