#pragma once
// qvxcTube3<T, Q>: one tube stage (a triode gain stage, a single-ended power
// pentode, or a push-pull pair of pentodes).
//
// The stage never evaluates tube equations per sample. prepare() samples the
// plate current of a Koren-style model over the grid voltage into two tables,
// one for the full supply (table 0) and one for the sagged supply (table 1),
// shapes them (gain, bias, soft clipping, push-pull centring) and sets up the
// member filters. Every stage of the process whose tables follow from the
// same inputs reads one read-only copy of them (qvxcTubeTables), so a rack's
// stages keep their tables in the caches. The per-sample steps then run
//
//   x -> pre-emphasis (1) -> cathode shelf (3) -> Miller pole (9) = grid g
//   g + bias - clipState -> table 0 / table 1, table 0 moved towards table 1
//     by the supply's sag, less the grid-current term above m_clipInput
//   -> minus the reference output -> coupling (0) -> de-emphasis (4) -> inverted
//
// with a bias feedback (cathode low pass 6, DC block 11, and the deviation
// from the table's steepest line through 14) that shifts the operating point.
// The oversampled step evaluates the nonlinearity twice per sample (filters
// 22 and 23 around it, twice-rate twins 7, 12, 15 in the feedback).
//
// The tables hold plate volts in the hundreds at positions in the thousands,
// where a float steps by about 1e-5 V and 1e-4 of an entry: computed as they
// stand, a slowly decaying grid signal or supply weight moves the output in
// such steps, and a high-gain chain amplifies them into hiss after the input
// has stopped. The steps therefore count positions from the table entry at
// rest and read values relative to the output at rest (m_restOutput, which
// the table the steps read has taken off its entries already), both
// of whose differences floats hold exactly, and the bias feedback runs on the
// same relative values (its DC block passes no constant, its deviation low
// pass counts from its rest). The push-pull step counts its positions from
// the pair's rest entry (the grid at its bias) in the same way; its centred
// tables, and a bypass's straight line, read 0 there, so both phases' values
// are relative to the rest as they stand. The supply comes in as its sag,
// 1 - level, which is small where a level near 1 would step coarsely. The
// sound is the same with far smaller rounding steps.
//
// The steps store what they compute, unflushed: audio threads run with
// flush-to-zero and denormals-are-zero. What must never stay in a state is
// NaN or infinity. Every state feeds the output, so the rule is kept on each
// step's output, one test on a value already in a register: a non-finite
// output (NaN or infinity at the input, a record driven beyond its range)
// returns that channel to rest and the step answers 0, so nothing non-finite
// leaves the stage and the next step plays cleanly again.
//
// All fields are public, as with qvxcGenfilter: owners and the tweak page read
// the prepared values, and owners reach a linked stage through m_nextStage.
// Nothing may be processed before the first prepare().

#include <bit>
#include <cstdint>
#include <immintrin.h>
#include <memory>
#include <type_traits>

#include "base/core/qvxSampleUtil.h"
#include "dsp/circuit/Xi_qvxcTube.h"
#include "dsp/circuit/qvxcTubeLanes.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/circuit/qvxcTubeTables.h"
#include "dsp/filters/qvxFlogger.h"
#include "dsp/filters/qvxNonFinite.h"
#include "dsp/filters/qvxcAutoLut.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcLutTransferFunction.h"

// Seeds the draw of the random top-cut corner that every preparation makes
// (the preparation draws of base/core/qvxPreparationDraws.h, shared by all
// stages of both sample types); tests seed it for repeatable runs.
void qvxSeedTubeTopCut(uint32_t seed);

// A supply's sag, 1 - its level, as the steps take it: the sagged table's
// weight. Near full charge a level steps by its type's resolution at 1, and
// weighing the tables by it turns each step into noise; the sag itself is
// small there and keeps the type's full resolution.
template <typename T>
struct qvxcSag
{
    T amount;
};

template <typename T, int Q>
class qvxcTube3 : public qvxcLutTransferFunction<T, Q>, public Xi_qvxcTube<T, Q>
{
public:
    using Filter = qvxcGenfilter<T, Q>;
    using Tables = qvxcTubeTables<T, Q>;
    static constexpr int tableSize = Tables::tableSize;

    qvxcTube3();
    ~qvxcTube3() override = default;
    qvxcTube3(const qvxcTube3&) = delete;
    qvxcTube3& operator=(const qvxcTube3&) = delete;

    // Xi_qvxcTube
    void prepare(T sampleRate, qvxcTubeParams* params) override;
    T getMillerFrequency() override { return m_millerHz; }
    T getBypassCutFrequency() override;
    T getBypassGainDb() override;

    // Plate current (A) at grid voltage x under m_plateVolt, computed in
    // double (plateCurrent) and rounded to T.
    T transfer(T x) override;

    using qvxcTubeTypes::isTriode;
    bool isTriode() const { return qvxcTubeTypes::isTriode(m_params.tubeType); }

    void operatingPoint();        // supply, clip current and idle current of the table m_row
    void updateEffectiveSupply(); // m_plateVolt for the table m_row
    T getMillerCutoff(T gain) const;
    T getMaxSlope() const;        // steepest rise of table m_row per input unit
    void setCharacter(T sampleRate, int character);

    // Links this stage to the one that follows it in the owner's circuit: both
    // get the same grid shelf, and filter 24 moves to frequency. next must
    // outlive the link.
    void linkNextStage(qvxcTube3* next, T frequency);

