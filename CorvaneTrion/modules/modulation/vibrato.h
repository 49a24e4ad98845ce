// vibrato: pitch vibrato from a delay line swept by an oscillator, the
// delayed signal alone at the output. A note attack can hold the oscillator
// back ("Delay"); tube mode swings one-sidedly into a triode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/vibratoIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/modulation/qvxcVibrato.h"

#pragma pack(push, 4)
struct vibratoPreset {
    qvxcVibratoSettings channel;  // speed, depth, delay, tube switch
    uint8_t reserved32[32];
};
#pragma pack(pop)
QVX_RECORD_SIZE(vibratoPreset, 64);

template <typename T, int Q>
class vibrato : public qvxcModuleFrame<T, Q, vibratoPreset> {
public:
    explicit vibrato(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "vibrato"; }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    void OnPrepare() override;
    // Lets go of the line: an unconfigured one, which passes the signal,
    // answers the setters until the next prepare.
    void OnUnprepare() override;
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    // The swept line, made afresh by every prepare: the triode's state
    // survives its own prepare, and one NaN would otherwise stay in it. Until
    // the first prepare its setters work at 44100 Hz.
    std::unique_ptr<qvxcVibrato<T, Q>> m_pVibrato;

protected:
    void writeDefaults() override;

private:
    // The record's words through the line's setters, at the line's rate.
    void applyRecord();

    // Derive steps: the line to the stored word, sanitised.
    void speedChanged(int32_t) { m_pVibrato->setRate(T(qvxSanitizedFloat(this->m_state.channel.rateHz))); }
    void depthChanged(int32_t) { m_pVibrato->setDepth(T(qvxSanitizedFloat(this->m_state.channel.depth))); }
    void tubeModeChanged(int32_t) { m_pVibrato->setTubeMode(qvxSwitchIsOn(this->m_state.channel.tubeSwitch)); }
    void delayChanged(int32_t) { m_pVibrato->setDelay(T(qvxSanitizedFloat(this->m_state.channel.delay))); }

    static float& speedWord(vibratoPreset& s, int32_t) { return s.channel.rateHz; }
    static float& depthWord(vibratoPreset& s, int32_t) { return s.channel.depth; }
    static int32_t& tubeSwitchWord(vibratoPreset& s, int32_t) { return s.channel.tubeSwitch; }
    static float& delayWord(vibratoPreset& s, int32_t) { return s.channel.delay; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void vibrato_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class vibrato<float, 0>;
extern template class vibrato<double, 1>;
