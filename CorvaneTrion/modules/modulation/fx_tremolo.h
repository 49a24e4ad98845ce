// fx_tremolo: the level rises and falls at the speed. Digitally a gain with
// independently steepened halves; in tube mode the oscillator shifts a
// triode's operating point, its gain following as in a bias tremolo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/fx_tremoloIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/filters/qvxKnobReplay.h"
#include "dsp/modulation/qvxcTremolo.h"

#pragma pack(push, 4)
struct fx_tremoloPreset {
    qvxcTremoloParams tremolo;  // speed, depth, speed up and down, tube switch
    uint8_t reserved40[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_tremoloPreset, 104);

template <typename T, int Q>
class fx_tremolo : public qvxcModuleFrame<T, Q, fx_tremoloPreset> {
public:
    explicit fx_tremolo(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_tremolo"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        if (m_pTremolo)
            m_pTremolo->rest();
        if (m_pIdle)
            m_pIdle->rest();
    }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // count samples of process's block from sample from, in the build of the
    // sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    // Made afresh by every prepare: the triode's state survives its own
    // prepare, and one NaN would otherwise stay in it. Until the first
    // prepare its setters work at 44100 Hz.
    std::unique_ptr<qvxcTremolo<T, Q>> m_pTremolo;
    // The same tremolo on silence, in step with the first: in tube mode the
    // swinging bias alone leaves the triode's output moving at the rate, and
    // what it leaves is taken off again, so that silence in is silence out
    // and the chain can go idle once the input stops.
    std::unique_ptr<qvxcTremolo<T, Q>> m_pIdle;
    bool m_prepared = false;  // the last prepare succeeded; audio passes unchanged otherwise
    // The depth and the speed moved through the block after a setter's
    // change: the depth refills the gain table, the speed steps the phase.
    qvxKnobReplay m_knobReplay;

protected:
    void writeDefaults() override;

private:
    // The record's words through the tremolo's setters, as its prepare reads them.
    void applyRecord();
    // The depth's or the speed's knob value (sanitised) on both tremolos.
    void applyKnob(int32_t id, T value);
    // Both tremolos through the same setter.
    template <typename F>
    void forBoth(F&& set)
    {
        set(*m_pTremolo);
        set(*m_pIdle);
    }

    // Derive steps: both tremolos to the stored word, sanitised.
    void depthChanged(int32_t);
    void speedChanged(int32_t);
    void tubeModeChanged(int32_t);
    void speedUpChanged(int32_t);
    void speedDownChanged(int32_t);

    static float& depthWord(fx_tremoloPreset& s, int32_t) { return s.tremolo.depth; }
    static float& speedWord(fx_tremoloPreset& s, int32_t) { return s.tremolo.rateHz; }
    static int32_t& tubeSwitchWord(fx_tremoloPreset& s, int32_t) { return s.tremolo.tubeSwitch; }
    static float& speedUpWord(fx_tremoloPreset& s, int32_t) { return s.tremolo.speedUp; }
    static float& speedDownWord(fx_tremoloPreset& s, int32_t) { return s.tremolo.speedDown; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void fx_tremolo_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_tremolo<float, 0>;
extern template class fx_tremolo<double, 1>;