    // Audio thread. sag weighs the sagged table against the full-supply one
    // (0 = full supply); channel is 0 or 1.
    T processSample(T x, qvxcSag<T> sag, int channel);
    // processSample with the top cut (filter 13) run on the grid signal
    // ahead of the table, as a measurement of the whole grid chain wants it.
    T processSampleFiltered(T x, qvxcSag<T> sag, int channel);
    // With endLanes, a grid signal beyond the tables' range reads both
    // tables on their end slopes side by side where it leaves them at the
    // same end (readTables), for an owner whose stage is driven there.
    template <bool endLanes = false>
    T processSampleOversampled(T x, qvxcSag<T> sag, int channel);
    // processSample in double, rounded its own way and in fewer steps: the
    // fraction between entries taken from the position counted from the
    // table's first entry, the deviation's scale folded into its low pass.
    // It differs from processSample by a few units of the last place in a
    // step, so an owner whose renders are fixed keeps processSample.
    // The double-only members are templates on U = T, so that the float
    // stage's whole-class instantiation leaves them out on every compiler
    // (clang 14 instantiates a constrained member that is not a template).
    template <typename U = T>
    T processSampleDouble(T x, qvxcSag<T> sag, int channel)
        requires std::is_same_v<U, double>;
    // processPushPull in double with the pair's two phases side by side in
    // one register through their interpolation low passes (m_nyquistLow,
    // m_nyquistLowB), whose histories the lanes keep in m_phaseHistory: an
    // owner takes one of the two push-pull steps for good. A stage that is
    // not a pair takes processPushPull.
    template <typename U = T>
    T processPushPullDouble(T xPos, T xNeg, qvxcSag<T> sag, int channel)
        requires std::is_same_v<U, double>;
    T processPushPull(T xPos, T xNeg, qvxcSag<T> sag, int channel);
    // The same with w = 1 - sag, the full-supply table's weight, for owners
    // whose supply is a fixed weight.
    T processSample(T x, T w, int channel) { return processSample(x, qvxcSag<T>{T(1) - w}, channel); }
    T processSampleFiltered(T x, T w, int channel)
    {
        return processSampleFiltered(x, qvxcSag<T>{T(1) - w}, channel);
    }
    T processSampleOversampled(T x, T w, int channel)
    {
        return processSampleOversampled(x, qvxcSag<T>{T(1) - w}, channel);
    }
    T processPushPull(T xPos, T xNeg, T w, int channel)
    {
        return processPushPull(xPos, xNeg, qvxcSag<T>{T(1) - w}, channel);
    }

    // Returns channel c to the rest the preparation left it in (empty filters,
    // the bias feedback at its idle values, a reference taken afresh).
    void resetChannel(int c);

    // The steps' factors that follow from the prepared filters and the rest
    // (the bias feedback's closed-form factors, the rest shift less the
    // placement's, the steepest lines relative to the rest, the
    // step table's entries less the rest output, the pair's interpolation
    // low passes in lanes). The preparation and every rest derive them;
    // owners or tests that change those filters, the rest output or the
    // rest shift afterwards call it again.
    void deriveStepFactors();

    // The bias feedback's state of channel c, subtracted from the operating
    // point. The steps keep only what they read, m_clipOffset, the state
    // less the rest placement's.
    T clipState(int c) const { return m_clipOffset[c] + m_restPlacedShift; }
    void setClipState(int c, T value) { m_clipOffset[c] = value - m_restPlacedShift; }

    // 1 when the record asks for normalised gain, else the stage's gain.
    T getGainFactor() const;

