#pragma once
// qvxcDiodeGate: an RC low pass shunted by a diode whose resistance falls as
// the signal's envelope rises, so quiet signals come out darker and slightly
// softer, loud ones brighter and at almost full level.
//
// prepare() designs one first-order low pass per millivolt of envelope
// (0..499 mV) from the circuit values of the record; per sample the envelope
// picks a set and the signal runs through it. Switching sets keeps the
// filter's history, so a change of level costs nothing per sample.
//
// prepare and setNoiseControl: engine lock held, processing held off; they may
// take their time (502 designs). processSample: audio thread; no allocation.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/core/qvxRecordIO.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/filters/qvxcGenfilter.h"

// Stored inside the owners' state records (48 bytes, LE).
struct qvxcDiodeGateParams
{
    float resistance;     // R, ohm: parallel to the pot leg, upper arm of the output divider
    float potResistance;  // the pot's total resistance, ohm
    float potSetting;     // pot knob, 0..10 ("Noise Control")
    float capacitance;    // capacitor of the RC low pass, farad
    float inputGainDb;    // gain of the envelope input, dB
    float attackHz;       // corner of the envelope's rise
    float releaseHz;      // corner of the envelope's fall
    float dividerGainDb;  // scales R in the output divider, dB
    uint32_t reserved[4]; // carried with the record, never read
};
QVX_RECORD_SIZE(qvxcDiodeGateParams, 48);

template <typename T, int Q>
class qvxcDiodeGate
{
public:
    static constexpr int kSteps = 500; // one coefficient set per millivolt, 0..499 mV

    // One first-order set: y = b0 x + b1 x1 + a1 y1.
    struct OnePoleSet
    {
        T a1; // pole
        T b0;
        T b1;
    };

    qvxcDiodeGate();
    virtual ~qvxcDiodeGate() = default;

    // Writes the eight defaults; the reserved words are left as they are.
    static void loadDefaults(qvxcDiodeGateParams* params);

    // Copies the record and designs every set. Returns the last table index (499).
    int32_t prepare(float sampleRate, const qvxcDiodeGateParams* params);

    // Moves the pot and designs again with the stored rate and record.
    void setNoiseControl(float potSetting);

    // Whether the sets were designed at this rate from this record (compared
    // as stored, so a NaN field matches itself).
    bool designedFor(float sampleRate, const qvxcDiodeGateParams& params) const
    {
        return std::memcmp(&m_sampleRate, &sampleRate, sizeof sampleRate) == 0 &&
               std::memcmp(&m_params, &params, sizeof params) == 0;
    }
    const qvxcDiodeGateParams& params() const { return m_params; }
    float sampleRate() const { return m_sampleRate; }

    // Takes over the design of another gate (a copy designed off the engine
    // lock) as prepare would leave it, keeping this gate's envelopes and
    // filter histories: a copy of fixed size, no allocation.
    void takeDesign(const qvxcDiodeGate& designed)
    {
        std::memcpy(m_coefficients, designed.m_coefficients, sizeof m_coefficients);
        m_attack = designed.m_attack;
        m_release = designed.m_release;
        m_index[0] = designed.m_index[0];
        m_index[1] = designed.m_index[1];
        m_params = designed.m_params;
        m_sampleRate = designed.m_sampleRate;
        m_inputScale = designed.m_inputScale;
        m_envelopeFilter = designed.m_envelopeFilter;
        m_gateFilter = designed.m_gateFilter;
    }

    // x: the signal; level: the signal that drives the envelope (owners pass x).
    T processSample(T x, T level, int channel)
    {
        T e = std::fabs(level * m_inputScale); // millivolts
        // A NaN level counts as silence; an absurd one is held far above the
        // table's top, so the envelope stays finite and can fall back.
        if (!(e < kMaxLevel))
            e = e > T(0) ? kMaxLevel : T(0);
        const OnePoleSet& s = m_env[channel] < e ? m_attack : m_release;
        const T env = qvxFlushDenormal(s.b0 * e + s.b1 * m_envInput[channel] + s.a1 * m_env[channel]);
        m_env[channel] = env;
        m_envInput[channel] = e;

        // Compared before truncating: a NaN or negative envelope must not index outside the table.
        const int k = env > T(0) ? (env < T(kSteps) ? static_cast<int>(env) : kSteps - 1) : 0;
        m_index[channel] = k;
        const OnePoleSet& c = m_coefficients[k];
        const T y = qvxFlushDenormal(c.b0 * x + c.b1 * m_x1[channel] + c.a1 * m_y1[channel]);
        m_y1[channel] = y;
        m_x1[channel] = x;
        return y;
    }

    T processSample(T x, int channel) { return processSample(x, x, channel); }

    // Audio thread: forgets the envelopes and the filter's history, as a new
    // gate has them; the design stays.
    void rest()
    {
        for (int c = 0; c < 2; ++c) {
            m_env[c] = m_envInput[c] = m_x1[c] = m_y1[c] = T(0);
            m_index[c] = kSteps - 1;
        }
    }

    const OnePoleSet& coefficients(int step) const { return m_coefficients[step]; }
    const OnePoleSet& attackSet() const { return m_attack; }
    const OnePoleSet& releaseSet() const { return m_release; }
    float inputScale() const { return m_inputScale; }
    T envelope(int channel) const { return m_env[channel]; }
    int32_t index(int channel) const { return m_index[channel]; }

private:
    static constexpr T kMaxLevel = T(1e30);

    static T diodeResistance(T volts);

    OnePoleSet m_coefficients[kSteps]; // low pass for an envelope of i millivolts
    OnePoleSet m_attack;               // envelope set while the level rises
    OnePoleSet m_release;              // envelope set while it falls (or holds)
    int32_t m_index[2];                // set last used, per channel
    qvxcDiodeGateParams m_params;      // copy of the record of the last prepare
    float m_sampleRate;                // Hz, of the last prepare
    float m_inputScale;                // signal to millivolts: 1000 x level(inputGainDb)
    T m_env[2];                        // per channel: envelope, mV
    T m_envInput[2];                   // per channel: previous rectified level, mV
    T m_x1[2];                         // per channel: previous input sample
    T m_y1[2];                         // per channel: previous output sample
    qvxcGenfilter<T, Q> m_envelopeFilter; // designs the attack and release sets
    qvxcGenfilter<T, Q> m_gateFilter;     // designs the table sets
};

extern template class qvxcDiodeGate<float, 0>;
extern template class qvxcDiodeGate<double, 1>;
