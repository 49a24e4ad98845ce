// ped_qvs04: a distortion pedal around a differentiator-integrator whose
// positive slopes a diode clips, with its output fed back to its input (by
// default inverted), then a diode pair that clips the two half-waves unlike
// each other and its own coupling, a low pass, the dry/wet mix and the
// output level, coupled out through a high pass far below the audio band.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/ped_qvs04Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcDiode.h"
#include "dsp/filters/qvxcDiffint.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxKnobReplay.h"

#pragma pack(push, 4)
struct ped_qvs04Preset {
    float preGain;          // knob 0..10 (kPreGain)
    float postGain;         // knob 0..10 (kPostGain)
    float mix;              // percent wet (kMix)
    float level;            // output level, dB (kLevel)
    float feedback;         // factor, -1..1 (kFeedback)
    uint8_t reserved[128];  // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(ped_qvs04Preset, 148);

// The envelope of a signal as the magnitude of its two parts 90 degrees
// apart: two chains of four allpass sections in z^-2, the first a sample
// later (a published design, within 0.7 degrees of 90 from 20 Hz to 20 kHz
// at 44.1 kHz and from 85 Hz at four times that). A sine's envelope is its
// amplitude from its first quarter period on, with no ripple to smooth and
// nothing to release when it stops. Two channels, each its own history.
template <typename T>
class ped_qvs04Envelope {
public:
    T at(T x, int c)
    {
        const T quadrature = chain(kSecond, m_second[c], x);
        const T inPhase = m_inPhase[c];
        m_inPhase[c] = chain(kFirst, m_first[c], x);
        return std::sqrt(inPhase * inPhase + quadrature * quadrature);
    }
    void clear() { *this = ped_qvs04Envelope(); }

private:
    struct Section {
        T x1 = T(0), x2 = T(0), y1 = T(0), y2 = T(0);
    };
    static constexpr double kFirst[4] = {0.6923878, 0.9360654322959, 0.9882295226860, 0.9987488452737};
    static constexpr double kSecond[4] = {0.4021921162426, 0.8561710882420, 0.9722909545651, 0.9952884791278};
    static T chain(const double (&a)[4], Section (&sections)[4], T x)
    {
        for (int k = 0; k < 4; ++k) {
            Section& s = sections[k];
            const T y = T(a[k] * a[k]) * (x + s.y2) - s.x2;
            s.x2 = s.x1, s.x1 = x, s.y2 = s.y1, s.y1 = y;
            x = y;
        }
        return x;
    }
    Section m_first[2][4], m_second[2][4];
    T m_inPhase[2] = {};  // the first chain's output, a sample late
};

// A one-sided curve's mean over a sine, by the sine's amplitude: a table of
// amplitudes kTop (i / kSteps)^2, fine where the curve bends, then the line
// through its last two entries. Filled at preparation from the curve itself.
template <typename T>
class ped_qvs04SineMean {
public:
    // A sine's mean from a quarter period of it: the positive half of the
    // period is the quarter twice, the negative one the same negated.
    template <typename Curve>
    void fill(Curve curve)
    {
        constexpr int kPhases = 128;
        double quarter[kPhases];
        for (int k = 0; k < kPhases; ++k)
            quarter[k] = std::sin(M_PI / 2 * (k + 0.5) / kPhases);
        for (int i = 0; i <= kSteps; ++i) {
            const double u = double(i) / kSteps, amplitude = kTop * u * u;
            double sum = 0;
            for (const double s : quarter) {
                const T t = T(amplitude * s);
                sum += double(curve(t)) + double(curve(-t));
            }
            m_mean[i] = T(sum / (2 * kPhases));
        }
        const double below = kTop * std::pow(double(kSteps - 1) / kSteps, 2);
        m_slope = T(double(m_mean[kSteps] - m_mean[kSteps - 1]) / (kTop - below));
    }
    T at(T amplitude) const
    {
        const T u = std::sqrt(amplitude * T(1.0 / kTop)) * T(kSteps);
        if (u < T(kSteps)) {
            const int i = int(u);
            return m_mean[i] + (u - T(i)) * (m_mean[i + 1] - m_mean[i]);
        }
        return m_mean[kSteps] + (amplitude - T(kTop)) * m_slope;
    }

private:
    static constexpr int kSteps = 1024;
    static constexpr double kTop = 64.0;
    T m_mean[kSteps + 1] = {};
    T m_slope = T(0);
};

template <typename T, int Q>
class ped_qvs04 : public qvxcModuleCore<T, Q> {
public:
    explicit ped_qvs04(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "ped_qvs04"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_diffint, m_inputHighPass, m_pairCoupling, m_outputLowPass, m_outputCoupling);
        std::fill(std::begin(m_feedbackMemory), std::end(m_feedbackMemory), T(0));
        m_slopeEnvelope.clear();
        m_pairEnvelope.clear();
    }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t getDefaultProcessChannels() override { return 1; }
    int32_t getStateSize() override { return int32_t(sizeof(ped_qvs04Preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    const ped_qvs04Preset& state() const { return m_state; }

    ped_qvs04Preset m_state{};            // the stored settings
    T m_levelGain = T(0);                 // level, compensated for the two gains
    qvxcDiode<T, Q> m_diodeA;             // positive half behind the post gain (type 9)
    qvxcDiode<T, Q> m_diodeB;             // the other half, inverted (type 9)
    qvxcDiode<T, Q> m_diodeC;             // positive slopes inside the loop (type 1)
    qvxcDiffint<T, Q> m_diffint;          // input low pass, slope, leaky sum, output high pass
    T m_preGain = T(0);                   // 0.1 x pre gain
    T m_postGain = T(0);                  // 0.1 x post gain
    T m_wetGain = T(0);                   // mix x 0.01
    T m_dryGain = T(0);                   // 1 - mix x 0.01
    qvxcGenfilter<T, Q> m_inputHighPass;  // 72 Hz
    qvxcGenfilter<T, Q> m_outputLowPass;  // 2300 Hz
    // The two diodes clip the halves unlike each other, so the mix carries DC
    // that would thump at every note and at bypass; a pedal's output is
    // coupled through a capacitor, and this is it.
    qvxcGenfilter<T, Q> m_outputCoupling;  // kOutputCouplingHz
    static constexpr float kOutputCouplingHz = 2.0f;
    T m_feedback = T(0);         // loop factor
    T m_feedbackMemory[2] = {};  // the loop's value for the next sample, per channel

    // The output pair: the positive half leaves as A(t) / 2, the negative one
    // as -2 B(-t / 4).
    T outputPair(T t) const { return T(-2) * m_diodeB.processOneSided(T(-0.25f) * m_diodeA.processOneSided(t)); }
    // Both clippers work on one half of their input alone, so each adds a
    // mean that follows the level it is driven at, and a note that starts or
    // stops moves it at once. Inside the loop the integrator sums the slope
    // clipper's mean for some 23 ms and its 420 Hz high pass passes what it
    // gathers; after the pair the output's coupling takes some 80 ms to
    // follow: every edge thumped. Each clipper's mean is taken away as it is
    // made, that of a sine of the envelope of the clipper's input. That is
    // the whole of it for a sine, and inside the loop it must be: a coupling
    // there would send its own answer to each edge round the loop again.
    // After the pair, where the loop's harmonics make the waveform other than
    // a sine, a second-order coupling takes what is left whatever the
    // waveform. Its answer to a step crosses zero after some 6 ms and has no
    // area in all, so the first 20 ms of a note keep about 1 % of the step's
    // mean, where a first-order coupling at the same corner would keep a
    // quarter.
    ped_qvs04SineMean<T> m_slopeMean;      // diode C, one-sided
    ped_qvs04Envelope<T> m_slopeEnvelope;  // of the slopes into diode C
    ped_qvs04SineMean<T> m_pairMean;       // the output pair
    ped_qvs04Envelope<T> m_pairEnvelope;   // of the pair's input
    qvxcGenfilter<T, Q> m_pairCoupling;    // kPairCouplingHz, Butterworth
    static constexpr float kPairCouplingHz = 30.0f;

private:
    // Derive steps of the table's rows. Either gain brings the level after
    // it, as the level makes up for both.
    void preGainChanged(int32_t);
    void postGainChanged(int32_t);
    void levelChanged(int32_t);
    void mixChanged(int32_t);
    void feedbackChanged(int32_t);

    static float& preGainWord(ped_qvs04Preset& s, int32_t) { return s.preGain; }
    static float& postGainWord(ped_qvs04Preset& s, int32_t) { return s.postGain; }
    static float& levelWord(ped_qvs04Preset& s, int32_t) { return s.level; }
    static float& mixWord(ped_qvs04Preset& s, int32_t) { return s.mix; }
    static float& feedbackWord(ped_qvs04Preset& s, int32_t) { return s.feedback; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    int32_t m_rampStart = 0;  // where the sub-block run works on starts in the block
    // The gains run reads, as the blocks move them.
    qvxcFollowed<T, qvxRampShape::ratio> m_preFollow{m_preGain};
    qvxcFollowed<T, qvxRampShape::ratio> m_postFollow{m_postGain};
    qvxcFollowed<T, qvxRampShape::ratio> m_levelFollow{m_levelGain};
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wetGain};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dryGain};
    void run(T* x, int32_t n, int c);
};

void ped_qvs04_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class ped_qvs04<float, 0>;
extern template class ped_qvs04<double, 1>;
