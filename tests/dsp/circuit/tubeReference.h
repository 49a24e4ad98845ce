// tubeReference::Stage: a tube stage's three per-sample steps written out
// plainly, in double, for tests that hold qvxcTube3 to its arithmetic at
// large signal.
//
// qvxcTube3 computes its steps rearranged for speed and float resolution:
// table positions counted from a rest entry, values read relative to the rest
// output, the bias-feedback loop solved in closed form, the supply taken as
// its sag. This class does none of that. It forms absolute table positions
// u = (s + bias - clipState - low) * scale, reads the tables by their plain
// lookup rule (floor, interpolate, end slopes), forms M, L and D as they are
// defined, and runs each filter as its own first- or second-order section,
// one after another. Only what a preparation leaves is read from the stage:
// its tables and range, biases, clip inputs, grid divider, steepest lines,
// largest gain, each filter's coefficients, and the clip state it rests at.
// Every history is the reference's own.
//
// Where the stage deliberately departs from the plain steps, the reference
// follows the stage's decision (each is noted where it applies):
//  - the reference output and the idle flag are per channel;
//  - the push-pull phases interpolate through two histories of filter 22;
//  - a prepared stage starts its bias feedback at rest (the clip state that
//    holds itself with silence in), so the reference starts from the same
//    state in absolute terms: each feedback filter holding what silence at
//    full supply leaves in it;
//  - the stage feeds its cathode low pass the output less the rest output;
//    the reference feeds it the output itself, as the steps are written,
//    from the low pass's state at the rest output: the DC block after it
//    passes no constant, so both give the same clip state.
// The character filters run as written even where the stage passes an
// identity filter by: in double the sum gives the identity within rounding,
// and a flag set on a filter that is not the identity would show.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/circuit/qvxcTube3.h"

namespace tubeReference {

// y = b0 x + b1 x1 + a1 y1, one history per channel.
struct FirstOrder {
    double b0 = 1, b1 = 0, a1 = 0;
    double x1[2] = {0, 0}, y1[2] = {0, 0};

    double step(double x, int c)
    {
        const double y = b0 * x + b1 * x1[c] + a1 * y1[c];
        x1[c] = x;
        y1[c] = y;
        return y;
    }
    // The output a constant input settles to, per unit of input.
    double dcGain() const { return (b0 + b1) / (1 - a1); }
};

// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, one history per channel.
struct SecondOrder {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0};

    double step(double x, int c)
    {
        const double y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
        x2[c] = x1[c];
        x1[c] = x;
        y2[c] = y1[c];
        y1[c] = y;
        return y;
    }
};

template <typename T, int Q>
FirstOrder firstOrder(const qvxcGenfilter<T, Q>& f)
{
    FirstOrder s;
    s.b0 = double(f.m_foB0);
    s.b1 = double(f.m_foB1);
    s.a1 = double(f.m_foA1);
    return s;
}

template <typename T, int Q>
SecondOrder secondOrder(const qvxcGenfilter<T, Q>& f)
{
    SecondOrder s;
    s.b0 = double(f.m_proc.b0);
    s.b1 = double(f.m_proc.b1);
    s.b2 = double(f.m_proc.b2);
    s.a1 = double(f.m_proc.a1);
    s.a2 = double(f.m_proc.a2);
    return s;
}

class Stage {
public:
    static constexpr int kEntries = 4096;

    template <typename T, int Q>
    explicit Stage(const qvxcTube3<T, Q>& s)
        : m_low(double(s.m_table.low)),
          m_scale(double(s.m_table.scale)),
          m_slopeLow(double(s.m_table.slopeLow)),
          m_slopeHigh(double(s.m_table.slopeHigh)),
          m_divider(double(s.m_gridDivider)),
          m_invMaxGain(double(s.m_invMaxGain)),
          m_configuration(s.m_configuration),
          m_coupling(firstOrder(s.m_coupling)),
          m_preEmphasis(secondOrder(s.m_preEmphasis)),
          // the push-pull step's second phase runs a copy of filter 1
          m_preEmphasisB(secondOrder(s.m_preEmphasis)),
          m_cathodeShelf(firstOrder(s.m_cathodeShelf)),
          m_deEmphasis(secondOrder(s.m_deEmphasis)),
          m_bypassLow(firstOrder(s.m_bypassLow)),
          m_bypassLow2x(firstOrder(s.m_bypassLow2x)),
          m_miller(firstOrder(s.m_miller)),
          m_bypassDc(firstOrder(s.m_bypassDc)),
          m_bypassDc2x(firstOrder(s.m_bypassDc2x)),
          m_biasShiftLow(firstOrder(s.m_biasShiftLow)),
          m_biasShiftLow2x(firstOrder(s.m_biasShiftLow2x)),
          m_nyquistLow(secondOrder(s.m_nyquistLow)),
          // each phase interpolates through its own history of filter 22
          m_nyquistLowB(secondOrder(s.m_nyquistLow)),
          m_upperLow(secondOrder(s.m_upperLow))
    {
        for (int row = 0; row < 2; ++row) {
            m_table[row].assign(s.m_table.tables[row], s.m_table.tables[row] + kEntries);
            m_clipInput[row] = double(s.m_clipInput[row]);
            m_lineSlope[row] = double(s.m_lineSlope[row]);
            m_lineBase[row] = double(s.m_lineBase[row]);
        }
        for (int c = 0; c < 2; ++c) {
            for (int row = 0; row < 2; ++row)
                m_bias[row][c] = double(s.m_bias[row][c]);
            m_clip[c] = double(s.clipState(c));
            restFeedback(c);
        }
    }