    // --- fields, in the order of the stage's layout ---
    // table 0: full supply, table 1: sagged supply; once prepared a view of
    // m_tables, which other stages may share: never written
    typename Tables::Lut m_table;
    qvxcTubeParams m_params;  // copy of the record of the last prepare
    int32_t m_row;            // table being prepared (0, 1); 2 once prepared
    T m_bias[2][2];           // operating point per table and channel, added to the grid
    Filter m_coupling;        // 0: output coupling high pass (low pass 15 kHz single ended), output gain
    Filter m_preEmphasis;     // 1: character filter before the nonlinearity
    Filter m_preEmphasisB;    // 2: copy of 1 for the push-pull negative phase
    Filter m_cathodeShelf;    // 3: cathode low shelf of a bypassed triode, else neutral
    Filter m_deEmphasis;      // 4: character filter after the nonlinearity
    Filter m_deEmphasisB;     // 5: copy of 4
    Filter m_bypassLow;       // 6: cathode bypass low pass in the bias feedback
    Filter m_bypassLow2x;     // 7: as 6 at twice the rate
    Filter m_millerInput;     // 8: Miller low pass, designed for the tweak page's read-out, never run
    Filter m_miller;          // 9: Miller input pole of the grid chain
    Filter m_miller2x;        // 10: as 9 at twice the rate
    Filter m_bypassDc;        // 11: 1 Hz DC block of the bias feedback, gain 1 / largest gain
    Filter m_bypassDc2x;      // 12: as 11 at twice the rate
    Filter m_topCut;          // 13: random 15.5 to 17.5 kHz low pass, run by processSampleFiltered
    Filter m_biasShiftLow;    // 14: dynamic bias from the deviation off the steepest line
    Filter m_biasShiftLow2x;  // 15: as 14 at twice the rate
    // 16 to 21 are designed at prepare, as the stage's layout has them, but no
    // step runs them.
    Filter m_auxHighPass;     // 16: auxiliary high pass, never run
    Filter m_biasSlowLow;     // 17: slow bias low pass, never run
    Filter m_biasShiftHigh;   // 18: bias shift high pass, never run
    T m_dynamicBiasAmount;    // the record's dynamicBiasAmount
    Filter m_tenHzLow;        // 19: 10 Hz low pass, never run
    Filter m_shelfA;          // 20: neutral 500 Hz shelf, never run
    Filter m_shelfB;          // 21: as 20, never run
    T m_shiftState[2];        // per channel, reset by prepare
    T m_topCutState[6];       // previous grid signals: [c] oversampled, [2+c] / [4+c] push-pull phases
    Filter m_nyquistLow;      // 22: interpolation low pass at fs / 2 (positive phase in push-pull)
    Filter m_upperLow;        // 23: decimation low pass at 0.375 fs
    bool m_idleOutputSeen[2]; // per channel, false until a step has taken its reference output
    bool m_plainStep[2];      // per channel: reference taken, character filters passed by (charactersPassedBy)
    T m_idleOutput[2];        // per channel, reference output subtracted before the coupling filter
    int32_t m_configuration;  // 0 plate follower, 2 push-pull, 3 single ended
    bool m_singleEnded;
    bool m_pushPull;
    T m_inputLow, m_inputHigh; // grid range of both tables
    bool m_disabled;          // bypassed: straight-line tables, neutral filters
    T m_mu, m_invMu;
    T m_biasShift[2];
    T m_biasShiftDecay;       // per sample at the prepared rate
    T m_biasShiftStep;        // biasShiftScale / mu
    qvxFlogger m_flogger[3];  // no behaviour
    T m_sampleRate;
    T m_clipInput[2];         // grid signal at which each table reaches m_clipCurrent
    T m_gridDivider;          // weight of the grid-current term above m_clipInput
    qvxcTube3* m_nextStage;   // following stage set by linkNextStage; not owned, null until linked
    T m_outputScale;          // 1 for triodes, 5 mu Rp for pentodes
    T m_attenuation;          // linear attenuationDb
    bool m_triode, m_pentode;
    T m_plateVolt;            // effective plate voltage used by transfer
    T m_plateCurrent;         // idle plate current of the table being prepared, A
    T m_idleCurrent, m_idleGrid; // idle current and bias of table 0
    T m_supplyVolt;           // supply of the table being prepared
    T m_clipCurrent;          // plate current (volts for triodes) at which the tables are limited
    Filter m_kiloLow;         // 24: 1 kHz low pass, moved by linkNextStage, never run
    T m_feedbackState[2];
    T m_feedbackGain;         // plate-to-grid feedback factor
    T m_lineSlope[2], m_lineBase[2]; // line through the steepest part of each table, per index step
    T m_maxGain, m_invMaxGain;
    T m_maxSlope, m_invMaxSlope;
    T m_bypassDb, m_bypassHz, m_millerHz; // tweak-page read-outs
    Filter m_spareFilter;     // 25: never set up
    Filter m_nyquistLowB;     // interpolation low pass of the push-pull negative phase: each phase
                              // keeps its own history so neither interpolates from the other's signal
    T m_restShift;            // bias feedback shift that holds itself with silence in (startAtRest)
    T m_restOutput;           // output at rest of either channel (0 for a push-pull stage): the steps
                              // read the tables relative to it
    T m_tableShift;           // what m_stepTable's entries are stored less: m_restOutput, once derived
    int32_t m_restIndex[2];   // per table, entry at rest: the steps count positions from it
    T m_restFraction[2];      // per table, position at rest less m_restIndex
    T m_restEdgeLow[2];       // per table, position 0 less m_restIndex
    T m_restEdgeHigh[2];      // per table, last entry less m_restIndex
    T m_restLine[2];          // per table, the steepest line at m_restIndex
    T m_restPlacedShift;      // clip state at which the rest positions were placed
    T m_restGap;              // M - L at rest: the deviation at rest times the largest gain
    T m_clipOffset[2];        // per channel, the bias feedback's state less m_restPlacedShift (clipState)
    T m_idleRelative[2];      // per channel, m_idleOutput less m_restOutput, as the steps subtract it
    struct FeedbackFactors
    {
        T cathode; // M's factor through the cathode low pass and the DC block
        T shift;   // the deviation low pass's factor on M - L, over the largest gain
        T output;  // cathode - shift: M's factor in the next clip state
        T shiftCarry; // the deviation low pass's factor on M - L in its carry, over the largest gain
        // The DC block or the cathode low pass passes nothing (an unbypassed
        // cathode mutes the one, a pentode the other): from rest, both stay
        // at 0 and only the deviation moves the clip state.
        bool cathodeQuiet;
    };
    FeedbackFactors m_feedbackFactors[2]; // at the stage's rate, at twice the rate
    T m_restShiftOffset;      // m_restShift less m_restPlacedShift
    T m_stepLine[2];          // per table, m_restLine less the line's value at rest (either channel's)
    bool m_trialRun;          // preparation's stability trial: a non-finite output is left to it
    // Both tables as the steps read them, table 1 after table 0: each entry
    // less m_tableShift beside its rise to the next, so one load brings both
    // into a register. The interpolation takes the rise as it stands instead
    // of reading the next entry and subtracting, the same difference the
    // steps made, and the entry less the rest output as the steps took it
    // off (in the entry's type, before the rise's share is added). Built
    // with the tables; the last entry's rise reaches the guard entry.
    // Shared like the tables, per tables and shift.
    static constexpr int stepRowSize = Tables::stepRowSize;
    std::shared_ptr<const T[]> m_stepTable;
    // What m_table views, held while the stage reads it.
    typename Tables::Shared m_tables;
    // What the steps read per table, in the lanes their vector reads take:
    // lane 0 table 0, lane 1 table 1, and for float the same again in lanes 2
    // and 3. mix holds -m_gridDivider twice, then both tables' line slopes.
    // Derived with the step factors.
    struct alignas(16) StepLanes
    {
        T scale[4];
        T restFraction[4];
        T edgeLow[4];
        T clipInput[4];
        T mix[4];
    };
    StepLanes m_lanes;
    // The pair's interpolation low passes as processPushPullDouble runs them,
    // lane 0 the positive phase's (m_nyquistLow), lane 1 the negative one's
    // (m_nyquistLowB): their factors, derived with the step factors, and per
    // channel their history in the carried form, beside the phases' last
    // grid signals (the double step's m_topCutState).
    struct alignas(16) PhaseLanes
    {
        T b0[2], b1[2], b2[2], a1[2], a2[2];
    };
    struct alignas(16) PhaseHistory
    {
        T carry[2], x1[2], y1[2], last[2];
    };
    PhaseLanes m_phaseLanes{};
    PhaseHistory m_phaseHistory[2]{};

private:
    // steps several stages side by side and returns a stage to rest by its rule
    template <typename, int, int, bool, int, int>
    friend class qvxcTubeGroup;

    struct Gains
    {
        T A, Ab, Au, c; // stage gain as set up, bypassed, unbypassed; unbypassed cathode term
    };

    T rec(const float& field) const { return T(qvxSanitizedFloat(field)); }
    double plateCurrent(double x) const;
    Gains stageGains() const;
    void prepareTable(const Gains& gains, T softness);
    typename Tables::Key tableKey() const;
    void buildTable(const Gains& gains, T softness);
    void adoptTables(typename Tables::Shared tables);
    void prepareFilters(const Gains& gains, T biasShiftTime);
    void makeStraightLine(int row);
    void findSteepestLine(int row);
    bool usable() const;
    bool usableRange() const;
    bool runsStable();
    void startAtRest();
    void placeRest(T shift);
    void restChannel(int c);
    void shiftStepTable(T shift);
    [[gnu::cold, gnu::noinline]] T restAfterNonFinite(int c);

