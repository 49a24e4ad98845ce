#pragma once
// qvxcTubeGroup<T, Q, N, Oversampled>: two to four tube stages that take
// their inputs at the same point of a sample (an amplifier's parallel
// channels, two paths split from one signal, or a phase inverter's two
// halves) stepped side by side, one stage per lane: the grid chain, the
// interpolation and decimation of the oversampled step, both tables' reads,
// the bias feedback and the coupling filter of every stage run as lanes of
// one register, where each stage alone fills a register with one stage's two
// tables and runs its filters one value at a time.
//
// Every lane does the arithmetic of qvxcTube3's step (processSample, or
// processSampleOversampled with Oversampled), in the same order: each
// stage's output and state are those of its own step within rounding, and
// to the bit in the baseline build, where nothing fuses (a character filter
// that passes the signal by runs as the identity, which may turn -0 into
// +0). The wide build fuses the lanes' products and sums where the compiler
// finds them, which need not be where it fuses the scalar step's. The lanes
// run once every stage has taken its reference: the first step after a
// rest runs each stage's own step. A position beyond a table's ends follows
// the stage's lookup rule in that lane, and a non-finite output (a NaN
// input, a record driven beyond its range) returns its stage to rest as the
// stage's own step would.
//
// A group of two can drive a push-pull stage as a phase inverter does
// (drivePushPull): the two phases' interpolation to twice the rate and both
// sub-samples' table reads of the push-pull step then run in the lanes too,
// in the push-pull step's order; the first step after the stage's rest is
// its own.
//
// The group holds its stages' states of one channel in its lanes while it
// lives: make one per block, on the audio thread, and let it go before
// anything else reads or steps those stages; its destructor stores the
// states back. The stages must outlive it and stay prepared meanwhile.

#include <array>
#include <cstdint>
#include <emmintrin.h>

#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxNonFinite.h"

// n lanes of E in one vector of the compiler's.
template <typename E, int n>
struct qvxcLaneVector
{
    typedef E type __attribute__((vector_size(n * sizeof(E))));
};

// One of the owner's filters a group runs in a stage's lane, before the
// stage or after it, in the carried form of its order (none: the identity).
template <typename T, int Q>
struct qvxcLaneFilter
{
    qvxcGenfilter<T, Q>* filter = nullptr;
    bool secondOrder = false;
};

// Before and After: how many of the owner's filters each stage's signal
// passes in its lane ahead of the stage and behind it (after a gain).
template <typename T, int Q, int N, bool Oversampled = false, int Before = 0, int After = 0>
class qvxcTubeGroup
{
    static_assert(N >= 2 && N <= 4, "a group holds two to four stages");
    static_assert(Before >= 0 && Before <= 2 && After >= 0 && After <= 2, "up to two filters a side");

public:
    using Stage = qvxcTube3<T, Q>;
    template <int K>
    using Chains = std::array<std::array<qvxcLaneFilter<T, Q>, K>, N>;

    // before[s] and after[s] are the filters stage s's signal passes ahead
    // of the stage and, scaled by afterGain[s], behind it.
    qvxcTubeGroup(const std::array<Stage*, N>& stages, int channel, const Chains<Before>& before = {},
                  const Chains<After>& after = {}, const std::array<T, N>& afterGain = {})
        : m_c(channel), m_before(before), m_after(after), m_afterGain(afterGain)
    {
        for (int s = 0; s < N; ++s)
            m_stage[s] = stages[s];
        m_inLanes = pack();
        // The group's address escapes: the owner's loop keeps the group in
        // memory rather than splitting its fields into locals that would
        // fill the loop's registers (3 instructions a sample in amp_09).
        asm("" : : "r"(this) : "memory");
    }
    ~qvxcTubeGroup()
    {
        if (m_inLanes)
            unpack();
        if (m_pushPullInLanes)
            unpackPushPull();
    }
    qvxcTubeGroup(const qvxcTubeGroup&) = delete;
    qvxcTubeGroup& operator=(const qvxcTubeGroup&) = delete;

    // y[s] is what stage s's processSample(x[s], sag, channel) returns, or
    // with Oversampled its processSampleOversampled, with the stage's
    // filters before and after it.
    [[gnu::always_inline]] void processSample(const T (&x)[N], qvxcSag<T> sag, T (&y)[N])
    {
        if (__builtin_expect(m_inLanes, 1)) {
            m_laneStep(*this, x, sag, y);
            return;
        }
        stepEach(x, sag, y);
    }

    // Whether the stages' states are held in the lanes (the last step ran
    // side by side, or will): tests tell the paths apart with it.
    bool inLanes() const { return m_inLanes; }

