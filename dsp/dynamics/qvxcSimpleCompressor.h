#pragma once
// qvxcSimpleCompressor: a one-channel, table-driven peak compressor. A
// first-order low pass of the rectified input gives the level; a table of
// f(x) / x over 0..20 gives the gain for that level, with the static curve
//
//   f(x) = x                              x <= threshold
//   f(x) = Th + ln((x - Th) k + 1) / k    x >  threshold   (slope 1 at Th; k = 0: hard limit)
//
// All logarithms are taken when the table is filled; per sample it is one
// filter step and one lookup.
//
// prepare and update: owner's prepare or parameter code under the engine lock;
// prepare allocates. processSample and gainAt: audio thread, after the first
// prepare; no allocation.

#include <cmath>
#include <cstdint>
#include <utility>

#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcAutoLut.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcLutTransferFunction.h"

// The owner's three parameters, kept in its state record (12 bytes, LE).
struct qvxcSimpleCompressorParams
{
    float thresholdDb; // where compression starts; qvxSilenceDb: everything is compressed
    float steepness;   // k, curvature above the threshold
    float timeMs;      // detector time; its corner is 1000 / time Hz
};
QVX_RECORD_SIZE(qvxcSimpleCompressorParams, 12);

template <typename T, int Q>
class qvxcSimpleCompressor : public qvxcLutTransferFunction<T, Q>
{
public:
    static constexpr T kMaxLevel = T(20); // upper end of the table's input range

    qvxcSimpleCompressor() = default;
    virtual ~qvxcSimpleCompressor() = default;

    T transfer(T x) override;

    void prepare(T sampleRate, const qvxcSimpleCompressorParams* params, bool resetLevel);

    // Retunes the detector only; the owners call it when only the time changes.
    void update(T timeMs);

    T processSample(T x)
    {
        T r = std::fabs(x);
        // Loud inputs drive the detector like the table's top; a NaN sample
        // counts as silence so that it cannot stay in the detector's history.
        if (!(r < kMaxLevel))
            r = r >= kMaxLevel ? kMaxLevel : T(0);
        // A note that begins while the detector lies far below it (from rest,
        // after a release, over hiss or the engine's anti-denormal noise)
        // starts the level where its first samples put it, up to their first
        // peak: rising through the slow detector, its onset met the make-up
        // gain of a level near silence.
        if (m_rising) {
            if (r >= m_level)
                return followRise(x, r);
            m_rising = false;
            m_fallFrom = m_level;
            m_below = 0;
            m_released = false;
        } else if (r > m_level && (m_released || r > kFarAbove * m_level)) {
            m_rising = true;
            return followRise(x, r);
        }
        m_level = m_detector.processFirstOrder(r, 0);
        // While the input stands at or above the level no release is under
        // way; a release is the level's fall since then.
        if (r >= m_level) {
            m_fallFrom = m_level;
            m_below = 0;
            m_released = false;
        } else if (r < kQuiet * m_level) {
            if (m_below < m_releaseSamples)
                ++m_below;
            else if (m_level < kReleased * m_fallFrom)
                m_released = true;   // until the input reaches the level again
        } else {
            m_below = 0;
        }
        return x * m_table.lookup(m_level, 0);
    }

    T gainAt(T level) const { return m_table.lookup(level, 0); }

    T getLevel() const { return m_level; }
    bool isPrepared() const { return m_prepared; }

    // Trades curves (table, steepness, threshold) with other, both prepared;
    // level and detector stay. No allocation: the tables' storage changes
    // hands, so a curve prepared off the engine lock goes in under it.
    void swapCurve(qvxcSimpleCompressor& other)
    {
        m_table.swapWith(other.m_table);
        std::swap(m_steepness, other.m_steepness);
        std::swap(m_inverseSteepness, other.m_inverseSteepness);
        std::swap(m_threshold, other.m_threshold);
    }

    // Audio thread: the detector forgets its level, as after a prepare.
    void rest()
    {
        m_detector.clearHistory();
        m_level = T(0);
        m_rising = true;
        m_fallFrom = T(0);
        m_below = 0;
        m_released = false;
    }

private:
    // A note ended: the input has stayed under a quarter of the level for
    // longer than a held tone's dip there down to 30 Hz (even with the level
    // at the tone's peaks), and the level has fallen below kReleased of where
    // the input last held it.
    static constexpr T kQuiet = T(0.25);
    static constexpr T kReleased = T(0.9);
    static constexpr double kReleaseSeconds = 0.003;
    // An input this far above the level is a new note even where no release
    // was seen (a level settled on hiss): a steady tone's peaks lie within
    // about three times its mean.
    static constexpr T kFarAbove = T(4);

    T followRise(T x, T r)
    {
        m_level = r;
        m_detector.m_proc.x1[0] = m_detector.m_proc.y1[0] = r;   // as settled on r
        return x * m_table.lookup(m_level, 0);
    }

    T m_level = T(0);                       // detector output of the last sample
    bool m_rising = true;                   // following a note's rise, until its first peak
    T m_fallFrom = T(0);                    // the level when the input last stood at or above it
    int32_t m_below = 0;                    // samples the input has stayed under kQuiet of the level, up to m_releaseSamples
    int32_t m_releaseSamples = 1;           // kReleaseSeconds at the prepared rate
    bool m_released = false;                // a note ended; the next input above the level starts one
    T m_steepness = T(0);                   // k
    T m_inverseSteepness = T(1);            // 1 / k, or 1 when k is 0
    T m_threshold = T(0);                   // linear amplitude where compression starts
    T m_sampleRate = T(44100);              // Hz, of the last prepare
    bool m_prepared = false;                // false until the first prepare has completed
    qvxcAutoLut<2048, 1, T, Q> m_table;     // gain f(x) / x over levels 0..20
    qvxcGenfilter<T, Q> m_detector;         // level smoother, first-order low pass
};

extern template class qvxcSimpleCompressor<float, 0>;
extern template class qvxcSimpleCompressor<double, 1>;