    // The NaN rule on a step's output y of channel c.
    [[gnu::always_inline]] T guarded(T y, int c)
    {
        if (__builtin_expect(!qvxIsFinite(y), 0))
            return restAfterNonFinite(c);
        return y;
    }

    // The lookup rule of the table, repeated in place for the steps, at
    // position rest + v of table row and less m_tableShift: the shift came
    // off each entry before anything is rounded at the entries' size, and
    // the fraction comes from v, not from the rounded position. Every
    // comparison comes before the conversion, so a NaN or huge position
    // never becomes an index.
    [[gnu::always_inline]] T readTableAt(int row, T v) const
    {
        const T* t = m_stepTable.get() + row * stepRowSize;
        // minus the rest entry, as T: v less it is the position, and an
        // entry's index plus it is exact
        const T edgeLow = m_restEdgeLow[row];
        const T a = v - edgeLow;
        // From the first entry to below the last the tests below take the
        // interpolation; so does this one test, in the bits of the position.
        // Whatever it leaves (NaN, -0, the rounded sum at the last entry)
        // goes on to them.
        if (__builtin_expect(belowLastEntry(a), 1)) {
            const int64_t i = int64_t(a);
            const T f = v - (T(i) + edgeLow);
            return t[2 * i] + f * t[2 * i + 1];
        }
        if (!(v >= edgeLow))
            return (v - edgeLow) * m_table.slopeLow + t[0];
        if (v >= m_restEdgeHigh[row])
            return t[2 * (tableSize - 1)] + (v - m_restEdgeHigh[row]) * m_table.slopeHigh;
        // the rounded sum may land one entry off either way: the segment next
        // to the right one continues it, so the fraction just leaves 0..1; at
        // the top, the guard entry past the last continues the end slope. A
        // pointer-wide index needs no widening before the address.
        const int64_t i = int64_t(a);
        const T f = v - (T(i) + edgeLow);
        return t[2 * i] + f * t[2 * i + 1];
    }

    using Lanes = qvxcTubeLanes<T>;
    using V = typename Lanes::V;

    // readTableAt for both tables at once, at positions p (lane 0 table 0,
    // lane 1 table 1): the interpolation of every lane side by
    // side, or, where a lane leaves it, each lane's readTableAt. A float
    // register's lanes 2 and 3 read the same tables again: at the same
    // positions, or with lanes = 4 at positions of their own. With endLanes,
    // lanes that all leave the range at the same end read that end's slope
    // side by side.
    template <int lanes = 2, bool endLanes = false>
    [[gnu::always_inline]] V readTables(V p) const
    {
        const V edge = Lanes::load(m_lanes.edgeLow);
        const V a = p - edge;
        // two lanes of a float register repeat in the upper two: all four agree
        constexpr int all = (1 << Lanes::width) - 1;
        const int inside = Lanes::below(a, T(tableSize - 1));
        if (__builtin_expect(inside == all, 1)) {
            const __m128i i = Lanes::truncate(a);
            const V f = p - (Lanes::toReal(i) + edge);
            const T* t0 = m_stepTable.get();
            const T* t1 = t0 + stepRowSize;
            const V e0 = Lanes::loadTwo(t0 + 2 * size_t(Lanes::template index<0>(i)));
            const V e1 = Lanes::loadTwo(t1 + 2 * size_t(Lanes::template index<1>(i)));
            V entry, rise;
            if constexpr (std::is_same_v<T, float>) {
                const __m128 pair01 = _mm_unpacklo_ps(e0, e1); // entries 0 1, rises 0 1
                if constexpr (lanes == 4) {
                    const __m128 e2 = Lanes::loadTwo(t0 + 2 * size_t(Lanes::template index<2>(i)));
                    const __m128 e3 = Lanes::loadTwo(t1 + 2 * size_t(Lanes::template index<3>(i)));
                    const __m128 pair23 = _mm_unpacklo_ps(e2, e3);
                    entry = _mm_movelh_ps(pair01, pair23);
                    rise = _mm_movehl_ps(pair23, pair01);
                } else {
                    entry = pair01;
                    rise = _mm_movehl_ps(pair01, pair01);
                }
            } else {
                static_assert(lanes == 2, "a double register holds two lanes");
                entry = _mm_unpacklo_pd(e0, e1);
                rise = _mm_unpackhi_pd(e0, e1);
            }
            return entry + f * rise;
        }
        // A signal that drives a stage beyond its tables' range takes every
        // table beyond the same end: there the lanes follow the lookup's end
        // slopes side by side, as each lane's readTableAt would.
        if constexpr (endLanes) {
            if (Lanes::atLeast(p, edge) == 0)
                return a * Lanes::set1(m_table.slopeLow) + entriesAt(0);
            // the last entry's position, m_restEdgeHigh, as an exact sum of whole numbers
            const V high = edge + T(tableSize - 1);
            if (inside == 0 && Lanes::atLeast(p, high) == all)
                return entriesAt(tableSize - 1) + (p - high) * Lanes::set1(m_table.slopeHigh);
        }
        V y = p;
        y[0] = readTableAt(0, p[0]);
        y[1] = readTableAt(1, p[1]);
        if constexpr (lanes == 4) {
            y[2] = readTableAt(0, p[2]);
            y[3] = readTableAt(1, p[3]);
        }
        return y;
    }

    // Both tables' entries at index i, lane 0 table 0 and lane 1 table 1,
    // for float the same again in lanes 2 and 3.
    [[gnu::always_inline]] V entriesAt(int i) const
    {
        const T* t0 = m_stepTable.get() + 2 * i;
        const V e0 = Lanes::loadTwo(t0);
        const V e1 = Lanes::loadTwo(t0 + stepRowSize);
        if constexpr (std::is_same_v<T, float>) {
            const __m128 entries = _mm_unpacklo_ps(e0, e1);
            return _mm_movelh_ps(entries, entries);
        } else {
            return _mm_unpacklo_pd(e0, e1);
        }
    }

