#include "CorvaneTrion/modules/dynamics/fx_noisegate.h"

#include <algorithm>
#include <cstring>
#include <cmath>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"

namespace {

// Per stage: detector type and frequency (stage 4's is the custom one),
// reduction type, threshold floor and smoothing constant at 44100 Hz (about
// 1000 samples; the low shelf's 5000, so bass swells don't pump it).
struct StageConstants {
    int32_t detectorType;
    float detectorHz;
    int32_t reductionType;
    float floorLevel;
    float smoothing;
};
constexpr StageConstants kStage[4] = {
    {4, 10000.0f, 4, 0.0001f, 0.999f},
    {7, 750.0f, 1, 0.0003f, 0.999f},
    {4, 200.0f, 2, 0.0003f, 0.9998f},
    {7, 0.0f, 1, 0.0003f, 0.999f},
};
constexpr float kQ = 0.5f;

// A gate opens along a one-pole glide of this time constant rather than in
// the few samples its detector takes. A jump from the closed table entry to
// the open one leaves each reduction filter's output history that of a far
// darker or deeper-cut filter, and the difference rings out through the new
// filter's poles: for stage 1 at its open corner, 0.49 fs with Q 0.5, those
// lie near -1 with little damping, so from silence a full-scale 1 kHz tone
// left at 2.1 times its peak and a quarter-scale 8 kHz one at 4.7. A linear
// ramp of the position still overshot by some per cent where it stopped;
// the glide arrives smoothly and keeps every onset within its input's peak.
// Closing needs no glide: the envelope falls by a thousandth a sample at
// most.
constexpr double kOpeningSeconds = 0.002;

// The depth and custom-frequency knobs' ranges. A damaged record's depth of
// 3500 dB made a closed gate's reduction filter a gain of 1e175.
constexpr float kMaxDepthDb = 24.0f;
constexpr float kLowestHz = 10.0f;
constexpr float kHighestHz = 22000.0f;

float depthKnob(float storedDb)
{
    return qvxStoredInRange(storedDb, -kMaxDepthDb, kMaxDepthDb);
}

float customFrequency(const fx_noisegatePreset& s)
{
    return qvxStoredInRange(s.customHz, kLowestHz, kHighestHz);
}

// The depth slot of stage 2, 3 or 4 that a depth id sets.
int depthSlot(int32_t id)
{
    return id == fx_noisegateIds::kDepth[0] ? 0 : id == fx_noisegateIds::kDepth[1] ? 1 : 2;
}

// The fields the gate tables follow, compared as stored (a NaN equals
// itself); the thresholds are not among them, so a learn, which sets them
// from the noise under the lock, can take over tables derived before it.
bool sameTableInputs(const fx_noisegatePreset& a, const fx_noisegatePreset& b)
{
    return std::memcmp(&a.range, &b.range, sizeof a.range) == 0 &&
        std::memcmp(&a.customHz, &b.customHz, sizeof a.customHz) == 0 &&
        std::memcmp(a.depthDb, b.depthDb, sizeof a.depthDb) == 0;
}

}  // namespace

