// What compressor_simple and the limiter share around their kernel: the
// record, the two blocks and their curves (derived off the lock), the block
// walk, the meter, and the derive steps of the kernel's three settings. A
// kind adds its name, its defaults, its binding table and how its output
// gain follows the level and the curves.
#pragma once

#include <cstdint>

#include "CorvaneTrion/modules/dynamics/simpleCompressorPair.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "engine/core/qvxEngineTypes.h"

template <typename T, int Q>
class simpleCompressorModule : public qvxcModuleFrame<T, Q, simpleCompressorRecord> {
public:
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
    // The curves for a new steepness or threshold, off the lock.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;

    simpleCompressorStage<T, Q> m_stage;  // curves a setter derived off the lock
    simpleCompressorPair<T, Q> m_pair;    // the two blocks
    T m_outputGain = T(0);                // after the table gain: the kind's gain for its output level

protected:
    explicit simpleCompressorModule(qvxcGenericNative<T, Q>* engine)
        : qvxcModuleFrame<T, Q, simpleCompressorRecord>(engine)
    {
    }

    // Engine lock held: the output gain once the curves are new (prepared,
    // or a steepness or threshold set).
    virtual void followCurves() = 0;

    // Derive steps of the kinds' tables. A steepness or threshold: the
    // curves the setter derived, or prepared in place; then followCurves.
    void curvesChanged(int32_t);
    void attackChanged(int32_t);

    // The stored output level's gain, the level held to maxDb either way
    // (the silence level stays silence): a damaged record's level, held
    // only at +96 dB, sounded far beyond anything the control gives.
    T levelGain(float maxDb) const;
    // The meter's row of a kind's getParameter: channel 0's gain reduction,
    // written for the panel's meter, which ignores the answer (false).
    bool readMeter(float* f) const;

    // The kernel's words, as the kinds' tables name them.
    static float& steepnessWord(simpleCompressorRecord& r, int32_t) { return r.compressor.steepness; }
    static float& thresholdWord(simpleCompressorRecord& r, int32_t) { return r.compressor.thresholdDb; }
    static float& attackWord(simpleCompressorRecord& r, int32_t) { return r.compressor.timeMs; }
    static float& levelWord(simpleCompressorRecord& r, int32_t) { return r.outputLevelDb; }
};

extern template class simpleCompressorModule<float, 0>;
extern template class simpleCompressorModule<double, 1>;
