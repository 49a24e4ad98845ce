// limiter: the simple compressor's kernel at a ratio of 5000, so the level
// above the threshold barely grows; the ratio is reached only through the
// stock "Compression" parameter, the panel offers threshold, attack and level.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/dynamics/simpleCompressorPair.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/limiterIds.h"
#include "engine/core/qvxEngineTypes.h"

using limiterPreset = simpleCompressorRecord;

template <typename T, int Q>
class limiter : public qvxcModuleFrame<T, Q, limiterPreset> {
public:
    explicit limiter(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "limiter"; }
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
    T m_outputGain = T(0);              // linear gain of the output level

protected:
    void writeDefaults() override;

private:
    // Engine lock held: the curves the setter derived, or prepared in place.
    void takeOrPrepareCurves();
};

void limiter_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class limiter<float, 0>;
extern template class limiter<double, 1>;
