#pragma once
// qvxcDiode: the soft knee of a clipping diode as a static curve in an
// 8192-entry table over 0..30, identity up to the knee a and logarithmic above:
//
//   f(x) = x                            x <= a
//   f(x) = a + ln(1 + k (x - a)) / k    x >  a   (slope 1 at the knee)
//
// With k = 0 the curve clips hard at a. Owners read the table per sample,
// symmetrically (sign(x) f(|x|)) or one-sided (f(x) for x >= 0, x below).
//
// setParameters: owner's prepare or parameter code under the engine lock; it
// allocates. The per-sample reads never allocate.

#include <cmath>
#include <cstdint>
#include <utility>

#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcAutoLut.h"
#include "dsp/filters/qvxcLutTransferFunction.h"

// A diode's settings (80 bytes, LE); amp_01 keeps one in its state record.
struct qvxcDiodeParams
{
    float knee;            // a: the level up to which the signal passes unchanged
    float steepness;       // k: how hard the curve bends above the knee
    int32_t normalize;     // 2006: scale the table so that its last entry is 10
    int32_t type;          // diode type number, informational
    uint32_t reserved[16]; // not read
};
QVX_RECORD_SIZE(qvxcDiodeParams, 80);

template <typename T, int Q>
class qvxcDiode : public qvxcLutTransferFunction<T, Q>
{
public:
    static constexpr int kSmoothWidth = 10;

    qvxcDiode() = default;
    virtual ~qvxcDiode() = default;

    T transfer(T x) override;

    // Fills the preset of diode type 1..11; any other type keeps knee and steepness.
    // Returns the type.
    static int loadDiodeType(int type, qvxcDiodeParams* params);

    // Rebuilds the table from the record. The sample rate is accepted for the
    // owners' sake; the curve does not depend on it.
    void setParameters(T sampleRate, const qvxcDiodeParams* params, bool smooth);

    // Both shapes clamp absurd inputs first, so the straight line beyond the
    // table never overflows.
    T processSymmetric(T x) const
    {
        const T r = std::fabs(x);
        const T y = m_table.lookup(r < kMaxInput ? r : kMaxInput, 0);
        return x < T(0) ? -y : (x > T(0) ? y : x);
    }

    T processOneSided(T x) const
    {
        return x >= T(0) ? m_table.lookup(x < kMaxInput ? x : kMaxInput, 0) : x;
    }

    // Trades curves (table and parameters) with other; no allocation, so a
    // curve set up off the engine lock goes in under it.
    void swapCurve(qvxcDiode& other) noexcept
    {
        m_table.swapWith(other.m_table);
        std::swap(m_k, other.m_k);
        std::swap(m_invK, other.m_invK);
        std::swap(m_knee, other.m_knee);
    }

    qvxcAutoLut<8192, 1, T, Q> m_table; // the sampled curve; owners read it with lookup(v, 0)
    T m_k = T(0);                       // curvature k
    T m_invK = T(1);                    // 1 / k, or 1 when k is 0
    T m_knee = T(0);                    // knee a

private:
    static constexpr T kMaxInput = T(1e30);
};

extern template class qvxcDiode<float, 0>;
extern template class qvxcDiode<double, 1>;
