// The analysis behind the Bode comparison dialog, apart from its windows:
// the remembered settings, the three correcting filters set up from them,
// and one display update's arithmetic (spectra of two program curves,
// magnitude and phase of one relative to the other, a probe curve resampled
// onto the bins, the difference, its weighted mean, the filters' responses).
#pragma once

#include <cstdint>
#include <vector>

#include "devtools/qvxProbeFile.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/measure/qvxBodeFlogger.h"

// The dialog's control values, kept for the whole process.
struct qvxBodeSettings {
    bool smooth = false;
    int32_t displayMode = 0;         // 0 "Probe 1 + Probe 2", 1 "Probe 1 / Probe 2", 2 filter design
    float frequency[3] = {1000.0f, 1000.0f, 1000.0f};
    float q = 0.7f;                  // filter 2
    float coarseDb[3] = {0.0f, 0.0f, 0.0f};
    float fineDb[3] = {0.0f, 0.0f, 0.0f};
    float coarseGain = 0.0f;         // filter 1
    float fineGain = 0.0f;           // filter 1
    float type[3] = {0.0f, 0.0f, 0.0f};   // item index of each type chooser
    int32_t referenceIndex = 0;
    int32_t probe1Index = 0;
    int32_t probe2Index = 0;

    float dB(int n) const { return coarseDb[n] + fineDb[n]; }
    float totalGain() const { return coarseGain + fineGain; }
    int32_t typeOf(int n) const { return int32_t(type[n]); }
};

// The process-wide remembered values; they start as above.
qvxBodeSettings& qvxBodeRemembered();

// Filter types, as the type choosers list them (5 and 6: filter 2 only).
enum qvxBodeFilterType : int32_t {
    QVX_BODE_NONE = 0,
    QVX_BODE_LOWPASS = 1,
    QVX_BODE_HIGHPASS = 2,
    QVX_BODE_LOWSHELF_M = 3,
    QVX_BODE_HIGHSHELF_M = 4,
    QVX_BODE_EQ = 5,
    QVX_BODE_LOWPASS_2ND = 6,
};

// The three correcting filters.
class qvxBodeFilters {
public:
    qvxBodeFilters();
    // Neutral with cleared history, then set up by type at fs; filter 1
    // also gets the total gain.
    void setUp(const qvxBodeSettings& s, float fs);
    // One sample through filter n (0..2) on channel 0: the second-order
    // section for filter 2's types 5 and 6, else the first-order one.
    double step(int n, double x);
    qvxcGenfilter<double, 1>& filter(int n) { return m_filters[n]; }

private:
    qvxcGenfilter<double, 1> m_filters[3];
    bool m_secondOrder[3] = {false, false, false};
};

// Work arrays, as the dialog holds them.
enum qvxBodeWork : int32_t {
    QVX_BODE_MAGNITUDE = 0,
    QVX_BODE_PHASE,
    QVX_BODE_PROBE2,
    QVX_BODE_DIFFERENCE,
    QVX_BODE_ZERO,
    QVX_BODE_MEAN,
    QVX_BODE_RESPONSE1,
    QVX_BODE_RESPONSE2,
    QVX_BODE_RESPONSE3,
    QVX_BODE_WORK_ARRAYS = 12,
};

struct qvxBodeRequest {
    const double* reference = nullptr;   // N values
    const double* probe1 = nullptr;      // N values
    int32_t n = 0;                       // a power of two
    float fs = 0.0f;
    const qvxProbeCurve* probe2 = nullptr;   // null: no valid selection
    int32_t mode = 0;
    bool smooth = false;
    bool integrate[3] = {false, false, false};
};

// What the graph is given besides the arrays.
struct qvxBodeOutcome {
    float magnitudeLow = 0, magnitudeHigh = 0;   // over 10..30000 Hz
    float phaseLow = 0, phaseHigh = 0;
    float differenceLow = -1, differenceHigh = 1;   // over 30..20000 Hz, at least -1..1
    double mean = 0;                             // weighted mean of the difference
};

// One update's arithmetic; the filters are set up already and stepped here.
// work gets N/2 values in each of the nine arrays used. False, with the
// arrays untouched, when the request cannot be analysed (no curves, N not a
// power of two of at least 2, fs not positive).
bool qvxBodeAnalyse(const qvxBodeRequest& r, qvxBodeFilters& filters, qvxAlignedDoubles* work,
                    qvxBodeOutcome* outcome);

// Bin k's frequency, in single precision.
inline float qvxBodeBinFrequency(int32_t k, float fs, int32_t n) { return float(k) * fs / float(n); }

float qvxBodePhaseOf(float a, float b);
float qvxBodePhaseDifference(float imP, float reP, float imQ, float reQ, float previous);