    // processSample: the stage at the sample rate.
    double processSample(double x, double sag, int c)
    {
        const double w = 1 - sag;
        const double g = gridChain(x, c);
        double D;
        const double M = evaluate(g, w, c, D);
        const double P = m_biasShiftLow.step(D, c);
        const double S = m_bypassLow.step(M, c);
        const double Y = m_bypassDc.step(S, c);
        m_clip[c] = Y - P;
        reference(M, c);
        const double Z = m_coupling.step(M - m_idle[c], c);
        return -m_deEmphasis.step(Z, c);
    }

    // processSampleOversampled: the nonlinearity and its feedback twice per
    // sample, through the twice-rate twins 15, 7 and 12.
    double processSampleOversampled(double x, double sag, int c)
    {
        const double w = 1 - sag;
        const double g = gridChain(x, c);
        const double m = (m_previous[c] + g) * 0.5;
        m_previous[c] = g;
        const double s1 = m_nyquistLow.step(m, c);
        const double s2 = m_nyquistLow.step(g, c);
        double d[2];
        const double s[2] = {s1, s2};
        for (int k = 0; k < 2; ++k) {
            double D;
            const double M = evaluate(s[k], w, c, D);
            const double P = m_biasShiftLow2x.step(D, c);
            reference(M, c);
            d[k] = M - m_idle[c];
            const double S = m_bypassLow2x.step(d[k], c);
            const double Y = m_bypassDc2x.step(S, c);
            m_clip[c] = Y - P;
        }
        const double q1 = m_upperLow.step(-d[0], c);
        const double q2 = m_upperLow.step(-d[1], c);
        const double Z = m_coupling.step((q1 + q2) * 0.5, c);
        return m_deEmphasis.step(Z, c);
    }

    // processPushPull: the pair at twice the rate, or the simplified
    // single-ended step when the stage is not push-pull.
    double processPushPull(double xPos, double xNeg, double sag, int c)
    {
        const double w = 1 - sag;
        if (m_configuration == 2) {
            const double p = m_preEmphasis.step(xPos, c);
            const double n = m_preEmphasisB.step(xNeg, c);
            const double mp = (m_previous[2 + c] + p) * 0.5;
            m_previous[2 + c] = p;
            const double p1 = m_nyquistLow.step(mp, c);
            const double p2 = m_nyquistLow.step(p, c);
            const double mn = (m_previous[4 + c] + n) * 0.5;
            m_previous[4 + c] = n;
            const double n1 = m_nyquistLowB.step(mn, c);
            const double n2 = m_nyquistLowB.step(n, c);
            const double o1 = pushPullSub(p1, n1, w, c);
            const double o2 = pushPullSub(p2, n2, w, c);
            const double q1 = m_upperLow.step(o1, c);
            const double q2 = m_upperLow.step(o2, c);
            const double V = (q1 + q2) * 0.5;
            reference(V, c);
            const double Z = m_coupling.step(V - m_idle[c], c);
            return -m_deEmphasis.step(Z, c);
        }
        double a = m_preEmphasis.step(xPos, c);
        a = m_cathodeShelf.step(a, c);
        const double g = m_miller.step(a, c);
        const double M0 = lookup(0, (g + m_bias[0][c] - m_clip[c] - m_low) * m_scale);
        const double M1 = lookup(1, (g + m_bias[1][c] - m_clip[c] - m_low) * m_scale);
        const double M = w * M0 + (1 - w) * M1;
        const double S = m_bypassLow.step(M, c);
        m_clip[c] = m_bypassDc.step(S, c);
        const double Z = m_coupling.step(M, c);
        return -m_deEmphasis.step(Z, c);
    }

