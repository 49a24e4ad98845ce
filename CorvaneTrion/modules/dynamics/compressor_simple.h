// compressor_simple: a compact peak compressor per channel. The make-up gain
// brings a settled level of 0.125 out at the chosen output level, so the
// compression knobs hardly change the loudness of a typical guitar signal.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/dynamics/simpleCompressorPair.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/compressor_simpleIds.h"
#include "engine/core/qvxEngineTypes.h"

using compressor_simplePreset = simpleCompressorRecord;

template <typename T, int Q>
class compressor_simple : public qvxcModuleFrame<T, Q, compressor_simplePreset> {
public:
    explicit compressor_simple(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "compressor_simple"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        for (auto& b : m_pair.blocks)
        b.rest();
    }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // The curves for a new steepness or threshold, off the lock.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;

    simpleCompressorStage<T, Q> m_stage;   // curves a setter derived off the lock
    simpleCompressorPair<T, Q> m_pair;  // the two blocks
    T m_makeUpGain = T(0);              // output level / table gain at 0.125

protected:
    void writeDefaults() override;

private:
    // Engine lock held: the curves the setter derived, or prepared in place.
    void takeOrPrepareCurves();
    void updateMakeUpGain();
};

void compressor_simple_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class compressor_simple<float, 0>;
extern template class compressor_simple<double, 1>;
