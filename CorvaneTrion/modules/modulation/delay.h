// delay: a chain of equal delay lines with five taps mixed into the wet
// signal: the direct tap, taps 1 to 3 at one to three delay times, and the
// feedback tap, whose output also returns to the chain's input. Each delayed
// tap wobbles slightly through a modulated delay of its own; every tap has its
// level and two filters. Tap tempo sets the delay time from the interval
// between two taps.
//
// The tap count is virtual: delay2 runs the same chain with two delayed taps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxcVibrato.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/delayIds.h"

#pragma pack(push, 4)
struct delayPreset {
    float tapLevel[5];                    // linear: direct, taps 1..3, feedback tap (the levels store knob / 10)
    float feedback;                       // 0..10
    float delayTime;                      // ms between taps
    qvxcGenfilterSettings tapFilter1[5];  // first filter of each tap
    qvxcGenfilterSettings tapFilter2[5];  // second filter of each tap
    float depth;                          // 0..10
    float mix;                            // 0..100
    uint8_t reserved396[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(delayPreset, 460);
static_assert(offsetof(delayPreset, tapFilter1) == 28 && offsetof(delayPreset, tapFilter2) == 208 &&
              offsetof(delayPreset, depth) == 388 && offsetof(delayPreset, mix) == 392);

template <typename T, int Q>
class delay : public qvxcModuleFrame<T, Q, delayPreset> {
public:
    static constexpr int kMaxTaps = 4;  // delayed taps the members serve

    // Milliseconds of a clock that never jumps; tests put their own.
    using Clock = int64_t (*)();
    static int64_t steadyMilliseconds();

    explicit delay(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "delay"; }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;
    // Lets go of the lines and the wobbles' lines; the block passes its input
    // until the next prepare.
    void OnUnprepare() override;
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // The feedback loop (every tap's delay) until it falls to -80 dB.
    int64_t getTailSamples() override;

    // Delayed taps; the feedback tap is the last of them.
    virtual int32_t getTapCount() { return 4; }

    void setClock(Clock clock) { m_clock = clock; }

    int32_t m_tapCount = 4;                     // of the last prepare
    qvxcDelayline<T, Q> m_lines[2 * kMaxTaps];  // lines 0..3 the first channel's, 4..7 the second's
    qvxcVibrato<T, Q> m_modulation[kMaxTaps];   // wobble of delayed tap t + 1, both channels
    T m_feedbackGain = T(0);                    // feedback x 0.1
    int32_t m_delaySamples = 0;                 // between taps, as the lines were set
    T m_tapGain[kMaxTaps + 1] = {};             // working copies of tapLevel
    T m_feedbackMemory[2] = {};                 // per channel: added to the next input
    qvxcGenfilter<T, Q> m_filter1[kMaxTaps + 1];
    qvxcGenfilter<T, Q> m_filter2[kMaxTaps + 1];
    int64_t m_lastTapTime = 0;  // ms on m_clock
    bool m_tapSeen = false;     // false until a tap after the last prepare
    T m_wetGain = T(0);
    T m_dryGain = T(1);
    T m_sampleRate = T(44100);  // of the last prepare; the lines' rate before it

protected:
    void writeDefaults() override;

private:
    using Binding = qvxBinding<delay, delayPreset>;

    void setDelayTime(T ms);
    void tapTempo();
    // The rows this kind answers: the settings', then one per tap it has.
    std::span<const Binding> bindings();

    // Derive steps.
    void mixChanged(int32_t);
    void feedbackChanged(int32_t);
    void depthChanged(int32_t);
    void delayTimeChanged(int32_t);
    void tapLevelChanged(int32_t tap);

    static float& mixWord(delayPreset& s, int32_t) { return s.mix; }
    static float& feedbackWord(delayPreset& s, int32_t) { return s.feedback; }
    static float& depthWord(delayPreset& s, int32_t) { return s.depth; }
    static float& delayTimeWord(delayPreset& s, int32_t) { return s.delayTime; }
    static float& tapLevelWord(delayPreset& s, int32_t tap) { return s.tapLevel[tap]; }
    // A tap's level is stored as its knob over ten.
    static float storedTapLevel(float knob) { return knob * 0.1f; }
    static float tapLevelKnob(float stored) { return stored * 10.0f; }
    static constexpr Binding tapRow(int32_t id, int32_t tap)
    {
        return {.id = id,
                .part = tap,
                .number = tapLevelWord,
                .toWord = storedTapLevel,
                .fromWord = tapLevelKnob,
                .derive = &delay::tapLevelChanged};
    }

    static constexpr int kSettingRows = 4;  // kBindings' rows before the taps'
    static const Binding kBindings[kSettingRows + kMaxTaps];

    Clock m_clock = &steadyMilliseconds;
};

void delay_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class delay<float, 0>;
extern template class delay<double, 1>;
