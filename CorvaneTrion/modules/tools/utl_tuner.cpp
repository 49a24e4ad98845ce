/*
 * Measures the pitch of channel 0 in two stages that share one filtered signal. The samples fill a
 * frame whose spectrum gives a rough frequency, and that retunes the band pass whose zero
 * crossings give the fine one. OnPrepare has to run before the first block, because it fills the
 * note table and sets the filters to the sample rate. The parameter methods work on the same
 * fields: a new reference rebuilds the note table, and the readings are handed to the panel.
 */
#include "CorvaneTrion/modules/tools/utl_tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"

// Note d = 12 * i + j lies d semitones above a sixteenth of the reference. At 440 Hz, i = 4 and j
// = 0 give 27.5 * 2^4 = 440, "A 4"; j = 3 gives 523.25, "C 4". The caller supplies room for 96
// entries.
void qvxTunerFillNotes(double referenceA, qvxTunerNote* notes)
{
    static const char* const kFormats[12] = {"A %d",  "A# %d", "B %d", "C %d",  "C# %d", "D %d",
                                             "D# %d", "E %d",  "F %d", "F# %d", "G %d",  "G# %d"};
    const double c = std::pow(2.0, 1.0 / 12.0);
    std::memset(notes, 0, sizeof(qvxTunerNote) * 96);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 12; ++j) {
            const int d = 12 * i + j;
            double power = 1.0;
            for (int k = 0; k < d; ++k)
                power *= c;
            notes[d].frequency = referenceA / 16.0 * power;
            std::snprintf(notes[d].name, sizeof(notes[d].name), kFormats[j], i);
        }
    }
}

// Needs a rising table: the first note at or above s and the one before it are the only
// candidates. Distance is taken in Hz, so 450 stops at A# 4 (466.16, 16.16 away) and returns 48, A
// 4, only 10 away.
int32_t qvxTunerNearestNote(const qvxTunerNote* notes, double s)
{
    for (int32_t k = 0; k < 96; ++k) {
        if (notes[k].frequency >= s) {
            if (k == 0)
                return 0;
            return std::fabs(notes[k - 1].frequency - s) <= std::fabs(notes[k].frequency - s) ? k - 1 : k;
        }
    }
    return -1;
}