    // The two stages as a phase inverter ahead of output, a push-pull stage
    // (prepared, outliving the group like the others): processPushPull steps
    // all three. Once per group, before its first step.
    void drivePushPull(Stage& output)
    {
        static_assert(N == 2, "a phase inverter has two halves");
        m_pushPull = &output;
        m_pushPullInLanes = packPushPull();
    }
    // What output.processPushPull(phaseScale y[0], phaseScale y[1],
    // outputSag, channel) returns for the y processSample(x, sag, y) gives.
    [[gnu::always_inline]] T processPushPull(const T (&x)[N], qvxcSag<T> sag, T phaseScale, qvxcSag<T> outputSag)
    {
        if (__builtin_expect(m_inLanes && m_pushPullInLanes, 1))
            return m_pushPullStep(*this, x, sag, phaseScale, outputSag);
        T y[N];
        processSample(x, sag, y);
        if (m_pushPullInLanes)
            unpackPushPull();
        const T r = m_pushPull->processPushPull(phaseScale * y[0], phaseScale * y[1], outputSag, m_c);
        m_pushPullInLanes = packPushPull();
        return r;
    }
    // Whether the push-pull stage's interpolation is held in the lanes.
    bool pushPullInLanes() const { return m_pushPullInLanes; }

private:
    // A lane per stage; a register of at least 16 bytes, so two float
    // stages leave two lanes idle. Each stage's tables take two lanes.
    static constexpr int lanes = (N <= 2 && sizeof(T) == 8) ? 2 : 4;
    static constexpr int tableLanes = (N <= 2) ? 4 : 8;
    // the feedback factors and twins of the step's rate
    static constexpr int rate = Oversampled ? 1 : 0;
    using Int = std::conditional_t<sizeof(T) == 8, int64_t, int32_t>;
    // The vectors pass by reference only: a register wider than the
    // baseline's would change how a call passes it.
    using V = typename qvxcLaneVector<T, lanes>::type;
    using W = typename qvxcLaneVector<T, tableLanes>::type;
    using WMask = typename qvxcLaneVector<Int, tableLanes>::type;
    using WIndex = typename qvxcLaneVector<int32_t, tableLanes>::type;
    using Filter = typename Stage::Filter;

    // Idle lanes mirror the first stage: their values are always usable, and
    // never stored.
    Stage& stageOfLane(int lane) const { return *m_stage[lane < N ? lane : 0]; }

    Filter& cathodeFilter(Stage& st) const { return Oversampled ? st.m_bypassLow2x : st.m_bypassLow; }
    Filter& dcFilter(Stage& st) const { return Oversampled ? st.m_bypassDc2x : st.m_bypassDc; }
    Filter& deviationFilter(Stage& st) const { return Oversampled ? st.m_biasShiftLow2x : st.m_biasShiftLow; }

    // Copies the coefficients and channel states into the lanes where every
    // stage has taken its reference; else leaves the stages as they are and
    // returns false. A character filter that passes the signal by takes
    // the identity in its lane (1 x + 0, its history untouched); a quiet
    // cathode among live ones runs the live feedback, whose terms its
    // silent filters keep at 0.
    bool pack()
    {
        bool quiet = true, characters = false;
        for (int s = 0; s < N; ++s) {
            const Stage& st = *m_stage[s];
            if (!st.m_idleOutputSeen[m_c])
                return false;
            quiet &= st.m_feedbackFactors[rate].cathodeQuiet;
            characters |= !st.m_preEmphasis.m_passThrough || !st.m_deEmphasis.m_passThrough;
        }
        m_form = (quiet ? kQuiet : 0) | (characters ? kCharacters : 0);
        m_laneStep = chooseLaneStep();
        for (int l = 0; l < lanes; ++l) {
            Stage& st = stageOfLane(l);
            const auto& k = st.m_feedbackFactors[rate];
            loadCharacter(l, st.m_preEmphasis, m_preCharacter);
            loadCharacter(l, st.m_deEmphasis, m_postCharacter);
            loadFilter(l, st.m_cathodeShelf, m_shelf);
            loadFilter(l, st.m_miller, m_millerPole);
            loadFilter(l, cathodeFilter(st), m_cathode);
            loadFilter(l, dcFilter(st), m_dcBlock);
            loadFilter(l, deviationFilter(st), m_deviation);
            loadFilter(l, st.m_coupling, m_couplingLow);
            if constexpr (Oversampled) {
                loadFilter(l, st.m_nyquistLow, m_interpolation);
                loadFilter(l, st.m_upperLow, m_decimation);
                m_lastGrid[l] = st.m_topCutState[m_c];
                m_cathodeFactor[l] = k.cathode;
            }
            m_shift[l] = k.shift;
            m_output[l] = k.output;
            m_restShiftOffset[l] = st.m_restShiftOffset;
            m_invMaxGain[l] = st.m_invMaxGain;
            m_idleRelative[l] = st.m_idleRelative[m_c];
            m_clipOffset[l] = st.m_clipOffset[m_c];
            const int o = l < N ? l : 0;
            for (int k = 0; k < Before; ++k)
                loadOwnerFilter(l, m_before[o][k], m_beforeLanes[k]);
            for (int k = 0; k < After; ++k)
                loadOwnerFilter(l, m_after[o][k], m_afterLanes[k]);
            m_afterScale[l] = m_afterGain[o];
        }
        for (int l = 0; l < tableLanes; ++l) {
            Stage& st = stageOfLane(l / 2);
            const int row = l % 2;
            m_scale[l] = st.m_lanes.scale[row];
            m_restFraction[l] = st.m_lanes.restFraction[row];
            m_edgeLow[l] = st.m_lanes.edgeLow[row];
            m_clipInput[l] = st.m_lanes.clipInput[row];
            m_divider[l] = st.m_lanes.mix[row];
            m_slope[l] = st.m_lanes.mix[2 + row];
            m_line[l] = st.m_stepLine[row];
            m_rows[l] = st.m_stepTable.get() + row * Stage::stepRowSize;
            loadEnds(l, st, m_ends);
        }
        return true;
    }