template <typename T, int Q>
fx_noisegate<T, Q>::fx_noisegate(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, fx_noisegatePreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void fx_noisegate<T, Q>::writeDefaults()
{
    fx_noisegatePreset& s = this->m_state;
    s.range = 10.0f;
    s.reserved4 = 1.0f;
    s.reserved8 = 1.0f;
    s.customHz = 3500.0f;
    for (float& t : s.threshold)
        t = 2.0f;
    s.reserved32 = -16.0f;
    s.depthDb[0] = -16.0f;
    s.depthDb[1] = -16.0f;
    s.depthDb[2] = 0.0f;
}

// Knob k: floor x 1000^(k / 10), k / 10 taken in single precision.
template <typename T, int Q>
void fx_noisegate<T, Q>::thresholdChanged(int32_t stage)
{
    const float k = qvxSanitizedFloat(this->m_state.threshold[stage]) / 10.0f;
    const T level = T(kStage[stage].floorLevel) * std::exp(std::log(T(1000)) * T(k));
    m_thresholdLevel[stage] = level;
    m_thresholdReciprocal[stage] = level > T(0) ? T(1) / level : T(1);
}

template <typename T, int Q>
void fx_noisegate<T, Q>::designGateTables(int which, const fx_noisegatePreset& s, T fs, Table* table)
{
    qvxcGenfilter<T, Q> scratch(1, T(44100));
    scratch.setSampleRate(fs);
    auto copyInto = [&scratch](T* entry) {
        const typename qvxcGenfilter<T, Q>::Proc& p = scratch.m_proc;
        entry[0] = p.b0;
        entry[1] = p.b1;
        entry[2] = p.b2;
        entry[3] = p.a1;
        entry[4] = p.a2;
    };
    // Stages 2..4 cut from 0 dB (open) to 0.999 of their depth (closed).
    auto sweepBandGain = [&](int stage, float hz, float depthDb) {
        scratch.setType(kStage[stage].reductionType);
        scratch.setQ(T(kQ));
        scratch.setFrequency(T(hz));
        for (int v = 0; v < kPositions; ++v) {
            scratch.setBandGainDB(T(depthDb) * T(999 - v) * T(0.001f));
            copyInto(table[stage][v]);
        }
    };

    if (which == -1 || which == 0) {
        // The closed low pass's corner falls from fs / 2 (range 0) to 1 kHz
        // (range 10) along an exponential, so the knob feels even.
        const float r = qvxSanitizedFloat(s.range);
        T d = (std::exp(T((10.0f - r) * 0.1f * 4.5f)) - T(1)) / (std::exp(T(4.5f)) - T(1));
        d = std::clamp(d, T(0), T(1));
        const T floorHz = std::max(fs * d * T(0.5f), T(1000));
        const T step = (fs * T(0.5f) - floorHz) / T(1000);
        scratch.setType(kStage[0].reductionType);
        scratch.setQ(T(kQ));
        for (int v = 0; v < kPositions; ++v) {
            scratch.setFrequency(floorHz + T(v) * step);
            copyInto(table[0][v]);
        }
    }
    if (which == -1) {
        sweepBandGain(1, kStage[1].detectorHz, depthKnob(s.depthDb[0]));
        sweepBandGain(2, kStage[2].detectorHz, depthKnob(s.depthDb[1]));
    }
    if (which == -1 || which == 3)
        sweepBandGain(3, customFrequency(s), depthKnob(s.depthDb[2]));
}

template <typename T, int Q>
void fx_noisegate<T, Q>::updateGateTables(int which)
{
    const fx_noisegatePreset& s = this->m_state;
    const T fs = T(this->getSampleRate());
    if (this->ownsDerived() && m_bStaged && m_stagedWhich == which && m_stagedRate == fs &&
        sameTableInputs(m_stagedFor, s)) {
        // The stages the setter derived off the lock.
        const int first = which == -1 ? 0 : which, last = which == -1 ? kStages - 1 : which;
        std::memcpy(m_table[first], m_staged[first], sizeof(Table) * size_t(last - first + 1));
        m_bStaged = false;
    } else {
        designGateTables(which, s, fs, m_table);
    }
    if (which == -1 || which == 3) {
        const float hz = customFrequency(s);
        for (auto& channel : m_detector) {
            qvxcGenfilter<T, Q>& f = channel[3];
            f.setSampleRate(fs);
            f.setFrequency(T(hz));
            f.setType(kStage[3].detectorType);
            f.setQ(T(kQ));
        }
    }
}

// Thresholds from the noise present now: 25 times the louder channel's
// residue. Stages 1 to 3 land halfway (geometrically) between their floor
// and that level, stage 4 on it.
template <typename T, int Q>
void fx_noisegate<T, Q>::learn()
{
    fx_noisegatePreset& s = this->m_state;
    for (int j = 0; j < kStages; ++j) {
        const T level = T(25) * std::max(m_envelope[0][j], m_envelope[1][j]);
        m_thresholdLevel[j] = level;
        m_thresholdReciprocal[j] = level > T(0) ? T(1) / level : T(1);
        const float t = float(T(10) * std::log(level / T(kStage[j].floorLevel)) / std::log(T(1000)));
        s.threshold[j] = j < 3 ? 0.5f * qvxSanitizedFloat(t) : t;
    }
    for (int j = 0; j < kStages; ++j)
        this->setParameterFloat(fx_noisegateIds::kThreshold[j], qvxSanitizedFloat(s.threshold[j]));
    s.range = 10.0f;
    updateGateTables(-1);
}

template <typename T, int Q>
void fx_noisegate<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool b)
{
    // A learn (kLearn on) ends on the full range and every stage's tables.
    const bool depth =
        id == fx_noisegateIds::kDepth[0] || id == fx_noisegateIds::kDepth[1] || id == fx_noisegateIds::kDepth[2];
    const bool learn = id == fx_noisegateIds::kLearn && b;
    const bool custom = id == fx_noisegateIds::kFrequency;
    const int which = id == fx_noisegateIds::kRange ? 0 : depth || learn ? -1 : custom ? 3 : -2;
    if (which == -2)
        return;
    fx_noisegatePreset s;
    {
        qvxEngineLock lock(this->m_pEngine);
        s = this->m_state;
        m_stagedRate = T(this->getSampleRate());
    }
    if (id == fx_noisegateIds::kLearn)
        s.range = 10.0f;
    else if (id == fx_noisegateIds::kRange)
        s.range = f;
    else if (id == fx_noisegateIds::kFrequency)
        s.customHz = f;
    else
        s.depthDb[depthSlot(id)] = f;
    designGateTables(which, s, m_stagedRate, m_staged.get());
    m_stagedFor = s;
    m_stagedWhich = which;
    m_bStaged = true;
}

