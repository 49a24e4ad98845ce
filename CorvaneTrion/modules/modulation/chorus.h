// chorus: a stereo chorus, one modulated-delay voice per channel sharing every
// control; the second voice's oscillator runs behind by the stereo width.
//
// qvxcChorus, the voice (the flanger's too): a delay line read at
//
//   distance = 1 + base + lfo,   lfo = a (sin + 1) in 0 .. 2a samples
//
// with linear interpolation in the line and in the 256-entry table, the
// delayed signal fed back inverted (a negative feedback feeds it back in
// phase). The chorus form blends the delayed signal with a copy through three
// colouring filters; the flanger form feeds ten times it through a tone stack.
//
// setup: engine lock held, allocates the line. The live setters: engine lock
// held, no allocation. The sample steps: audio thread; a voice never set up
// (or with an empty line) passes its input.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/chorusIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "base/core/qvxcSampleBuffer.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxModulationUtil.h"
#include "dsp/modulation/qvxcZine.h"

#pragma pack(push, 4)
struct qvxcChorusParams {
    float speed;         // oscillator, 0.7752 Hz per unit
    float depth;         // swing, 10 samples at 44100 Hz per unit
    float feedback;      // 0..10
    float delay;         // base delay, ms
    float maximumDelay;  // line length, ms
    float stereoWidth;   // 0..10: 10 puts the second voice half a cycle behind
    float mix;           // dry/wet, percent
    float coloring;      // 0..10
    qvxcGenfilterSettings coloringFilter[3];
    qvxcTonestackParams toneStack;  // the flanger form's
    uint8_t reserved288[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(qvxcChorusParams, 352);
static_assert(offsetof(qvxcChorusParams, coloringFilter) == 32 && offsetof(qvxcChorusParams, toneStack) == 140);

template <typename T, int Q>
class qvxcChorus {
public:
    static constexpr int tableSize = 256;
    // The longest line a record can ask for. Every default record asks for
    // this much, and it holds the furthest the controls reach (100 ms of
    // delay plus the deepest swing); a longer one would only be memory a
    // damaged record takes.
    static constexpr float kLongestLineMs = 200.0f;

    qvxcChorus();
    virtual ~qvxcChorus() = default;
    qvxcChorus(const qvxcChorus&) = delete;
    qvxcChorus& operator=(const qvxcChorus&) = delete;

    void setup(float sampleRate, const qvxcChorusParams* params, int32_t channel);
    // Lets go of the line, which passes its input until the next setup; the
    // live settings stay.
    void release();
    // Back to where setup leaves it, the live settings kept. Audio thread.
    void rest();

    // Sanitised control values.
    void setDelay(float ms, float sampleRate);
    void setMix(float percent);
    void setFeedback(float value);
    void setSpeed(float value);
    void setDepth(float value);
    void setStereoWidth(float value);
    void setColoring(float value);

    T delaySample(T x)
    {
        // a width change may have put the phase further out than one step
        const T p = qvxWrapPhase(m_phase + m_increment, T(tableSize));
        m_phase = p;
        const int32_t k = std::min(int32_t(p), tableSize - 1);
        const T f = p - T(k);
        const T* t = m_table.m_table;
        const T m = t[k] * (T(1) - f) + t[(k + 1) & (tableSize - 1)] * f;

        // The distance is held to the line, 1 .. length: a base delay beyond
        // it or a negative depth or delay (stored or automated values) would
        // read outside the buffer.
        T distance = T(1) + m + T(m_baseDelay);
        if (!(distance <= T(m_length)))
            distance = T(m_length);
        else if (distance < T(1))
            distance = T(1);
        // r lies in [w - length, w - 1], so one wrap is a true modulo
        const T r = T(m_writeIndex) - distance;
        const T whole = std::floor(r);
        const T g = r - whole;
        int32_t j = int32_t(whole);
        if (j < 0)
            j += m_length;
        const int32_t j1 = j + 1 < m_length ? j + 1 : 0;
        T* line = m_buffer.data();
        const T d = line[j] * (T(1) - g) + line[j1] * g;
        line[m_writeIndex] = x - d * T(m_feedback);
        if (++m_writeIndex >= m_length)
            m_writeIndex = 0;
        return d;
    }

    T chorusSample(T x)
    {
        if (m_length <= 0)
            return x;
        const T d = delaySample(x);
        const T y = m_filter[2].runSecondOrder(m_filter[1].runSecondOrder(m_filter[0].runSecondOrder(d, 0), 0), 0);
        const T mix = T(m_mix), c = T(m_coloring);
        return x * (T(1) - mix) + (d * (T(1) - c) + y * c) * mix;
    }

    T flangerSample(T x)
    {
        if (m_length <= 0)
            return x;
        const T d = delaySample(x);
        const T s = m_toneStack.processFilterChainSample(T(10) * d, 0);
        return x * (T(1) - T(m_mix)) + s * T(m_mix);
    }

    int32_t m_length = 0;               // samples in the line; 0 passes the input
    int32_t m_writeIndex = 0;           // 0 .. length - 1
    qvxcSampleBuffer<T> m_buffer;       // max(length, 4) samples
    float m_baseDelay = 0.0f;           // samples
    float m_sampleRate = 44100.0f;      // of the last setup; the live setters' before it
    qvxcChorusParams m_params{};        // copy of the last setup's block
    qvxcZine<tableSize, T, Q> m_table;  // a (sin + 1): the swing in samples
    T m_phase = T(0);                   // table entries, 0 .. 256
    T m_increment = T(0);               // table entries per sample
    float m_mix = 0.5f;                 // wet share, 0 .. 0.5
    float m_feedback = 0.0f;            // 0.095 per unit
    float m_appliedWidth = 0.0f;        // the width whose offset is in m_phase
    int32_t m_channel = 0;              // 0 first, 1 second voice
    float m_coloring = 0.0f;            // 0 .. 1
    qvxcGenfilter<T, Q> m_filter[3];
    qvxcTonestack<T, Q> m_toneStack;
};

#pragma pack(push, 4)
struct chorusPreset {
    qvxcChorusParams voice;  // shared by both voices
    uint8_t reserved352[32];
};
#pragma pack(pop)
QVX_RECORD_SIZE(chorusPreset, 384);

template <typename T, int Q>
class chorus : public qvxcModuleFrame<T, Q, chorusPreset> {
public:
    explicit chorus(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "chorus"; }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;
    // Lets go of the voices' lines; the signal passes until the next prepare.
    void OnUnprepare() override;
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    qvxcChorus<T, Q> m_voice[2];  // voice i serves channel i

protected:
    void writeDefaults() override;

private:
    // Derive steps: both voices to the stored word, sanitised.
    void delayChanged(int32_t)
    {
        for (qvxcChorus<T, Q>& voice : m_voice)
            voice.setDelay(qvxSanitizedFloat(this->m_state.voice.delay), float(this->getSampleRate()));
    }
    void mixChanged(int32_t) { setVoices(&qvxcChorus<T, Q>::setMix, this->m_state.voice.mix); }
    void feedbackChanged(int32_t) { setVoices(&qvxcChorus<T, Q>::setFeedback, this->m_state.voice.feedback); }
    void speedChanged(int32_t) { setVoices(&qvxcChorus<T, Q>::setSpeed, this->m_state.voice.speed); }
    void depthChanged(int32_t) { setVoices(&qvxcChorus<T, Q>::setDepth, this->m_state.voice.depth); }
    void stereoWidthChanged(int32_t) { setVoices(&qvxcChorus<T, Q>::setStereoWidth, this->m_state.voice.stereoWidth); }
    void coloringChanged(int32_t) { setVoices(&qvxcChorus<T, Q>::setColoring, this->m_state.voice.coloring); }
    void setVoices(void (qvxcChorus<T, Q>::*set)(float), float word)
    {
        for (qvxcChorus<T, Q>& voice : m_voice)
            (voice.*set)(qvxSanitizedFloat(word));
    }

    static float& delayWord(chorusPreset& s, int32_t) { return s.voice.delay; }
    static float& mixWord(chorusPreset& s, int32_t) { return s.voice.mix; }
    static float& feedbackWord(chorusPreset& s, int32_t) { return s.voice.feedback; }
    static float& speedWord(chorusPreset& s, int32_t) { return s.voice.speed; }
    static float& depthWord(chorusPreset& s, int32_t) { return s.voice.depth; }
    static float& stereoWidthWord(chorusPreset& s, int32_t) { return s.voice.stereoWidth; }
    static float& coloringWord(chorusPreset& s, int32_t) { return s.voice.coloring; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void chorus_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class qvxcChorus<float, 0>;
extern template class qvxcChorus<double, 1>;
extern template class chorus<float, 0>;
extern template class chorus<double, 1>;