    void unpack()
    {
        for (int s = 0; s < N; ++s) {
            Stage& st = *m_stage[s];
            st.m_cathodeShelf.m_proc.carry[m_c] = m_shelf.carry[s];
            st.m_miller.m_proc.carry[m_c] = m_millerPole.carry[s];
            cathodeFilter(st).m_proc.carry[m_c] = m_cathode.carry[s];
            dcFilter(st).m_proc.carry[m_c] = m_dcBlock.carry[s];
            deviationFilter(st).m_proc.carry[m_c] = m_deviation.carry[s];
            st.m_coupling.m_proc.carry[m_c] = m_couplingLow.carry[s];
            if (!st.m_preEmphasis.m_passThrough)
                storeFilter(s, m_preCharacter, st.m_preEmphasis);
            if (!st.m_deEmphasis.m_passThrough)
                storeFilter(s, m_postCharacter, st.m_deEmphasis);
            if constexpr (Oversampled) {
                storeFilter(s, m_interpolation, st.m_nyquistLow);
                storeFilter(s, m_decimation, st.m_upperLow);
                st.m_topCutState[m_c] = m_lastGrid[s];
            }
            st.m_clipOffset[m_c] = m_clipOffset[s];
            for (int k = 0; k < Before; ++k)
                storeOwnerFilter(s, m_beforeLanes[k], m_before[s][k]);
            for (int k = 0; k < After; ++k)
                storeOwnerFilter(s, m_afterLanes[k], m_after[s][k]);
        }
        m_inLanes = false;
    }

    // Each stage's own step, then the lanes again where they now may run.
    void stepEach(const T (&x)[N], qvxcSag<T> sag, T (&y)[N])
    {
        for (int s = 0; s < N; ++s) {
            T v = x[s];
            for (int k = 0; k < Before; ++k)
                v = runOwnerFilter(m_before[s][k], v);
            v = Oversampled ? m_stage[s]->processSampleOversampled(v, sag, m_c)
                            : m_stage[s]->processSample(v, sag, m_c);
            y[s] = afterStage(s, v);
        }
        m_inLanes = pack();
    }

    // Stage s's output through its filters behind it, one value at a time.
    T afterStage(int s, T v)
    {
        if constexpr (After > 0) {
            v = m_afterGain[s] * v;
            for (int k = 0; k < After; ++k)
                v = runOwnerFilter(m_after[s][k], v);
        }
        return v;
    }

    T runOwnerFilter(const qvxcLaneFilter<T, Q>& f, T x) const
    {
        if (!f.filter)
            return x;
        return f.secondOrder ? f.filter->runSecondOrderCarried(x, m_c) : f.filter->runFirstOrderCarried(x, m_c);
    }

    // A first-order filter of each lane in the carried form
    // (qvxcGenfilter::runFirstOrderCarried).
    struct Lanes1
    {
        V b0, b1, a1, carry;
        [[gnu::always_inline]] void run(const V& x, V& y)
        {
            y = b0 * x + carry;
            carry = b1 * x + a1 * y;
        }
    };
    void loadFilter(int l, const Filter& f, Lanes1& lanes1)
    {
        lanes1.b0[l] = f.m_foB0;
        lanes1.b1[l] = f.m_foB1;
        lanes1.a1[l] = f.m_foA1;
        lanes1.carry[l] = f.m_proc.carry[m_c];
    }

    // A second-order filter of each lane in the carried form
    // (qvxcGenfilter::runSecondOrderCarried).
    struct Lanes2
    {
        V b0, b1, b2, a1, a2, carry, x1, y1;
        [[gnu::always_inline]] void run(const V& x, V& y)
        {
            y = b0 * x + carry;
            carry = b1 * x + b2 * x1 - a1 * y - a2 * y1;
            x1 = x;
            y1 = y;
        }
    };
    void loadFilter(int l, const Filter& f, Lanes2& lanes2)
    {
        const auto& p = f.m_proc;
        lanes2.b0[l] = p.b0;
        lanes2.b1[l] = p.b1;
        lanes2.b2[l] = p.b2;
        lanes2.a1[l] = p.a1;
        lanes2.a2[l] = p.a2;
        lanes2.carry[l] = p.carry[m_c];
        lanes2.x1[l] = p.x1[m_c];
        lanes2.y1[l] = p.y1[m_c];
    }
    // An owner's filter in a lane: a first-order one as a second-order step
    // without its second terms (its pole's factor negated, as the
    // second-order step subtracts it), none as the identity.
    void loadOwnerFilter(int l, const qvxcLaneFilter<T, Q>& f, Lanes2& lanes2)
    {
        if (!f.filter) {
            lanes2.b0[l] = T(1);
            lanes2.b1[l] = lanes2.b2[l] = lanes2.a1[l] = lanes2.a2[l] = T(0);
            lanes2.carry[l] = lanes2.x1[l] = lanes2.y1[l] = T(0);
        } else if (f.secondOrder) {
            loadFilter(l, *f.filter, lanes2);
        } else {
            lanes2.b0[l] = f.filter->m_foB0;
            lanes2.b1[l] = f.filter->m_foB1;
            lanes2.a1[l] = -f.filter->m_foA1;
            lanes2.b2[l] = lanes2.a2[l] = T(0);
            lanes2.carry[l] = f.filter->m_proc.carry[m_c];
            lanes2.x1[l] = lanes2.y1[l] = T(0);
        }
    }
    void storeOwnerFilter(int s, const Lanes2& lanes2, const qvxcLaneFilter<T, Q>& f) const
    {
        if (!f.filter)
            return;
        if (f.secondOrder)
            storeFilter(s, lanes2, *f.filter);
        else
            f.filter->m_proc.carry[m_c] = lanes2.carry[s];
    }

