// compressor_tube: the RMS compressor's law between two triode stages, with
// an output transformer. The first stage's output feeds the detector through
// a side-chain high pass, so bass drives the gain less than it is heard.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/dynamics/compressor2.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/compressor_tubeIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/dynamics/qvxCompressorRMS.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct compressor_tubePreset {
    float attackMs;              // kAttack
    float releaseMs;             // kRelease
    float thresholdDb;           // kThreshold
    float compression;           // kCompression: R of an R:1 compressor
    qvxcTubeParams inputStage;   // "Input stage"
    qvxcTubeParams outputStage;  // "Output stage"
    qvxcTransformerParams transformer;
    uint32_t transformerTail[13];  // carried, never written
    float saturation;              // kSaturation
    int32_t bassCut;               // kBassCut: 2006 on, 0 off
    float outputLevelDb;           // kOutputLevel
    uint32_t reserved[32];         // carried through programs unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(compressor_tubePreset, 592);
static_assert(offsetof(compressor_tubePreset, inputStage) == 16 &&
              offsetof(compressor_tubePreset, outputStage) == 196 &&
              offsetof(compressor_tubePreset, transformer) == 376 &&
              offsetof(compressor_tubePreset, saturation) == 452 &&
              offsetof(compressor_tubePreset, outputLevelDb) == 460);

// The RMS law, whose detector starts a note where the key's first samples
// put it: until the key falls to half its peak after a peak over the
// threshold, the mean square is at least the mean of the keys since the note
// began (or half the peak, a sine's, before that mean has a period in it) and
// the envelope at least the excess that gives. Rising through the 5 ms window
// and the attack, a full-scale note met the whole make-up gain on its first
// milliseconds. The law is back at rest after a reset and once the key has
// released; on a held note a new one begins where the excess the mean square
// measures runs far ahead of the envelope. After the note's first peak the
// law is compressor2's, attack and all.
template <typename T, int Q>
class compressor_tubeLaw : public qvxCompressorRMS<T, Q> {
public:
    T computeGain(T key)
    {
        const T gain = qvxCompressorRMS<T, Q>::computeGain(key);
        if (!m_fromRest) {
            if (!beginsNote())
                return gain;
            m_fromRest = true;
            m_overSeen = false;
            m_quiet = 0;
            m_peakKey = T(0);
            m_keySum = T(0);
            m_keys = 0;
        }
        constexpr T D = SimpleComp<T, Q>::kBias;
        if (key < T(0.5) * m_peakKey && m_overSeen && m_keys >= m_holdSamples) {
            m_fromRest = false;
            return gain;
        }
        if (key >= T(0) && key <= kMaxKey) {
            // until the keys measure over the threshold, what came before a
            // key far above their mean (silence, hiss) was no part of its
            // note: over a note's slow rise at a high rate no key is far
            // above the one before, and a mean of hiss dragged the note's own
            // down
            if (!m_overSeen && m_keys > 0 && key > T(4) * m_keySum / T(m_keys))
                m_keySum = T(0), m_keys = 0;
            m_peakKey = std::max(m_peakKey, key);
            m_keySum += key, ++m_keys;
            const T mean = std::max(m_keySum / T(m_keys), T(0.5) * m_peakKey);
            this->m_meanSquare = std::max(this->m_meanSquare, mean + D);
            // the note's own keys, not what a released one left in the window
            m_overSeen = m_overSeen || std::log(std::sqrt(mean + D) + D) * T(8.685889638065037) > this->m_threshold;
        }
        // compressor2's level and excess, on the lifted mean square
        T over = std::log(std::sqrt(this->m_meanSquare) + D) * T(8.685889638065037) - this->m_threshold;
        if (!(over >= 0))
            over = 0;
        this->m_envelope = std::max(this->m_envelope, over + D);
        return std::exp((this->m_envelope - D) * (this->m_ratioFactor - 1) * T(0.11512925464970228));
    }
    void resetState() override
    {
        qvxCompressorRMS<T, Q>::resetState();
        m_fromRest = true;
        m_overSeen = false;
        m_quiet = 0;
        m_peakKey = T(0);
        m_keySum = T(0);
        m_keys = 0;
    }
    void setSampleRate(T sampleRate) override
    {
        qvxCompressorRMS<T, Q>::setSampleRate(sampleRate);
        m_releaseSamples = samplesOf(sampleRate, kReleaseSeconds);
        m_holdSamples = samplesOf(sampleRate, kHoldSeconds);
    }

private:
    // A count, from a rate that may be anything a caller stored.
    static int32_t samplesOf(T sampleRate, double seconds)
    {
        const double n = std::clamp(double(sampleRate) * seconds, 1.0, 1e6);
        return n == n ? int32_t(n) : 1;
    }