    // The double steps' interpolation of both tables at a, positions
    // counted from the tables' first entries, from which the fraction is
    // taken; the lanes' entry pairs are addressed by the doubled index as it
    // stands. Every lane must lie inside (insideTables).
    template <typename U = T>
    [[gnu::always_inline]] V interpolateFromEdge(V a) const
        requires std::is_same_v<U, double>
    {
        const __m128i i = Lanes::truncate(a);
        const V f = a - Lanes::toReal(i);
        const __m128i entry2 = _mm_add_epi32(i, i);
        const T* t0 = m_stepTable.get();
        const V e0 = Lanes::loadTwo(t0 + Lanes::template index<0>(entry2));
        const V e1 = Lanes::loadTwo(t0 + stepRowSize + Lanes::template index<1>(entry2));
        return _mm_unpacklo_pd(e0, e1) + f * _mm_unpackhi_pd(e0, e1);
    }

    // Whether every lane of a, counted from the first entries, lies from the
    // first entry to below the last, as readTables tests it.
    [[gnu::always_inline]] static bool insideTables(V a)
    {
        return Lanes::below(a, T(tableSize - 1)) == (1 << Lanes::width) - 1;
    }

    // insideTables for a and b at once: each lane's sign bit and bound
    // test, both registers' together, in one mask.
    template <typename U = T>
    [[gnu::always_inline]] static bool insideTables(__m128d a, __m128d b)
        requires std::is_same_v<U, double>
    {
        const __m128d bound = _mm_set1_pd(T(tableSize - 1));
        const __m128d inA = _mm_andnot_pd(a, _mm_cmplt_pd(a, bound));
        const __m128d inB = _mm_andnot_pd(b, _mm_cmplt_pd(b, bound));
        return _mm_movemask_pd(_mm_and_pd(inA, inB)) == 3;
    }

    // readTables for the double step at p, a = p less the first entries'
    // positions: a lane that leaves the interpolation sends both to readTables.
    template <typename U = T>
    [[gnu::always_inline]] V readTablesFromEdge(V p, V a) const
        requires std::is_same_v<U, double>
    {
        if (__builtin_expect(insideTables(a), 1))
            return interpolateFromEdge(a);
        return readTables(p);
    }

    // evaluateLine for the double step (readTablesFromEdge).
    template <typename U = T>
    [[gnu::always_inline]] T evaluateLineDouble(T s, qvxcSag<T> sag, int c, T& L) const
        requires std::is_same_v<U, double>
    {
        const V p = tablePositions(s, c);
        const V y = readTablesFromEdge(p, p - Lanes::load(m_lanes.edgeLow));
        const V k = Lanes::maxZero(Lanes::set1(s) - Lanes::load(m_lanes.clipInput));
        const V v = Lanes::set1(sag.amount);
        const __m128d M = k * Lanes::load(m_lanes.mix) + y;
        const __m128d Lt = p * Lanes::load(m_lanes.mix + 2) + Lanes::loadTwo(m_stepLine);
        const __m128d A = _mm_unpacklo_pd(M, Lt); // table 0: M, L
        const __m128d R = A + v * (_mm_unpackhi_pd(M, Lt) - A);
        L = R[1];
        return R[0];
    }

    // Both tables' positions of grid signal s on channel c, counted from
    // the rest entries: (s + bias - low - clip) * scale.
    [[gnu::always_inline]] V tablePositions(T s, int c) const
    {
        return Lanes::set1(s - m_clipOffset[c]) * Lanes::load(m_lanes.scale) + Lanes::load(m_lanes.restFraction);
    }

    // 0 <= a < the last entry's index. A T that is not negative orders as
    // its bits, read as an unsigned number, and every negative one, -0 and
    // NaN included, reads above the bound. For double the last index's low
    // word is 0, so the high words decide.
    [[gnu::always_inline]] static bool belowLastEntry(T a)
    {
        if constexpr (std::is_same_v<T, float>)
            return std::bit_cast<uint32_t>(a) < std::bit_cast<uint32_t>(float(tableSize - 1));
        else
            return uint32_t(std::bit_cast<uint64_t>(a) >> 32) <
                   uint32_t(std::bit_cast<uint64_t>(double(tableSize - 1)) >> 32);
    }

    // The nonlinearity at grid signal s: returns the output M less
    // m_tableShift and, in
    // L, the steepest line's value at the same table positions, counted from
    // lines: each table's line at its rest entry less what L is counted from
    // (m_restLine for the line itself, m_stepLine for the line relative to
    // the rest, as the bias feedback takes it).
    //
    // Per table: the value y less the grid-current term k x divider (k the
    // excess of s over the table's clip input, never below 0) and the line
    // at the same position; then each table's share as the first's value
    // moved by the sag towards the second's: 1 - sag, rounded at 1, would
    // weigh the first in steps of the type's resolution there.
    template <bool endLanes = false>
    [[gnu::always_inline]] T evaluateLine(T s, qvxcSag<T> sag, int c, T& L, const T (&lines)[2]) const
    {
        const V p = tablePositions(s, c);
        const V y = readTables<2, endLanes>(p);
        const V k = Lanes::maxZero(Lanes::set1(s) - Lanes::load(m_lanes.clipInput));
        const V v = Lanes::set1(sag.amount);
        if constexpr (std::is_same_v<T, float>) {
            // lanes: M0 M1 L0 L1, each next to its other table's twin
            const __m128 A = _mm_movelh_ps(k, p) * Lanes::load(m_lanes.mix) + _mm_movelh_ps(y, Lanes::loadTwo(lines));
            const __m128 B = _mm_shuffle_ps(A, A, _MM_SHUFFLE(2, 3, 0, 1));
            const __m128 R = A + v * (B - A);
            L = R[2];
            return R[0];
        } else {
            const __m128d M = k * Lanes::load(m_lanes.mix) + y;
            const __m128d Lt = p * Lanes::load(m_lanes.mix + 2) + Lanes::loadTwo(lines);
            const __m128d A = _mm_unpacklo_pd(M, Lt); // table 0: M, L
            const __m128d R = A + v * (_mm_unpackhi_pd(M, Lt) - A);
            L = R[1];
            return R[0];
        }
    }

    // As evaluateLine, with D the deviation from the steepest line scaled by
    // the largest gain.
    [[gnu::always_inline]] T evaluate(T s, qvxcSag<T> sag, int c, T& D) const
    {
        T L;
        const T M = evaluateLine(s, sag, c, L, m_restLine);
        D = (M - L) * m_invMaxGain;
        return M;
    }