    // A character filter, or the identity where it passes the signal by.
    void loadCharacter(int l, const Filter& f, Lanes2& lanes2)
    {
        if (!f.m_passThrough) {
            loadFilter(l, f, lanes2);
            return;
        }
        lanes2.b0[l] = T(1);
        lanes2.b1[l] = lanes2.b2[l] = lanes2.a1[l] = lanes2.a2[l] = T(0);
        lanes2.carry[l] = lanes2.x1[l] = lanes2.y1[l] = T(0);
    }
    void storeFilter(int s, const Lanes2& lanes2, Filter& f) const
    {
        auto& p = f.m_proc;
        p.carry[m_c] = lanes2.carry[s];
        p.x1[m_c] = lanes2.x1[s];
        p.y1[m_c] = lanes2.y1[s];
    }

    // Lane l of each stage's grid signal in its two tables' lanes 2l, 2l + 1.
    [[gnu::always_inline]] static void twice(const V& v, W& w)
    {
        if constexpr (tableLanes == 8)
            w = __builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3);
        else
            w = __builtin_shufflevector(v, v, 0, 0, 1, 1);
    }
    // Table t's lanes of each stage (idle lanes repeat). Then each stage's
    // share of both, as the stage mixes them by its sag.
    template <int t>
    [[gnu::always_inline]] static void tableOf(const W& w, V& v)
    {
        if constexpr (tableLanes == 8)
            v = __builtin_shufflevector(w, w, t, 2 + t, 4 + t, 6 + t);
        else if constexpr (lanes == 4)
            v = __builtin_shufflevector(w, w, t, 2 + t, t, 2 + t);
        else
            v = __builtin_shufflevector(w, w, t, 2 + t);
    }
    [[gnu::always_inline]] static void mixTables(const W& w, const V& sag, V& mixed)
    {
        V w0, w1;
        tableOf<0>(w, w0);
        tableOf<1>(w, w1);
        mixed = w0 + sag * (w1 - w0);
    }

    // Every lane of a comparison set.
    [[gnu::always_inline]] static bool allSet(const WMask& m)
    {
        constexpr int quarters = int(sizeof(WMask) / 16);
        __m128i all;
        __builtin_memcpy(&all, &m, 16);
        for (int q = 1; q < quarters; ++q) {
            __m128i part;
            __builtin_memcpy(&part, reinterpret_cast<const char*>(&m) + 16 * q, 16);
            all = _mm_and_si128(all, part);
        }
        return _mm_movemask_epi8(all) == 0xffff;
    }

    // Every stage's lane finite: out - out is 0 for every finite value, NaN
    // for NaN and either infinity (the rule qvxIsFinite keeps).
    [[gnu::always_inline]] static bool allFinite(const V& out)
    {
        using VMask = typename qvxcLaneVector<Int, lanes>::type;
        const VMask zero = (out - out) == V{};
        constexpr int bytes = int(sizeof(T));
        constexpr uint64_t stages = (uint64_t(1) << (N * bytes)) - 1;
        uint64_t bits = 0;
        for (int q = 0; q < int(sizeof(VMask) / 16); ++q) {
            __m128i part;
            __builtin_memcpy(&part, reinterpret_cast<const char*>(&zero) + 16 * q, 16);
            bits |= uint64_t(uint32_t(_mm_movemask_epi8(part))) << (16 * q);
        }
        return (bits & stages) == stages;
    }

    // The interpolation of qvxcTube3::readTables in every table lane: each
    // entry and its rise loaded as one pair, as the stage's own read loads
    // them, and sorted into entries and rises a 16-byte register at a time.
    // rowOf(l) is table lane l's step table row.
    template <typename RowOf>
    [[gnu::always_inline]] static void readTables(RowOf rowOf, const W& p, const W& edge, const W& a, W& y)
    {
        const WIndex i = __builtin_convertvector(a, WIndex);
        const W f = p - (__builtin_convertvector(i, W) + edge);
        W entry, rise;
        readPairs(rowOf, i, entry, rise);
        y = entry + f * rise;
    }
    // Each table lane's entry at index i and its rise.
    template <typename RowOf>
    [[gnu::always_inline]] static void readPairs(RowOf rowOf, const WIndex& i, W& entry, W& rise)
    {
        constexpr int perRegister = int(16 / sizeof(T));
        constexpr int registers = tableLanes / perRegister;
        using R = typename qvxcLaneVector<T, perRegister>::type;
        R entries[registers], rises[registers];
        #pragma GCC unroll 8
        for (int r = 0; r < registers; ++r) {
            const int l = r * perRegister;
            if constexpr (sizeof(T) == 4) {
                const __m128 e0 = pairAt(rowOf(l), i[l]), e1 = pairAt(rowOf(l + 1), i[l + 1]);
                const __m128 e2 = pairAt(rowOf(l + 2), i[l + 2]), e3 = pairAt(rowOf(l + 3), i[l + 3]);
                const __m128 p01 = _mm_unpacklo_ps(e0, e1); // entries l, l + 1, rises l, l + 1
                const __m128 p23 = _mm_unpacklo_ps(e2, e3);
                entries[r] = _mm_movelh_ps(p01, p23);
                rises[r] = _mm_movehl_ps(p23, p01);
            } else {
                const __m128d e0 = pairAt(rowOf(l), i[l]), e1 = pairAt(rowOf(l + 1), i[l + 1]);
                entries[r] = _mm_unpacklo_pd(e0, e1);
                rises[r] = _mm_unpackhi_pd(e0, e1);
            }
        }
        joinRegisters(entries, entry);
        joinRegisters(rises, rise);
    }

    // What the lookup of each table lane's stage (qvxcTube3::readTableAt)
    // needs beyond the interpolation range.
    struct Ends
    {
        W edgeHigh;          // the last entry's position
        W slopeLow, slopeHigh;
        W first, last;       // the first and last entries
    };
    void loadEnds(int l, const Stage& st, Ends& ends) const
    {
        const int row = l % 2;
        const T* t = st.m_stepTable.get() + row * Stage::stepRowSize;
        ends.edgeHigh[l] = st.m_restEdgeHigh[row];
        ends.slopeLow[l] = st.m_table.slopeLow;
        ends.slopeHigh[l] = st.m_table.slopeHigh;
        ends.first[l] = t[0];
        ends.last[l] = t[2 * (Stage::tableSize - 1)];
    }
    // readTableAt in every table lane, for positions of which one leaves the
    // interpolation range (or is not a number): below the first entry and
    // from the last on the ends' slopes, else the segment of the truncated
    // position, which a sum rounded onto an end reaches. Each product is
    // rounded on its own, as the stage's lookup, built for the baseline,
    // rounds it.
    template <typename RowOf>
    [[gnu::always_inline]] static void readBeyond(RowOf rowOf, const W& p, const W& edge, const Ends& ends, W& y)
    {
        const W zero{};
        const W top = zero + T(Stage::tableSize - 1);
        const W a = p - edge;
        // NaN onto the first entry: the slope below takes it
        const W onto = a >= zero ? (a < top ? a : top) : zero;
        const WIndex i = __builtin_convertvector(onto, WIndex);
        const W f = p - (__builtin_convertvector(i, W) + edge);
        W entry, rise;
        readPairs(rowOf, i, entry, rise);
        W rising = f * rise, down = a * ends.slopeLow, up = (p - ends.edgeHigh) * ends.slopeHigh;
        asm("" : "+m"(rising), "+m"(down), "+m"(up));
        const W inside = entry + rising;
        const W below = down + ends.first;
        const W above = ends.last + up;
        y = p >= edge ? (p >= ends.edgeHigh ? above : inside) : below;
    }

    // A row's entry at index i and its rise, in the two lowest lanes.
    [[gnu::always_inline]] static auto pairAt(const T* row, int32_t i)
    {
        const T* e = row + 2 * size_t(uint32_t(i));
        if constexpr (sizeof(T) == 4)
            return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e)));
        else
            return _mm_loadu_pd(e);
    }

    template <typename R, int registers>
    [[gnu::always_inline]] static void joinRegisters(const R (&parts)[registers], W& w)
    {
        if constexpr (registers == 1)
            w = parts[0];
        else if constexpr (registers == 2 && sizeof(T) == 4)
            w = __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3, 4, 5, 6, 7);
        else if constexpr (registers == 2)
            w = __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3);
        else {
            static_assert(registers == 4 && sizeof(T) == 8, "four pairs of doubles");
            typedef T Half __attribute__((vector_size(4 * sizeof(T))));
            const Half lo = __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3);
            const Half hi = __builtin_shufflevector(parts[2], parts[3], 0, 1, 2, 3);
            w = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
        }
    }

    // Both tables of every lane at grid signal g (qvxcTube3::evaluateLine
    // over m_stepLine): M and the steepest line relative to the rest, Lr.
    [[gnu::always_inline]] void evaluate(const V& g, const V& sag, V& M, V& Lr) const
    {
        // the table positions, counted from the rest entries
        W p;
        twice(g - m_clipOffset, p);
        p = p * m_scale + m_restFraction;
        const W edge = m_edgeLow;
        const W from = p - edge;
        // 0 <= from < the last entry's index; NaN fails both
        const W zero{};
        const WMask inside = (from >= zero) & (from < zero + T(Stage::tableSize - 1));
        W tables, k;
        const auto rowOf = [this](int l) { return m_rows[l]; };
        if (__builtin_expect(allSet(inside), 1))
            readTables(rowOf, p, edge, from, tables);
        else
            readBeyond(rowOf, p, edge, m_ends, tables);
        twice(g, k);
        k -= m_clipInput;
        k = k > zero ? k : zero;
        const W Mt = k * m_divider + tables;
        const W Lt = p * m_slope + m_line;
        mixTables(Mt, sag, M);
        mixTables(Lt, sag, Lr);
    }

    // The bias feedback of every lane (qvxcTube3::feedbackStep): the next
    // clip state from M, less offset where the oversampled step takes it.
    template <bool quiet>
    [[gnu::always_inline]] void feedback(const V& M, const V& Lr)
    {
        const V x = Oversampled ? M - m_idleRelative : M;
        V known;
        if constexpr (quiet) {
            known = V{} - m_deviation.carry;
        } else {
            const V Sr = m_cathode.carry;
            const V Yr = m_dcBlock.carry;
            known = m_dcBlock.b0 * Sr + Yr - m_deviation.carry;
            const V S = m_cathode.b0 * x + Sr;
            const V Y = m_dcBlock.b0 * S + Yr;
            m_cathode.carry = m_cathode.b1 * x + m_cathode.a1 * S;
            m_dcBlock.carry = m_dcBlock.b1 * S + m_dcBlock.a1 * Y;
        }
        known += m_shift * Lr;
        if constexpr (Oversampled)
            known -= m_cathodeFactor * m_idleRelative;
        m_clipOffset = m_output * M + known + m_restShiftOffset;
        V P;
        m_deviation.run((M - Lr) * m_invMaxGain, P);
    }

    // The step of every lane (qvxcTube3::gridChain, then singleRateStep or
    // oversampledStep, evaluateLine, feedbackStep), with the reference
    // taken: the plain one, or with characters the one that runs the
    // character filters.
    template <bool quiet, bool characters>
    [[gnu::always_inline]] void laneStep(const T (&x)[N], qvxcSag<T> sag, T (&y)[N])
    {
        V out;
        const bool finite = laneOutputs<quiet, characters>(x, sag, out);
        #pragma GCC unroll 4
        for (int s = 0; s < N; ++s)
            y[s] = out[s];
        if (__builtin_expect(!finite, 0))
            restNonFinite(y);
    }

    // The lanes' outputs behind their filters, or, returning false where a
    // stage's output is not finite, the stages' outputs ahead of them.
    template <bool quiet, bool characters>
    [[gnu::always_inline]] bool laneOutputs(const T (&x)[N], qvxcSag<T> sag, V& result)
    {
        V in{};
        if constexpr (N == 2) {
            // two stages' lanes load as one pair; the idle lanes above them
            // feed no table lane and are never stored
            __builtin_memcpy(&in, x, sizeof(x));
        } else {
            #pragma GCC unroll 4
            for (int l = 0; l < lanes; ++l)
                in[l] = x[l < N ? l : 0];
        }
        #pragma GCC unroll 2
        for (int k = 0; k < Before; ++k) {
            V e;
            m_beforeLanes[k].run(in, e);
            in = e;
        }
        if constexpr (characters) {
            V e;
            m_preCharacter.run(in, e);
            in = e;
        }
        V a, g;
        m_shelf.run(in, a);
        m_millerPole.run(a, g);
        const V v = V{} + sag.amount;
        V out;
        if constexpr (Oversampled) {
            const V m = (m_lastGrid + g) * T(0.5);
            m_lastGrid = g;
            V s1, s2;
            m_interpolation.run(m, s1);
            m_interpolation.run(g, s2);
            V M, Lr;
            evaluate(s1, v, M, Lr);
            feedback<quiet>(M, Lr);
            const V d1 = M - m_idleRelative;
            // the second sub-sample reads the lanes' factors from the group again
            // rather than from spill slots, as qvxcTube3::oversampledStep does
            asm volatile("" ::: "memory");
            evaluate(s2, v, M, Lr);
            feedback<quiet>(M, Lr);
            const V d2 = M - m_idleRelative;
            // inverted before the decimation filter, so the result is returned as it is
            V q1, q2;
            m_decimation.run(-d1, q1);
            m_decimation.run(-d2, q2);
            V Z;
            m_couplingLow.run((q1 + q2) * T(0.5), Z);
            if constexpr (characters)
                m_postCharacter.run(Z, out);
            else
                out = Z;
        } else {
            V M, Lr, Z;
            evaluate(g, v, M, Lr);
            feedback<quiet>(M, Lr);
            m_couplingLow.run(M - m_idleRelative, Z);
            if constexpr (characters) {
                V R;
                m_postCharacter.run(Z, R);
                out = -R;
            } else {
                out = -Z;
            }
        }
        if (__builtin_expect(!allFinite(out), 0)) {
            result = out;
            return false;
        }
        if constexpr (After > 0) {
            out *= m_afterScale;
            #pragma GCC unroll 2
            for (int k = 0; k < After; ++k) {
                V e;
                m_afterLanes[k].run(out, e);
                out = e;
            }
        }
        result = out;
        return true;
    }

    // The lane step runs out of line, in the build of the sample loop that
    // calls it: by itself its vectors keep to registers and the group's
    // fields, where inside a whole amplifier's loop they were copied
    // between spill slots. The form and the build are chosen where the
    // lanes are packed, so a step makes one call.
    using LaneStep = void (*)(qvxcTubeGroup&, const T (&)[N], qvxcSag<T>, T (&)[N]);
    template <int form>
    [[gnu::noinline, gnu::target("avx2,fma")]] static void laneStepWide(qvxcTubeGroup& g, const T (&x)[N],
                                                                       qvxcSag<T> sag, T (&y)[N])
    {
        g.laneStep<(form & kQuiet) != 0, (form & kCharacters) != 0>(x, sag, y);
    }
    template <int form>
    [[gnu::noinline]] static void laneStepBaseline(qvxcTubeGroup& g, const T (&x)[N], qvxcSag<T> sag, T (&y)[N])
    {
        g.laneStep<(form & kQuiet) != 0, (form & kCharacters) != 0>(x, sag, y);
    }
    template <int form>
    LaneStep laneStepOf() const
    {
        return m_wide ? &laneStepWide<form> : &laneStepBaseline<form>;
    }
    LaneStep chooseLaneStep() const
    {
        switch (m_form) {
        case 0: return laneStepOf<0>();
        case kQuiet: return laneStepOf<kQuiet>();
        case kCharacters: return laneStepOf<kCharacters>();
        default: return laneStepOf<kQuiet | kCharacters>();
        }
    }

    // The push-pull stage's interpolation filters (the positive phase's in
    // lane 0, the negative one's in lane 1, idle lanes repeating lane 0),
    // previous phases and table lanes (each phase's position in both
    // tables' lanes, as the stage's own step reads them) where the stage
    // runs its plain push-pull step; else false.
    bool packPushPull()
    {
        Stage& st = *m_pushPull;
        if (st.m_configuration != 2 || !st.m_plainStep[m_c])
            return false;
        for (int l = 0; l < lanes; ++l) {
            const bool negative = l == 1;
            loadFilter(l, negative ? st.m_nyquistLowB : st.m_nyquistLow, m_pushPullInterpolation);
            m_pushPullLast[l] = st.m_topCutState[(negative ? 4 : 2) + m_c];
            m_pushPullScale[l] = st.m_table.scale;
        }
        for (int l = 0; l < tableLanes; ++l) {
            const int row = l % 2;
            m_pushPullRest[l] = st.m_lanes.restFraction[row];
            m_pushPullEdge[l] = st.m_lanes.edgeLow[row];
            loadEnds(l, st, m_pushPullEnds);
        }
        m_pushPullTable = st.m_stepTable.get();
        m_pushPullStep = choosePushPullStep();
        return true;
    }
    void unpackPushPull()
    {
        Stage& st = *m_pushPull;
        storeFilter(0, m_pushPullInterpolation, st.m_nyquistLow);
        storeFilter(1, m_pushPullInterpolation, st.m_nyquistLowB);
        st.m_topCutState[2 + m_c] = m_pushPullLast[0];
        st.m_topCutState[4 + m_c] = m_pushPullLast[1];
        m_pushPullInLanes = false;
    }

    // The pair's step, then qvxcTube3::pushPullStep (plain) on its phases.
    template <bool quiet, bool characters>
    [[gnu::always_inline]] T pushPullLaneStep(const T (&x)[N], qvxcSag<T> sag, T phaseScale, qvxcSag<T> outputSag)
    {
        V phases;
        if (__builtin_expect(!laneOutputs<quiet, characters>(x, sag, phases), 0))
            return pushPullAfterNonFinite(phases, phaseScale, outputSag);
        const V g = phases * phaseScale;
        const V m = (m_pushPullLast + g) * T(0.5);
        m_pushPullLast = g;
        V s1, s2;
        m_pushPullInterpolation.run(m, s1);
        m_pushPullInterpolation.run(g, s2);
        const T o1 = pushPullDifference(s1, outputSag);
        const T o2 = pushPullDifference(s2, outputSag);
        Stage& st = *m_pushPull;
        const T q1 = st.m_upperLow.runSecondOrderCarried(o1, m_c);
        const T q2 = st.m_upperLow.runSecondOrderCarried(o2, m_c);
        const T v = (q1 + q2) * T(0.5);
        const T Z = st.m_coupling.runFirstOrderCarried(v - st.m_idleRelative[m_c], m_c);
        const T y = -Z;
        if (__builtin_expect(!qvxIsFinite(y), 0))
            return pushPullRest();
        return y;
    }

    // qvxcTube3::pushPullSub at the phases' signals s (lanes 0 and 1): each
    // product rounded once and added to the rest fractions unfused, as the
    // stage's own step keeps them.
    [[gnu::always_inline]] T pushPullDifference(const V& s, qvxcSag<T> sag) const
    {
        V scaled = s * m_pushPullScale;
        asm("" : "+x"(scaled));
        W p;
        twice(scaled, p);
        p += m_pushPullRest;
        const W edge = m_pushPullEdge;
        const W from = p - edge;
        const W zero{};
        const WMask inside = (from >= zero) & (from < zero + T(Stage::tableSize - 1));
        W y;
        const auto rowOf = [t = m_pushPullTable](int l) { return t + (l % 2) * Stage::stepRowSize; };
        if (__builtin_expect(allSet(inside), 1))
            readTables(rowOf, p, edge, from, y);
        else
            readBeyond(rowOf, p, edge, m_pushPullEnds, y);
        // each table's positive phase less its negative one
        const W d = y - __builtin_shufflevector(y, y, 2, 3, 2, 3);
        return d[0] + sag.amount * (d[1] - d[0]);
    }
    // The push-pull step's NaN rule: the stage returns to rest, its
    // interpolation with it, and its next step is its own.
    [[gnu::cold, gnu::noinline]] T pushPullRest()
    {
        unpackPushPull();
        return m_pushPull->restAfterNonFinite(m_c);
    }
    // raw holds the pair's outputs ahead of their filters behind them.
    [[gnu::cold, gnu::noinline]] T pushPullAfterNonFinite(const V& raw, T phaseScale, qvxcSag<T> outputSag)
    {
        T y[N];
        for (int s = 0; s < N; ++s)
            y[s] = raw[s];
        restNonFinite(y);
        unpackPushPull();
        const T r = m_pushPull->processPushPull(phaseScale * y[0], phaseScale * y[1], outputSag, m_c);
        m_pushPullInLanes = packPushPull();
        return r;
    }

    using PushPullStep = T (*)(qvxcTubeGroup&, const T (&)[N], qvxcSag<T>, T, qvxcSag<T>);
    template <int form>
    [[gnu::noinline, gnu::target("avx2,fma")]] static T pushPullStepWide(qvxcTubeGroup& g, const T (&x)[N],
                                                                         qvxcSag<T> sag, T phaseScale,
                                                                         qvxcSag<T> outputSag)
    {
        return g.pushPullLaneStep<(form & kQuiet) != 0, (form & kCharacters) != 0>(x, sag, phaseScale, outputSag);
    }
    template <int form>
    [[gnu::noinline]] static T pushPullStepBaseline(qvxcTubeGroup& g, const T (&x)[N], qvxcSag<T> sag, T phaseScale,
                                                    qvxcSag<T> outputSag)
    {
        return g.pushPullLaneStep<(form & kQuiet) != 0, (form & kCharacters) != 0>(x, sag, phaseScale, outputSag);
    }
    template <int form>
    PushPullStep pushPullStepOf() const
    {
        return m_wide ? &pushPullStepWide<form> : &pushPullStepBaseline<form>;
    }
    PushPullStep choosePushPullStep() const
    {
        switch (m_form) {
        case 0: return pushPullStepOf<0>();
        case kQuiet: return pushPullStepOf<kQuiet>();
        case kCharacters: return pushPullStepOf<kCharacters>();
        default: return pushPullStepOf<kQuiet | kCharacters>();
        }
    }

    // y holds the stages' outputs, ahead of their filters behind them.
    [[gnu::cold, gnu::noinline]] void restNonFinite(T (&y)[N])
    {
        unpack();
        for (int s = 0; s < N; ++s) {
            if (!qvxIsFinite(y[s]))
                y[s] = m_stage[s]->restAfterNonFinite(m_c);
            y[s] = afterStage(s, y[s]);
        }
        m_inLanes = pack();
    }

    Stage* m_stage[N];  // not owned
    int m_c;            // the channel whose states the lanes hold
    bool m_inLanes;     // the states are in the lanes, the stages' own copies stale
    // m_form: kQuiet where every stage's cathode is quiet (else every lane
    // runs the live feedback), kCharacters where a stage runs a character
    // filter
    static constexpr int kQuiet = 1, kCharacters = 2;
    int m_form;
    bool m_wide = qvxWideIsa(); // the build of the sample loop the group steps in
    LaneStep m_laneStep;        // the lane step of m_form in that build
    Chains<Before> m_before; // the owner's filters, not owned
    Chains<After> m_after;
    std::array<T, N> m_afterGain;
    Lanes2 m_beforeLanes[Before > 0 ? Before : 1];
    Lanes2 m_afterLanes[After > 0 ? After : 1];
    V m_afterScale;
    Lanes2 m_preCharacter;  // pre-emphasis (1), or the identity
    Lanes2 m_postCharacter; // de-emphasis (4), or the identity
    Lanes1 m_shelf;       // cathode shelf (3)
    Lanes1 m_millerPole;  // Miller pole (9)
    Lanes1 m_cathode;     // cathode low pass of the feedback (6, or its twin 7)
    Lanes1 m_dcBlock;     // DC block of the feedback (11, or 12)
    Lanes1 m_deviation;   // deviation low pass (14, or 15)
    Lanes1 m_couplingLow; // output coupling (0)
    Lanes2 m_interpolation; // oversampled: interpolation low pass (22)
    Lanes2 m_decimation;    // oversampled: decimation low pass (23)
    V m_lastGrid;         // oversampled: the channel's previous grid signal
    V m_cathodeFactor;    // oversampled: the offset's factor in the next clip state
    V m_shift;            // the feedback factors at the step's rate
    V m_output;
    V m_restShiftOffset;
    V m_invMaxGain;
    V m_idleRelative;     // of the channel
    V m_clipOffset;       // of the channel, the state
    W m_scale, m_restFraction, m_edgeLow, m_clipInput; // per table lane
    W m_divider;          // -grid divider
    W m_slope, m_line;    // steepest lines relative to the rest
    const T* m_rows[tableLanes]; // each lane's step table row
    Ends m_ends;
    // The push-pull stage the two stages drive (drivePushPull), not owned;
    // null where they drive none
    Stage* m_pushPull = nullptr;
    bool m_pushPullInLanes = false; // its interpolation in the lanes, the stage's own copies stale
    PushPullStep m_pushPullStep;    // the pair's step of m_form and the push-pull step, in m_wide's build
    Lanes2 m_pushPullInterpolation; // interpolation low passes (22, and the negative phase's)
    V m_pushPullLast;               // each phase's previous signal
    V m_pushPullScale;              // the tables' scale
    W m_pushPullRest, m_pushPullEdge; // rest fractions and lowest positions, per table lane
    const T* m_pushPullTable;       // its step table, both rows
    Ends m_pushPullEnds;
};