template <typename T, int Q>
const auto& fx_noisegate<T, Q>::bindingTable()
{
    static constexpr qvxBinding<fx_noisegate<T, Q>, fx_noisegatePreset> rows[] = {
        {.id = fx_noisegateIds::kRange, .number = rangeWord, .derive = &fx_noisegate::rangeChanged},
        {.id = fx_noisegateIds::kDepth[0], .part = 0, .number = depthWord, .derive = &fx_noisegate::depthChanged},
        {.id = fx_noisegateIds::kDepth[1], .part = 1, .number = depthWord, .derive = &fx_noisegate::depthChanged},
        {.id = fx_noisegateIds::kDepth[2], .part = 2, .number = depthWord, .derive = &fx_noisegate::depthChanged},
        {.id = fx_noisegateIds::kThreshold[0],
         .part = 0,
         .number = thresholdWord,
         .derive = &fx_noisegate::thresholdChanged},
        {.id = fx_noisegateIds::kThreshold[1],
         .part = 1,
         .number = thresholdWord,
         .derive = &fx_noisegate::thresholdChanged},
        {.id = fx_noisegateIds::kThreshold[2],
         .part = 2,
         .number = thresholdWord,
         .derive = &fx_noisegate::thresholdChanged},
        {.id = fx_noisegateIds::kThreshold[3],
         .part = 3,
         .number = thresholdWord,
         .derive = &fx_noisegate::thresholdChanged},
        {.id = fx_noisegateIds::kFrequency, .number = customHzWord, .derive = &fx_noisegate::customBandChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
void fx_noisegate<T, Q>::rangeChanged(int32_t)
{
    updateGateTables(0);
}

template <typename T, int Q>
void fx_noisegate<T, Q>::depthChanged(int32_t)
{
    updateGateTables(-1);
}

// Two seconds of the custom band alone, so the user hears what stage 4 cuts.
template <typename T, int Q>
void fx_noisegate<T, Q>::customBandChanged(int32_t)
{
    const double samples = 2.0 * double(this->getSampleRate());
    m_audition = int32_t(std::clamp(samples, 0.0, 2147483647.0));
    updateGateTables(3);
}

// A learn is an action, and the ignored id answers without a word of its
// own: both stay beside the table.
template <typename T, int Q>
bool fx_noisegate<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    if (id == fx_noisegateIds::kLearn) {
        if (b)
            learn();
        return true;
    }
    if (id == fx_noisegateIds::kIgnored)
        return true;
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool fx_noisegate<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    switch (id) {
    case fx_noisegateIds::kLearn: *b = false; return true;
    case fx_noisegateIds::kIgnored: return true;
    // The panel's stage meters and audition lamp poll these without
    // looking at the answer: written, answered 0.
    case fx_noisegateIds::kGateMeter[0]:
    case fx_noisegateIds::kGateMeter[1]:
    case fx_noisegateIds::kGateMeter[2]:
    case fx_noisegateIds::kGateMeter[3]: *f = float(m_gain[0][id - fx_noisegateIds::kGateMeter[0]]); return false;
    case fx_noisegateIds::kAuditioning: *b = m_audition > 0; return false;
    default: return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
    }
}

template <typename T, int Q>
void fx_noisegate<T, Q>::OnPrepare()
{
    fx_noisegatePreset& s = this->m_state;
    const T fs = T(this->getSampleRate());
    m_audition = -1;
    for (int j = 0; j < kStages; ++j)
        this->setParameterFloat(fx_noisegateIds::kThreshold[j], qvxSanitizedFloat(s.threshold[j]));
    // Every preparation restarts the gates, histories included, so audio
    // that went bad before cannot outlive it.
    for (int c = 0; c < 2; ++c) {
        for (int j = 0; j < kStages; ++j) {
            m_gateState[c][j] = History{};
            m_gain[c][j] = T(1);
            m_envelope[c][j] = T(0);
            qvxcGenfilter<T, Q>& d = m_detector[c][j];
            d.setSampleRate(fs);
            if (j < 3)
                d.setFrequency(T(kStage[j].detectorHz));
            d.setType(kStage[j].detectorType);
            d.setQ(T(kQ));
            d.clearHistory();
        }
    }
    for (int j = 0; j < kStages; ++j)
        m_smoothing[j] = std::pow(T(kStage[j].smoothing), T(44100) / fs);
    updateGateTables(-1);
}

template <typename T, int Q>
void fx_noisegate<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void fx_noisegate<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    const int channels = std::min(channelCount, int32_t(2));
    const T opening = T(1 - std::exp(-1 / (kOpeningSeconds * double(this->getSampleRate()))));
    if (m_audition > 0) {
        for (int c = 0; c < channels; ++c) {
            T* x = buffers[c].data();
            for (int32_t i = 0; i < count; ++i)
                x[i] = m_detector[c][3].runSecondOrder(x[i], 0);
        }
    } else {
        for (int c = 0; c < channels; ++c) {
            T* samples = buffers[c].data();
            for (int32_t i = 0; i < count; ++i) {
                T x = samples[i];
                for (int j = 0; j < kStages; ++j) {
                    const T d = m_detector[c][j].runSecondOrder(x, 0);
                    T& e = m_envelope[c][j];
                    e = m_smoothing[j] * e + (T(1) - m_smoothing[j]) * std::fabs(x - d);
                    const T wanted = e > m_thresholdLevel[j] ? T(1) : e * m_thresholdReciprocal[j];
                    const T last = m_gain[c][j];
                    // Within a table step of where it goes the glide takes
                    // it whole, so a settled gate sits on its entry exactly.
                    const T glided = last + opening * (wanted - last);
                    const T g = wanted > last && wanted - glided > T(0.001) ? glided : wanted;
                    m_gain[c][j] = g;
                    // Compared before the conversion: a NaN gate never becomes
                    // an index; it takes the open position.
                    const T u = g * T(999);
                    const int v = u >= T(0) ? (u < T(999) ? int(u) : 999) : (u < T(0) ? 0 : 999);
                    const T* k = m_table[j][v];
                    History& h = m_gateState[c][j];
                    const T y = k[0] * x + k[1] * h.x1 + k[2] * h.x2 - k[3] * h.y1 - k[4] * h.y2;
                    h.x2 = h.x1;
                    h.x1 = x;
                    h.y2 = h.y1;
                    h.y1 = y;
                    x = y;
                }
                samples[i] = x;
            }
        }
    }
    if (m_audition != -1) {
        m_audition -= count;
        if (m_audition < 0)
            m_audition = -1;
    }
}

void fx_noisegate_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_noisegate", fx_noisegate, 5);
}

template class fx_noisegate<float, 0>;
template class fx_noisegate<double, 1>;