    // The bias feedback of one step: the cathode low pass of M less offset,
    // its DC block, and the low pass of the deviation D = (M - L) / largest
    // gain; the first two less the third make the next clip state. With the
    // previous sample's histories fixed, that state is M times one factor
    // plus terms known before M, so the loop from one table read to the next
    // passes one product and one sum instead of three filters in a row; the
    // filters' carries are brought up to date beside it.
    //
    // The deviation's low pass runs on D less its value at rest and holds
    // its output less the rest's (-m_restShift): at rest it holds the shift
    // in volts, where a float steps by 6e-8 and a slowly moving supply or
    // signal would move the tables' positions in such steps. Relative, the
    // histories and the clip state counted from the rest placement
    // (m_clipOffset) are near 0 and keep their full resolution.
    //
    // Lr is the steepest line relative to the rest (evaluateLine
    // over m_stepLine), so M - Lr is the deviation from rest. The single
    // rate step feeds the cathode low pass M itself, the oversampled one M
    // less offset; the factors come from m_feedbackFactors[rate]. With
    // foldedScale the deviation's low pass takes M - Lr through its factors
    // over the largest gain (the double step's form).
    // The filters run in the carried form (runFirstOrderCarried): their
    // histories' shares of S, Y and P (Sr, Yr, Pr) were summed at the end of
    // the step before.
    template <int rate, bool withOffset, bool foldedScale = false>
    [[gnu::always_inline]] void feedbackStep(T M, T Lr, T offset, int c, Filter& cathode, Filter& dc, Filter& shift)
    {
        T& Sr = cathode.m_proc.carry[c];
        T& Yr = dc.m_proc.carry[c];
        T& Pr = shift.m_proc.carry[c];
        const FeedbackFactors& k = m_feedbackFactors[rate];
        const T x = withOffset ? M - offset : M;
        // clip = Y - P with S, Y and P written out: M's factor and the rest
        T known;
        if (k.cathodeQuiet) {
            // S, Y and their carries stay 0: the first two terms of the sum
            // add to +0, which the difference keeps, so the clip state is
            // the same to the bit
            known = T(0) - Pr;
        } else {
            known = dc.m_foB0 * Sr + Yr - Pr;
            const T S = cathode.m_foB0 * x + Sr;
            const T Y = dc.m_foB0 * S + Yr;
            Sr = cathode.m_foB1 * x + cathode.m_foA1 * S;
            Yr = dc.m_foB1 * S + dc.m_foA1 * Y;
        }
        // The products meet their sums after the branch: a product whose
        // sum lies in another branch is not fused with it.
        known += k.shift * Lr;
        if constexpr (withOffset)
            known -= k.cathode * offset;
        // (the shift at rest less the placement's is 0 once the stage is at rest)
        const T clip = k.output * M + known + m_restShiftOffset;
        m_clipOffset[c] = clip;
        if constexpr (foldedScale) {
            const T D = M - Lr;
            const T P = k.shift * D + Pr;
            Pr = k.shiftCarry * D + shift.m_foA1 * P;
        } else {
            const T D = (M - Lr) * m_invMaxGain;
            const T P = shift.m_foB0 * D + Pr;
            Pr = shift.m_foB1 * D + shift.m_foA1 * P;
        }
    }

    // output is what the step computes, relative to base.
    void takeReference(T output, int c, T base)
    {
        if (!m_idleOutputSeen[c]) {
            m_idleOutputSeen[c] = true;
            m_idleRelative[c] = output;
            m_idleOutput[c] = base + output;
            m_plainStep[c] = charactersPassedBy();
        }
    }

    // Every step but the first after a rest finds its reference taken, and
    // the character filters of most stages pass the signal by: the steps
    // then test m_plainStep alone, where they would test the reference and
    // each character filter, and run the same arithmetic without them.
    bool charactersPassedBy() const
    {
        return m_preEmphasis.m_passThrough && m_preEmphasisB.m_passThrough && m_deEmphasis.m_passThrough;
    }

    // The character filters are 0 dB peaks (the identity) unless a character
    // is chosen: then the signal passes them by, as the sum would give it
    // within rounding. A plain step has found them all passed by.
    template <bool plain = false>
    [[gnu::always_inline]] static T character(Filter& f, T x, int c)
    {
        if constexpr (plain)
            return x;
        else
            return f.m_passThrough ? x : f.runSecondOrderCarried(x, c);
    }

    template <bool plain>
    [[gnu::always_inline]] T gridChain(T x, int c)
    {
        T a = character<plain>(m_preEmphasis, x, c);
        a = m_cathodeShelf.runFirstOrderCarried(a, c);
        return m_miller.runFirstOrderCarried(a, c);
    }

    // The single-rate step from the grid signal g on: the table, the bias
    // feedback, the reference and the output chain; the oversampled and the
    // push-pull steps from their inputs on. The plain ones take no
    // reference and run no character filter. With doubleStep, the single
    // rate step of processSampleDouble (double only): evaluateLineDouble and
    // the bias feedback with the deviation's scale folded in.
    template <bool plain, bool doubleStep = false>
    [[gnu::always_inline]] inline T singleRateStep(T g, qvxcSag<T> sag, int c);
    template <bool plain, bool endLanes>
    [[gnu::always_inline]] inline T oversampledStep(T x, qvxcSag<T> sag, int c);
    template <bool plain>
    [[gnu::always_inline]] inline T pushPullStep(T xPos, T xNeg, qvxcSag<T> sag, int c);
    template <bool plain>
    [[gnu::always_inline]] inline T pushPullStepDouble(T xPos, T xNeg, qvxcSag<T> sag, int c)
        requires std::is_same_v<T, double>;

    // One step of both phases' interpolation low passes, lane 0 positive.
    template <typename U = T>
    [[gnu::always_inline]] __m128d phaseLowStep(__m128d x, int c)
        requires std::is_same_v<U, double>
    {
        const PhaseLanes& k = m_phaseLanes;
        PhaseHistory& h = m_phaseHistory[c];
        const __m128d y = _mm_load_pd(k.b0) * x + _mm_load_pd(h.carry);
        _mm_store_pd(h.carry, _mm_load_pd(k.b1) * x + _mm_load_pd(k.b2) * _mm_load_pd(h.x1) -
                                  _mm_load_pd(k.a1) * y - _mm_load_pd(k.a2) * _mm_load_pd(h.y1));
        _mm_store_pd(h.x1, x);
        _mm_store_pd(h.y1, y);
        return y;
    }