template <typename T, int Q>
utl_tuner<T, Q>::utl_tuner(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, utl_tunerPreset>(engine),
      m_analysis(size_t(kFrame + 100), T(0)),
      m_spectrum(size_t(kFrame + 100), T(0))
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void utl_tuner<T, Q>::writeDefaults()
{
    this->m_state.referenceA = 440.0;
    this->m_state.mute = 0;
}

// The surplus is cut from the end, so the front fields keep their places. With a 44-byte state, a
// stored state of 48 bytes is shortened to 44, while one of 52 goes to the base with its length
// unchanged.
template <typename T, int Q>
int32_t utl_tuner<T, Q>::setPreset(const uint8_t* blob, int32_t length, int32_t type)
{
    // A longer record that hasStateSize allows is loaded by its front.
    const int32_t expected = this->getPresetBlobSize(type);
    const int32_t header = expected - this->getStateSize();
    if (blob && expected > 0 && length > expected && this->hasStateSize(length - header))
        length = expected;
    return qvxcModuleFrame<T, Q, utl_tunerPreset>::setPreset(blob, length, type);
}

template <typename T, int Q>
const auto& utl_tuner<T, Q>::bindingTable()
{
    static constexpr qvxBinding<utl_tuner<T, Q>, utl_tunerPreset> rows[] = {
        {.id = utl_tunerIds::kMute,
         .onOff = [](utl_tunerPreset& r, int32_t) -> int32_t& { return r.mute; },
         .derive = &utl_tuner::muteChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// The reference is a double in the record, and the panel's readings are
// written but answered false: those stay out of the table.
template <typename T, int Q>
bool utl_tuner<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    utl_tunerPreset& s = this->m_state;
    switch (id) {
    case utl_tunerIds::kNoise: return true;
    case utl_tunerIds::kReferenceA:
        s.referenceA = double(f);
        qvxTunerFillNotes(s.referenceA, m_notes);
        return true;
    // First half of a name query: getParameterText then answers for this index.
    case utl_tunerIds::kPendingNote: m_pendingName = i; return false;
    default: return qvxSetBound(*this, s, bindingTable(), id, f, i, b);
    }
}

template <typename T, int Q>
bool utl_tuner<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    switch (id) {
    case utl_tunerIds::kNoise: *b = false; return true;
    // The panel's readings: written, answered 0.
    case utl_tunerIds::kCents: *f = float(m_cents); return false;
    case utl_tunerIds::kNoteIndex: *i = m_noteIndex; return false;
    case utl_tunerIds::kReferenceA: *f = float(this->m_state.referenceA); return false;
    case utl_tunerIds::kClarity:
        m_clarity = T(qvxSanitizedFloat(m_clarity));
        *f = float(m_clarity);
        return false;
    default: return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
    }
}

// Answers once per kPendingNote: the index is cleared after the read, so a second query gives an
// empty text. The result is in *text, as the return value is false on every path.
template <typename T, int Q>
bool utl_tuner<T, Q>::getParameterText(int32_t id, std::string* text)
{
    if (id != utl_tunerIds::kNoteName || !text)
        return false;
    *text = m_pendingName >= 0 && m_pendingName < kNotes ? m_notes[m_pendingName].name : "";
    m_pendingName = -1;
    return false;
}

template <typename T, int Q>
void utl_tuner<T, Q>::OnPrepare()
{
    const T fs = T(this->getSampleRate());
    qvxTunerFillNotes(this->m_state.referenceA, m_notes);
    m_writePosition = 0;
    m_coarse = T(10);
    m_sampleCount = 0;
    m_lastCrossing = -1;
    // Starts positive because a crossing needs a negative sample before it; the first sample can't
    // count as one.
    m_previous = T(1);
    m_smoothed = T(80);
    m_bandPass.setupBP(fs, m_coarse, T(5));
    m_lowPass.setupLP(fs, T(600), T(0.7f));
    m_highPass.setupHP(fs, T(35), T(0.7f));
    for (auto* f : {&m_bandPass, &m_lowPass, &m_highPass})
        f->clearHistory();
    this->setParameterBool(utl_tunerIds::kMute, this->m_state.mute == QVX_SWITCH_ON);
}

// Picks the fundamental: the largest 1/j-weighted bin, unless the bin at half
// its frequency holds a sixteenth of it, in which case it was a harmonic and
// the search repeats below three quarters of it.
template <typename T, int Q>
void utl_tuner<T, Q>::analyse()
{
    m_window.apply(m_analysis.data(), 1, 0);
    m_fft.forward(m_analysis.data(), m_spectrum.data());
    const T* X = m_spectrum.data();
    constexpr int32_t half = kFrame / 2;
    // Real parts lie in the lower half and imaginary parts in the upper. Bin 0 has no imaginary
    // part, so it is read alone.
    auto magnitude = [X](int32_t j) {
        if (j == 0)
            return std::fabs(X[0]);
        return std::sqrt(X[j] * X[j] + X[half + j] * X[half + j]);
    };
    // the weighted magnitudes live in the analysis buffer, whose samples are spent
    T* W = m_analysis.data();
    W[0] = X[0];
    for (int32_t j = 1; j < half; ++j)
        W[j] = magnitude(j) / T(j);

    int32_t limit = half, b = 0, first = 0, a = 0;
    // Suppose the peak is bin 80 and W[40] is a fifth of it: 16 * 0.2 is not below 1, so the limit
    // becomes 60 and the next pass can find 40 but not 80. If W[20] is then under a sixteenth of
    // the new peak, 40 stands.
    for (int32_t attempt = 0; attempt < 4; ++attempt) {
        T max = T(0);
        b = 0;
        for (int32_t j = 1; j < limit; ++j) {
            if (W[j] > max) {
                max = W[j];
                b = j;
            }
        }
        if (attempt == 0)
            first = b;
        a = b / 2;
        if (T(16) * W[a] < max)
            break;
        // The fourth pass still found a strong half bin, so the halving is given up and the first
        // pass's peak is used.
        if (attempt == 3) {
            b = first;
            a = b / 2;
            break;
        }
        limit = int32_t(0.75 * double(b));
    }
    const T fs = T(this->getSampleRate());
    // Equals b * fs / 16384: bin 40 at 48000 Hz gives 117.19 Hz, in steps of 2.93 Hz.
    m_coarse = T(b) / T(8192) * fs * T(0.5);
    const T P = magnitude(b), H = magnitude(a);
    m_clarity = H > T(0) && P > T(0) ? std::log(P / H + T(1)) : T(0);
    if (m_coarse > T(35))
        m_bandPass.setFrequency(m_coarse);
    // The weights have overwritten the samples, so the next frame must be filled from the start.
    m_writePosition = 0;
}

template <typename T, int Q>
void utl_tuner<T, Q>::crossing(T y)
{
    const double c = m_sampleCount;
    const T p = m_previous;
    if (y > T(0) && p < T(0)) {
        // Interpolates between the two samples: p = -0.2 and y = 0.6 add 0.25. Only differences of
        // these times are used, so a fixed offset cancels out.
        const double t = c + double(-p) / double(y - p);
        if (m_lastCrossing >= 0) {
            const double period = std::max(t - m_lastCrossing, 1.0);
            const T f = T(double(this->getSampleRate()) / period);
            const T s = T(0.9f) * m_smoothed + T(0.1f) * f;
            // A reading that would push the average out of range is dropped whole: from 80, a
            // stray 10000 Hz gives 1072 and m_smoothed stays at 80.
            if (s >= T(35) && s <= T(800)) {
                m_smoothed = s;
                const int32_t k = qvxTunerNearestNote(m_notes, double(s));
                m_noteIndex = k;
                if (k >= 0) {
                    const T F = T(m_notes[k].frequency);
                    // Larger over smaller keeps the logarithm from going negative; the sign is set
                    // afterwards. 445 against 440 gives about +19.6 cents.
                    const T cents = T(1200) * std::log(std::max(s, F) / std::min(s, F)) / std::log(T(2));
                    m_cents = s < F ? -cents : cents;
                }
            }
        }
        m_lastCrossing = t;
    }
    m_previous = y;
    m_sampleCount = c + 1;
}

template <typename T, int Q>
void utl_tuner<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void utl_tuner<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Measuring costs a spectrum every 16384 samples: only for a panel that shows it.
    if (!this->getPanel())
        return;
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i) {
            const T v = m_highPass.runSecondOrder(m_lowPass.runSecondOrder(x[i], c), c);
            if (c == 0) {
                m_analysis[size_t(m_writePosition)] = v;
                if (++m_writePosition >= kFrame)
                    analyse();
            }
            const T w = m_bandPass.runSecondOrder(v, c);
            if (c == 0)
                crossing(w);
            // Comes after the measuring, so a muted signal is still tuned.
            if (m_mute)
                x[i] = T(0);
        }
    }
}

void utl_tuner_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("utl_tuner", utl_tuner, 6);
}

template class utl_tuner<float, 0>;
template class utl_tuner<double, 1>;
