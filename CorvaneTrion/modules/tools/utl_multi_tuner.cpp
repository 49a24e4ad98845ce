/*
 * Measures how far six strings lie from their target notes while a panel is open, and can silence
 * the signal. processLoop filters the input, stores one in m_decimation samples of the first
 * channel and calls analyse whenever m_analysis is full; analyse writes m_cents and m_ratio, which
 * getParameter hands out. The target frequencies come from m_notes, which has to be refilled
 * whenever the reference changes. OnPrepare derives filters, decimation and hop from the sample
 * rate, so it has to run before the first block.
 */
#include "CorvaneTrion/modules/tools/utl_multi_tuner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"

namespace {
constexpr int32_t kDefaultTargets[6] = {19, 24, 29, 34, 38, 43};  // E A D G B E, lowest first
constexpr int32_t kTopBin = 4095;

// The string (0 the lowest) that id names in one of the per-string id
// lists; -1 when it names none.
int stringOf(const int32_t (&ids)[6], int32_t id)
{
    for (int string = 0; string < 6; ++string)
        if (ids[string] == id)
            return string;
    return -1;
}
}  // namespace

template <typename T, int Q>
utl_multi_tuner<T, Q>::utl_multi_tuner(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, utl_multi_tunerPreset>(engine),
      m_analysis(size_t(kFrame + 10), T(0)),
      m_windowed(size_t(kFrame + 10), T(0)),
      m_spectrum(size_t(kFrame + 10), T(0)),
      m_magnitude(size_t(kTopBin + 1), T(0))
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void utl_multi_tuner<T, Q>::writeDefaults()
{
    utl_multi_tunerPreset& s = this->m_state;
    s.referenceA = 440.0;
    s.mute = 0;
    std::copy(std::begin(kDefaultTargets), std::end(kDefaultTargets), s.target);
}

template <typename T, int Q>
int32_t utl_multi_tuner<T, Q>::setPreset(const uint8_t* blob, int32_t length, int32_t type)
{
    // A longer record that hasStateSize allows is loaded by its front.
    const int32_t expected = this->getPresetBlobSize(type);
    // hasStateSize judges the state alone, so the rest of the blob is taken off first. With a
    // 68-byte state, header plus 72 bytes is cut to header plus 68; header plus 73 goes on at its
    // full length.
    const int32_t header = expected - this->getStateSize();
    if (blob && expected > 0 && length > expected && this->hasStateSize(length - header))
        length = expected;
    return qvxcModuleFrame<T, Q, utl_multi_tunerPreset>::setPreset(blob, length, type);
}

template <typename T, int Q>
int32_t utl_multi_tuner<T, Q>::targetOf(int string) const
{
    // Targets are stored unchecked, so the range is enforced at each read: -1 or 200 gives 96, and
    // m_notes is not indexed past its end.
    const int32_t n = this->m_state.target[string];
    return n >= 0 && n <= kUntuned ? n : kUntuned;
}

namespace {
void fillTable(double referenceA, qvxTunerNote* notes)
{
    qvxTunerFillNotes(referenceA, notes);
    notes[96] = qvxTunerNote{};
    std::strcpy(notes[96].name, "-");
}
}  // namespace

template <typename T, int Q>
const auto& utl_multi_tuner<T, Q>::bindingTable()
{
    static constexpr qvxBinding<utl_multi_tuner<T, Q>, utl_multi_tunerPreset> rows[] = {
        {.id = utl_multi_tunerIds::kMute,
         .onOff = [](utl_multi_tunerPreset& r, int32_t) -> int32_t& { return r.mute; },
         .derive = &utl_multi_tuner::muteChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// The reference is a double in the record, and the strings' targets and
// the panel's readings are written but answered false: those stay out of
// the table.
template <typename T, int Q>
bool utl_multi_tuner<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    utl_multi_tunerPreset& s = this->m_state;
    if (qvxSetBound(*this, s, bindingTable(), id, f, i, b))
        return true;
    if (id == utl_multi_tunerIds::kReferenceA) {
        s.referenceA = double(f);
        fillTable(s.referenceA, m_notes);
        return true;
    }
    // Only the record changes: analyse looks the target up again for every spectrum, so nothing
    // has to be derived here.
    if (const int string = stringOf(utl_multi_tunerIds::kTarget, id); string >= 0)
        s.target[string] = i;
    return false;
}

template <typename T, int Q>
bool utl_multi_tuner<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    utl_multi_tunerPreset& s = this->m_state;
    if (qvxGetBound(s, bindingTable(), id, f, i, b))
        return true;
    if (id == utl_multi_tunerIds::kNoise) {
        *b = false;
        return true;
    }
    // The panel's readings: written, answered 0.
    if (id == utl_multi_tunerIds::kReferenceA)
        *f = float(s.referenceA);
    else if (const int string = stringOf(utl_multi_tunerIds::kTarget, id); string >= 0)
        *i = s.target[string];
    else if (const int string = stringOf(utl_multi_tunerIds::kCents, id); string >= 0)
        *f = float(m_cents[string]);
    else if (const int string = stringOf(utl_multi_tunerIds::kClarity, id); string >= 0)
        *f = float(m_ratio[string]);
    return false;
}

template <typename T, int Q>
bool utl_multi_tuner<T, Q>::getParameterText(int32_t id, std::string* text)
{
    const int string = stringOf(utl_multi_tunerIds::kTarget, id);
    if (text && string >= 0)
        *text = m_notes[targetOf(string)].name;
    return false;
}

template <typename T, int Q>
void utl_multi_tuner<T, Q>::OnPrepare()
{
    const T fs = T(this->getSampleRate());
    fillTable(this->m_state.referenceA, m_notes);
    std::fill(std::begin(m_cents), std::end(m_cents), T(0));
    std::fill(std::begin(m_ratio), std::end(m_ratio), T(0));
    m_writePosition = 0;
    m_lowPass.setupLP(fs, T(600), T(0.7f));
    m_highPass.setupHP(fs, T(80), T(0.7f));
    // About 5000 samples a second: the 8192-point spectrum resolves 0.6 Hz.
    const double d = std::floor(double(fs) / 5000.0);
    // At 44100 Hz d is 8, which leaves 5512.5 samples a second. A rate under 5000 gives 0 and
    // falls back to 1, as does NaN; the upper bound keeps the conversion to int32_t in range.
    m_decimation = d >= 1 && d < 1e6 ? int32_t(d) : 1;
    m_decimationLowPass.setupLP(fs, T(2500), T(0.7f));
    for (auto* f : {&m_lowPass, &m_highPass, &m_decimationLowPass})
        f->clearHistory();
    m_countdown = m_decimation;
    // A quarter of kFrame counted in input samples: with D at 8 the hop is 256 decimated samples,
    // about 46 ms at 44100 Hz.
    m_hop = (kFrame / m_decimation) / 4;
    this->setParameterBool(utl_multi_tunerIds::kMute, this->m_state.mute == QVX_SWITCH_ON);
}

template <typename T, int Q>
void utl_multi_tuner<T, Q>::analyse()
{
    // The window works in place, so it gets a copy: m_analysis must stay unwindowed because its
    // later part is used again in the next spectrum.
    std::copy(m_analysis.begin(), m_analysis.begin() + kFrame, m_windowed.begin());
    m_window.apply(m_windowed.data(), 1, 0);
    m_fft.forward(m_windowed.data(), m_spectrum.data());
    const T* X = m_spectrum.data();
    T* M = m_magnitude.data();
    M[0] = X[0];
    // Bin j has its real part at j and its imaginary part at 4096 + j. Bin 0 has a real part only,
    // so the loop starts at 1.
    for (int32_t j = 1; j <= kTopBin; ++j)
        M[j] = std::sqrt(X[j] * X[j] + X[kFrame / 2 + j] * X[kFrame / 2 + j]);

    const T fd = T(this->getSampleRate()) / T(m_decimation);
    const T binsPerHz = T(kFrame) / fd;
    for (int k = 0; k < 6; ++k) {
        T F = T(m_notes[targetOf(k)].frequency);
        // A reference A of NaN or beyond reason makes no band: the string
        // reads like one not tuned.
        if (!(F >= T(0) && F < T(1e6)))
            F = T(0);
        // Only the band edges use whole hertz; the deviation is taken against the full F. For F =
        // 110 at 44100 Hz and D = 8 there are 1.486 bins per Hz, so lo is floor(160.26) = 160 and
        // hi is ceil(166.74) = 167.
        const T Fw = std::trunc(F);
        // The band stays within the bins that hold magnitudes.
        const int32_t lo = std::max(int32_t(std::floor(Fw / T(1.02f) * binsPerHz)), int32_t(1));
        const int32_t hi = std::min(int32_t(std::ceil(Fw * T(1.02f) * binsPerHz)), kTopBin);
        T sum = T(0), moment = T(0);
        for (int32_t b = lo; b <= hi; ++b) {
            sum += M[b];
            moment += T(b) * M[b];
        }
        // The magnitude-weighted mean falls between bins, so it resolves finer than the bin
        // spacing. A silent band has no mean and takes hi; for F = 0, lo is 1 and hi is 0, the
        // loop is skipped and c is 0.
        const T c = lo <= hi && sum > T(0) ? moment / sum : T(std::max(hi, int32_t(0)));
        const T f = c / binsPerHz;
        // A centre of 163.5 compares bin 163 with bins 107 and 247. The clamps keep both indexes
        // among the stored magnitudes.
        const int32_t lower = std::max(int32_t(std::floor(T(0.66f) * c)), int32_t(1));
        const int32_t upper = std::min(int32_t(std::floor(c / T(0.66f))), kTopBin);
        const T d = M[lower] + M[upper];
        m_ratio[k] = d == T(0) ? T(1000) : M[int32_t(c)] / d;
        if (f == F) {
            m_cents[k] = T(0);
        } else {
            // The larger frequency is on top, so the logarithm is not negative and the sign is
            // added afterwards: against F = 110, f = 112 gives about 31.2 cents and f = 108 about
            // -31.8.
            const T cents = T(1200) * std::log(std::max(f, F) / std::min(f, F)) / std::log(T(2));
            m_cents[k] = f < F ? -cents : cents;
        }
    }
    // Consecutive spectra overlap by all but a hop.
    std::copy(m_analysis.begin() + m_hop, m_analysis.begin() + kFrame, m_analysis.begin());
    // The position was at kFrame, so with a hop of 256 it returns to 7936 and 256 new samples
    // complete the next frame.
    m_writePosition -= m_hop;
}

template <typename T, int Q>
void utl_multi_tuner<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void utl_multi_tuner<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Measuring costs a spectrum per hop: only for a panel that shows it.
    if (!this->getPanel())
        return;
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i) {
            const T v = m_highPass.runSecondOrder(m_lowPass.runSecondOrder(x[i], c), c);
            if (c == 0) {
                const T w = m_decimationLowPass.runSecondOrder(v, 0);
                // Of every D filtered samples the last is stored; the decimation low pass still
                // runs on all of them to keep its history continuous.
                if (m_countdown == 1) {
                    m_countdown = m_decimation;
                    m_analysis[size_t(m_writePosition)] = w;
                    if (++m_writePosition >= kFrame)
                        analyse();
                } else {
                    --m_countdown;
                }
            }
            // The sample has been read for the measurement before it is zeroed, so the strings can
            // be tuned while muted.
            if (m_mute)
                x[i] = T(0);
        }
    }
}

void utl_multi_tuner_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("utl_multi_tuner", utl_multi_tuner, 6);
}

template class utl_multi_tuner<float, 0>;
template class utl_multi_tuner<double, 1>;