    // The key has released once the excess the mean square measures has
    // stayed this far (dB) under the envelope for kReleaseSeconds: a held
    // note's excess ripples about the envelope by a few dB at most, while
    // the 5 ms window loses some 4 dB every 5 ms of silence.
    static constexpr T kBehindReleased = T(6);
    static constexpr double kReleaseSeconds = 0.005;
    // A note's keys lift the law for at least this long: the bass cut's high
    // pass shapes a low note's key over its first period.
    static constexpr double kHoldSeconds = 0.008;
    // How far (dB) the excess may run ahead of the envelope on a held note
    // before a new one begins.
    static constexpr T kAheadWhileHeld = T(6);

    // After the law's own step: whether the law is back at rest (the key
    // has released) or a louder note begins on a held one.
    bool beginsNote()
    {
        constexpr T D = SimpleComp<T, Q>::kBias;
        T over = std::log(std::sqrt(this->m_meanSquare) + D) * T(8.685889638065037) - this->m_threshold;
        if (!(over >= 0))
            over = 0;
        const T ahead = over - (this->m_envelope - D);
        if (ahead < -kBehindReleased)
            m_quiet = std::min(m_quiet + 1, m_releaseSamples);
        else
            m_quiet = 0;
        return m_quiet >= m_releaseSamples || ahead > kAheadWhileHeld;
    }

    static constexpr T kMaxKey = T(1e30);  // the law's own bound on a key
    bool m_fromRest = true;                // from rest, until the key falls from a note's peak that compressed
    bool m_overSeen = false;               // the keys since the law came to rest measured over the threshold
    int32_t m_quiet = 0;                   // samples the excess has stayed kBehindReleased under the envelope
    int32_t m_releaseSamples = 1;          // kReleaseSeconds at the rate
    int32_t m_holdSamples = 1;             // kHoldSeconds at the rate
    T m_peakKey = T(0);                    // the largest key since the note began
    T m_keySum = T(0);                     // the keys since the note began
    int64_t m_keys = 0;                    // and how many
};

template <typename T, int Q>
class compressor_tube : public qvxcModuleFrame<T, Q, compressor_tubePreset> {
public:
    explicit compressor_tube(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "compressor_tube"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_inputStage, m_outputStage, m_transformer, m_sideChain);
        m_compressor.resetState();
    }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    // Derive steps of the law's rows (compressor2LawRows), and of the
    // prepare: the law from the stored words.
    void ratioChanged(int32_t);
    void thresholdChanged(int32_t);
    void attackChanged(int32_t);
    void releaseChanged(int32_t);

    compressor_tubeLaw<T, Q> m_compressor;  // the RMS law, one gain for both channels
    T m_outputGain = T(0);                  // linear gain of (output level + 12) dB
    qvxcTube3<T, Q> m_inputStage;
    qvxcTube3<T, Q> m_outputStage;
    qvxcTransformer<T, Q> m_transformer;
    qvxcGenfilter<T, Q> m_sideChain{1, T(44100)};  // first-order high pass on the key only
    T m_drive = T(0);                              // saturation + 0.1, in front of the input stage
    T m_inverseDrive = T(0);                       // 1 / drive, behind each stage

protected:
    void writeDefaults() override;

private:
    void prepareStage(qvxcTube3<T, Q>& stage, const qvxcTubeParams& stored);
    void bassCutChanged(int32_t);
    void outputLevelChanged(int32_t);
    void saturationChanged(int32_t);
    static int32_t& bassCutWord(compressor_tubePreset& s, int32_t) { return s.bassCut; }
    static float& levelWord(compressor_tubePreset& s, int32_t) { return s.outputLevelDb; }
    static float& saturationWord(compressor_tubePreset& s, int32_t) { return s.saturation; }
    using LawRows = compressor2LawRows<compressor_tube, compressor_tubePreset>;

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void compressor_tube_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class compressor_tube<float, 0>;
extern template class compressor_tube<double, 1>;