    // One twice-rate sub-sample of the oversampled step; returns M minus the
    // reference. The first sub-sample of a step takes the reference where
    // none is taken yet, so the second never needs to ask.
    template <bool first, bool plain, bool endLanes>
    [[gnu::always_inline]] T oversampledSub(T s, qvxcSag<T> sag, int c)
    {
        T Lr;
        const T M = evaluateLine<endLanes>(s, sag, c, Lr, m_stepLine);
        if constexpr (first && !plain)
            takeReference(M, c, m_restOutput);
        const T offset = m_idleRelative[c];
        feedbackStep<1, true>(M, Lr, offset, c, m_bypassLow2x, m_bypassDc2x, m_biasShiftLow2x);
        return M - offset;
    }

    // Difference of the two phases' table values at one sub-sample, as
    // the single-ended steps read them: positions counted from the pair's
    // rest entry (the grid at its bias, where startAtRest places a pair's
    // rest), so a quiet phase keeps a float's resolution instead of rounding
    // to the same absolute position in the thousands as its opposite phase.
    // Both phases' values are read relative to the value at rest, which is
    // 0 (the centred tables pass through 0 at the bias, a bypass's straight
    // line at its bias 0) and would cancel in the difference anyway.
    [[gnu::always_inline]] T pushPullSub(T p, T n, qvxcSag<T> sag) const
    {
        // Each phase's product is rounded once and added to both tables'
        // rest fractions as a sum of its own (the empty asm keeps the
        // compiler from fusing the two): the positions of the pair are then
        // those of the baseline build, bit for bit, in both builds.
        const T dp = p * m_table.scale;
        const T dn = n * m_table.scale;
        const V rest = Lanes::load(m_lanes.restFraction);
        T d0, d1;
        if constexpr (std::is_same_v<T, float>) {
            // lanes: both tables at the positive phase, then at the negative one
            __m128 x = _mm_setr_ps(dp, dp, dn, dn);
            asm("" : "+x"(x));
            const __m128 y = readTables<4>(x + rest);
            const __m128 d = y - _mm_movehl_ps(y, y);
            d0 = d[0];
            d1 = d[1];
        } else {
            __m128d xp = Lanes::set1(dp);
            __m128d xn = Lanes::set1(dn);
            asm("" : "+x"(xp), "+x"(xn));
            const __m128d d = readTables(xp + rest) - readTables(xn + rest);
            d0 = d[0];
            d1 = d[1];
        }
        return d0 + sag.amount * (d1 - d0);
    }
};

template <typename T, int Q>
inline T qvxcTube3<T, Q>::processSample(T x, qvxcSag<T> sag, int c)
{
    if (__builtin_expect(m_plainStep[c], 1))
        return singleRateStep<true>(gridChain<true>(x, c), sag, c);
    return singleRateStep<false>(gridChain<false>(x, c), sag, c);
}

template <typename T, int Q>
inline T qvxcTube3<T, Q>::processSampleFiltered(T x, qvxcSag<T> sag, int c)
{
    if (__builtin_expect(m_plainStep[c], 1))
        return singleRateStep<true>(m_topCut.runSecondOrderCarried(gridChain<true>(x, c), c), sag, c);
    return singleRateStep<false>(m_topCut.runSecondOrderCarried(gridChain<false>(x, c), c), sag, c);
}

template <typename T, int Q>
template <bool plain, bool doubleStep>
inline T qvxcTube3<T, Q>::singleRateStep(T g, qvxcSag<T> sag, int c)
{
    T Lr;
    T M;
    if constexpr (doubleStep)
        M = evaluateLineDouble(g, sag, c, Lr);
    else
        M = evaluateLine(g, sag, c, Lr, m_stepLine);
    // The cathode low pass takes M less the rest output: the DC block after
    // it (a high pass, or muted) passes no constant, so the shift is silent.
    feedbackStep<0, false, doubleStep>(M, Lr, T(0), c, m_bypassLow, m_bypassDc, m_biasShiftLow);
    if constexpr (!plain)
        takeReference(M, c, m_restOutput);
    const T Z = m_coupling.runFirstOrderCarried(M - m_idleRelative[c], c);
    return guarded(-character<plain>(m_deEmphasis, Z, c), c);
}

template <typename T, int Q>
template <typename U>
inline T qvxcTube3<T, Q>::processSampleDouble(T x, qvxcSag<T> sag, int c)
    requires std::is_same_v<U, double>
{
    if (__builtin_expect(m_plainStep[c], 1))
        return singleRateStep<true, true>(gridChain<true>(x, c), sag, c);
    return singleRateStep<false, true>(gridChain<false>(x, c), sag, c);
}

template <typename T, int Q>
template <bool endLanes>
inline T qvxcTube3<T, Q>::processSampleOversampled(T x, qvxcSag<T> sag, int c)
{
    if (__builtin_expect(m_plainStep[c], 1))
        return oversampledStep<true, endLanes>(x, sag, c);
    return oversampledStep<false, endLanes>(x, sag, c);
}

template <typename T, int Q>
template <bool plain, bool endLanes>
inline T qvxcTube3<T, Q>::oversampledStep(T x, qvxcSag<T> sag, int c)
{
    const T g = gridChain<plain>(x, c);
    const T m = (m_topCutState[c] + g) * T(0.5);
    m_topCutState[c] = g;
    const T s1 = m_nyquistLow.runSecondOrderCarried(m, c);
    const T s2 = m_nyquistLow.runSecondOrderCarried(g, c);
    const T d1 = oversampledSub<true, plain, endLanes>(s1, sag, c);
    // The second sub-sample reads the stage's factors from the stage
    // again: kept in registers from the first one, they spill to the stack
    // in an owner's long sample loop, each a store and a load more, where
    // read again each is an operand of the instruction that takes it. The
    // sub-sample takes the same values, from memory rather than registers.
    asm volatile("" ::: "memory");
    const T d2 = oversampledSub<false, plain, endLanes>(s2, sag, c);
    // inverted before the decimation filter, so the result is returned as it is
    const T q1 = m_upperLow.runSecondOrderCarried(-d1, c);
    const T q2 = m_upperLow.runSecondOrderCarried(-d2, c);
    const T Z = m_coupling.runFirstOrderCarried((q1 + q2) * T(0.5), c);
    return guarded(character<plain>(m_deEmphasis, Z, c), c);
}