    // The lowest and highest table position read so far.
    double lowestPosition() const { return m_lowest; }
    double highestPosition() const { return m_highest; }

private:
    double gridChain(double x, int c)
    {
        double a = m_preEmphasis.step(x, c);
        a = m_cathodeShelf.step(a, c);
        return m_miller.step(a, c);
    }

    // The table's lookup rule at position u.
    double lookup(int row, double u)
    {
        m_lowest = std::min(m_lowest, u);
        m_highest = std::max(m_highest, u);
        const std::vector<double>& t = m_table[row];
        const double i = std::floor(u);
        if (i < 0)
            return u * m_slopeLow + t[0];
        if (i > kEntries - 2)
            return t[kEntries - 1] + (u - (kEntries - 1)) * m_slopeHigh;
        const double f = u - i;
        const size_t k = size_t(i);
        return (1 - f) * t[k] + f * t[k + 1];
    }

    // The nonlinearity at grid signal s with the clip state as it stands:
    // returns M and, in D, its deviation from the steepest line.
    double evaluate(double s, double w, int c, double& D)
    {
        double y[2], L[2];
        for (int row = 0; row < 2; ++row) {
            const double u = (s + m_bias[row][c] - m_clip[c] - m_low) * m_scale;
            const double k = s > m_clipInput[row] ? s - m_clipInput[row] : 0;
            y[row] = lookup(row, u) - k * m_divider;
            L[row] = u * m_lineSlope[row] + m_lineBase[row];
        }
        const double M = y[0] * w + y[1] * (1 - w);
        const double line = L[0] * w + L[1] * (1 - w);
        D = (M - line) * m_invMaxGain;
        return M;
    }

    double pushPullSub(double p, double n, double w, int c)
    {
        double o[2];
        for (int row = 0; row < 2; ++row) {
            const double a = (p + m_bias[row][c] - m_low) * m_scale;
            const double b = (n + m_bias[row][c] - m_low) * m_scale;
            o[row] = lookup(row, a) - lookup(row, b);
        }
        return w * o[0] + (1 - w) * o[1];
    }

    // The first evaluation of a channel is its reference output.
    void reference(double output, int c)
    {
        if (!m_seen[c]) {
            m_seen[c] = true;
            m_idle[c] = output;
        }
    }

    // The feedback of channel c as silence at full supply leaves it around
    // the clip state the stage rests at: the cathode low pass holding the
    // output at rest, the DC block after it holding nothing, the deviation's
    // low pass holding the deviation at rest and minus the clip state (what
    // it must give for the clip state to hold). The twice-rate cathode low
    // pass and its DC block run on the output less the reference, which is
    // nothing at rest.
    void restFeedback(int c)
    {
        double D;
        const double M = evaluate(0, 1, c, D);
        m_bypassLow.x1[c] = M;
        m_bypassLow.y1[c] = m_bypassLow.dcGain() * M;
        m_bypassDc.x1[c] = m_bypassLow.y1[c];
        for (FirstOrder* f : {&m_biasShiftLow, &m_biasShiftLow2x}) {
            f->x1[c] = D;
            f->y1[c] = -m_clip[c];
        }
        m_lowest = m_highest = (m_bias[0][c] - m_clip[c] - m_low) * m_scale;
    }

    std::vector<double> m_table[2];
    double m_low, m_scale, m_slopeLow, m_slopeHigh;
    double m_bias[2][2];
    double m_clipInput[2];
    double m_divider;
    double m_lineSlope[2], m_lineBase[2];
    double m_invMaxGain;
    int m_configuration;

    FirstOrder m_coupling;        // 0
    SecondOrder m_preEmphasis;    // 1
    SecondOrder m_preEmphasisB;   // 2
    FirstOrder m_cathodeShelf;    // 3
    SecondOrder m_deEmphasis;     // 4
    FirstOrder m_bypassLow;       // 6
    FirstOrder m_bypassLow2x;     // 7
    FirstOrder m_miller;          // 9
    FirstOrder m_bypassDc;        // 11
    FirstOrder m_bypassDc2x;      // 12
    FirstOrder m_biasShiftLow;    // 14
    FirstOrder m_biasShiftLow2x;  // 15
    SecondOrder m_nyquistLow;     // 22, the oversampled step and the positive phase
    SecondOrder m_nyquistLowB;    // 22's twin for the negative phase
    SecondOrder m_upperLow;       // 23

    double m_clip[2] = {0, 0};     // the bias feedback's clip state per channel
    bool m_seen[2] = {false, false};
    double m_idle[2] = {0, 0};     // reference output per channel
    double m_previous[6] = {};     // previous grid signals: [c] oversampled, [2 + c] / [4 + c] phases
    double m_lowest = 0, m_highest = 0;
};

}  // namespace tubeReference