template <typename T, int Q>
template <typename U>
inline T qvxcTube3<T, Q>::processPushPullDouble(T xPos, T xNeg, qvxcSag<T> sag, int c)
    requires std::is_same_v<U, double>
{
    if (m_configuration != 2)
        return processPushPull(xPos, xNeg, sag, c);
    if (__builtin_expect(m_plainStep[c], 1))
        return pushPullStepDouble<true>(xPos, xNeg, sag, c);
    return pushPullStepDouble<false>(xPos, xNeg, sag, c);
}

template <typename T, int Q>
template <bool plain>
inline T qvxcTube3<T, Q>::pushPullStepDouble(T xPos, T xNeg, qvxcSag<T> sag, int c)
    requires std::is_same_v<T, double>
{
    const __m128d x = _mm_setr_pd(character<plain>(m_preEmphasis, xPos, c), character<plain>(m_preEmphasisB, xNeg, c));
    T* last = m_phaseHistory[c].last;
    const __m128d m = (_mm_load_pd(last) + x) * _mm_set1_pd(0.5);
    _mm_store_pd(last, x);
    const __m128d s1 = phaseLowStep(m, c);
    const __m128d s2 = phaseLowStep(x, c);
    // each sub-sample: both phases' positions, then both tables at each
    const __m128d scale = _mm_set1_pd(m_table.scale);
    const __m128d rest = Lanes::load(m_lanes.restFraction);
    const __m128d edge = Lanes::load(m_lanes.edgeLow);
    auto difference = [&](__m128d s) {
        const __m128d d = s * scale;
        const __m128d xp = _mm_unpacklo_pd(d, d) + rest;
        const __m128d xn = _mm_unpackhi_pd(d, d) + rest;
        const __m128d ap = xp - edge;
        const __m128d an = xn - edge;
        const __m128d y = __builtin_expect(insideTables(ap, an), 1)
                              ? interpolateFromEdge(ap) - interpolateFromEdge(an)
                              : readTables(xp) - readTables(xn);
        return y[0] + sag.amount * (y[1] - y[0]);
    };
    const T o1 = difference(s1);
    const T o2 = difference(s2);
    const T q1 = m_upperLow.runSecondOrderCarried(o1, c);
    const T q2 = m_upperLow.runSecondOrderCarried(o2, c);
    const T V = (q1 + q2) * T(0.5);
    if constexpr (!plain)
        takeReference(V, c, T(0));
    const T Z = m_coupling.runFirstOrderCarried(V - m_idleRelative[c], c);
    return guarded(-character<plain>(m_deEmphasis, Z, c), c);
}

template <typename T, int Q>
inline T qvxcTube3<T, Q>::processPushPull(T xPos, T xNeg, qvxcSag<T> sag, int c)
{
    if (__builtin_expect(m_plainStep[c], 1))
        return pushPullStep<true>(xPos, xNeg, sag, c);
    return pushPullStep<false>(xPos, xNeg, sag, c);
}

template <typename T, int Q>
template <bool plain>
inline T qvxcTube3<T, Q>::pushPullStep(T xPos, T xNeg, qvxcSag<T> sag, int c)
{
    if (m_configuration == 2) {
        const T p = character<plain>(m_preEmphasis, xPos, c);
        const T n = character<plain>(m_preEmphasisB, xNeg, c);
        const T mp = (m_topCutState[2 + c] + p) * T(0.5);
        m_topCutState[2 + c] = p;
        const T p1 = m_nyquistLow.runSecondOrderCarried(mp, c);
        const T p2 = m_nyquistLow.runSecondOrderCarried(p, c);
        const T mn = (m_topCutState[4 + c] + n) * T(0.5);
        m_topCutState[4 + c] = n;
        const T n1 = m_nyquistLowB.runSecondOrderCarried(mn, c);
        const T n2 = m_nyquistLowB.runSecondOrderCarried(n, c);
        const T o1 = pushPullSub(p1, n1, sag);
        const T o2 = pushPullSub(p2, n2, sag);
        const T q1 = m_upperLow.runSecondOrderCarried(o1, c);
        const T q2 = m_upperLow.runSecondOrderCarried(o2, c);
        const T V = (q1 + q2) * T(0.5);
        // the centred tables already read near zero
        if constexpr (!plain)
            takeReference(V, c, T(0));
        const T Z = m_coupling.runFirstOrderCarried(V - m_idleRelative[c], c);
        return guarded(-character<plain>(m_deEmphasis, Z, c), c);
    }

    // Not a push-pull stage: the first phase alone, without clip term,
    // deviation or reference.
    const T g = gridChain<false>(xPos, c);
    // Positions counted from the rest entries and values read relative to
    // the rest output, as evaluateLine reads them, so a quiet grid signal
    // keeps a float's resolution; the coupling gets the output with the rest
    // output added back: a single-ended pentode's coupling is a low pass, so
    // its output keeps the idle current for the transformer.
    const T r = m_restOutput;
    // the product rounded once and added to each rest fraction unfused, as
    // in the push-pull step
    V d = Lanes::set1((g - m_clipOffset[c]) * m_table.scale);
    asm("" : "+x"(d));
    const V y = readTables(d + Lanes::load(m_lanes.restFraction));
    const T M0 = y[0];
    const T M = M0 + sag.amount * (y[1] - M0);
    // the bias feedback starts at rest with nothing in it, as in the steps
    const T S = m_bypassLow.runFirstOrderCarried(M, c);
    setClipState(c, m_bypassDc.runFirstOrderCarried(S, c));
    const T Z = m_coupling.runFirstOrderCarried(r + M, c);
    return guarded(-character(m_deEmphasis, Z, c), c);
}

extern template class qvxcTube3<float, 0>;
extern template class qvxcTube3<double, 1>;
