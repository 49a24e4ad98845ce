#include "dsp/circuit/qvxcTube3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "base/core/qvxPreparationDraws.h"
#include "dsp/filters/qvxNonFinite.h"
#include "dsp/filters/qvxParallel.h"
#include "dsp/filters/qvxSwitchWord.h"

namespace {

// Uniform 0..1999 per preparation; any thread may prepare a stage.
int drawTopCut()
{
    return int((qvxDrawForPreparation() >> 16) % 2000u);
}

template <typename T>
bool finiteBounded(T v)
{
    // Far beyond any tube or filter value; keeps products of two such values finite.
    return std::isfinite(v) && std::fabs(v) < T(1e12);
}

template <typename F>
bool firstOrderUsable(const F& f)
{
    return finiteBounded(f.m_foA1) && finiteBounded(f.m_foB0) && finiteBounded(f.m_foB1) &&
           std::fabs(f.m_foA1) <= 1;
}

template <typename F>
bool secondOrderUsable(const F& f)
{
    const auto& p = f.m_proc;
    if (!(finiteBounded(p.b0) && finiteBounded(p.b1) && finiteBounded(p.b2) && finiteBounded(p.a1) &&
          finiteBounded(p.a2)))
        return false;
    // inside (or on the edge of) the stability triangle
    const double slack = 1e-6;
    return std::fabs(double(p.a2)) <= 1 + slack && std::fabs(double(p.a1)) <= 1 + double(p.a2) + slack;
}

// The straight line used to build disabled stages.
template <typename T, int Q>
class identityTransfer : public qvxcLutTransferFunction<T, Q>
{
public:
    T transfer(T x) override { return x; }
};

} // namespace

void qvxSeedTubeTopCut(uint32_t seed)
{
    qvxSeedPreparationDraws(seed);
}

template <typename T, int Q>
qvxcTube3<T, Q>::qvxcTube3()
    : m_row(0),
      m_bias{},
      m_dynamicBiasAmount(0),
      m_shiftState{},
      m_topCutState{},
      m_idleOutputSeen{},
      m_plainStep{},
      m_idleOutput{},
      m_configuration(0),
      m_singleEnded(false),
      m_pushPull(false),
      m_inputLow(1),
      m_inputHigh(0),
      m_disabled(false),
      m_mu(0),
      m_invMu(0),
      m_biasShift{},
      m_biasShiftDecay(0),
      m_biasShiftStep(0),
      m_sampleRate(44100),
      m_clipInput{},
      m_gridDivider(0),
      m_nextStage(nullptr),
      m_outputScale(1),
      m_attenuation(1),
      m_triode(false),
      m_pentode(true),
      m_plateVolt(0),
      m_plateCurrent(0),
      m_idleCurrent(0),
      m_idleGrid(0),
      m_supplyVolt(0),
      m_clipCurrent(0),
      m_feedbackState{},
      m_feedbackGain(0),
      m_lineSlope{},
      m_lineBase{},
      m_maxGain(1),
      m_invMaxGain(1),
      m_maxSlope(1),
      m_invMaxSlope(1),
      m_bypassDb(0),
      m_bypassHz(-1),
      m_millerHz(-1),
      m_restShift(0),
      m_restOutput(0),
      m_tableShift(0),
      m_restIndex{},
      m_restFraction{},
      m_restEdgeLow{},
      m_restEdgeHigh{},
      m_restLine{},
      m_restPlacedShift(0),
      m_restGap(0),
      m_clipOffset{},
      m_idleRelative{},
      m_feedbackFactors{},
      m_restShiftOffset(0),
      m_stepLine{},
      m_trialRun(false),
      m_lanes{}
{
}

template <typename T, int Q>
T qvxcTube3<T, Q>::getBypassCutFrequency()
{
    return isSwitchOn(&m_params.cathodeUnbypassed) ? T(-1) : m_bypassHz;
}

template <typename T, int Q>
T qvxcTube3<T, Q>::getBypassGainDb()
{
    return isSwitchOn(&m_params.cathodeUnbypassed) ? T(0) : m_bypassDb;
}

template <typename T, int Q>
T qvxcTube3<T, Q>::transfer(T x)
{
    return T(plateCurrent(double(x)));
}

// Double in both engines, for the cut-off search and the tables: in float,
// 1 + exp(...) rounds to 1 once the exponential falls below 6e-8, and the
// current underflows to 0 some tens of volts above the cut-off the double
// engine finds. The cut-off sets the tables' range and the soft clip walks
// per entry, so a float stage would clip and sound otherwise; computed here,
// only the stored entries are rounded to the engine's type.
template <typename T, int Q>
double qvxcTube3<T, Q>::plateCurrent(double x) const
{
    const double Ep = double(m_plateVolt);
    const double mu = qvxSanitizedFloat(m_params.mu);
    const double ex = qvxSanitizedFloat(m_params.ex);
    const double kg1 = qvxSanitizedFloat(m_params.kg1);
    const double kp = qvxSanitizedFloat(m_params.kp);
    const double kvb = qvxSanitizedFloat(m_params.kvb);
    if (m_triode) {
        const double E1 = (Ep / kp) * std::log(1.0 + std::exp(kp * (1.0 / mu + x / std::sqrt(kvb + Ep * Ep))));
        const double Ip = std::pow(E1, ex) / kg1;
        return Ip < -10.0 ? -10.0 : Ip;
    }
    // pentode with the screen at 95 % of the plate voltage
    const double Eg2 = 0.95 * Ep;
    const double E1 = (Eg2 / kp) * std::log(1.0 + std::exp(kp * (x / Eg2 + 1.0 / mu)));
    const double Ip = std::pow(E1, ex) / kg1 * std::atan(Ep / kvb);
    return Ip > 0.0 ? Ip : 0.0;
}

template <typename T, int Q>
void qvxcTube3<T, Q>::operatingPoint()
{
    const T mu = rec(m_params.mu);
    const T Rk = rec(m_params.cathodeResistor);
    const T Rp = rec(m_params.plateLoad);
    const T ra = rec(m_params.plateResistance);
    const T clipLimit = rec(m_params.clipLimit);

    m_supplyVolt = rec(m_params.supplyVolt);
    if (m_row == 1)
        m_supplyVolt *= rec(m_params.saggedSupplyFactor);

    if (isTriode())
        m_clipCurrent = clipLimit * m_supplyVolt;
    else if (m_params.configuration == 3)
        m_clipCurrent = clipLimit * T(2) * m_supplyVolt / (T(1000) * Rk * (mu + T(1)) + T(100));
    else
        m_clipCurrent =
            clipLimit * T(2) * m_supplyVolt / (T(1000) * Rp + T(1000) * Rk * (mu + T(1)) + T(100));

    // 1001 marks the cases in which prepare sets the current itself
    m_plateCurrent = T(1000);
    switch (m_params.configuration) {
    case 0:
        m_plateCurrent = m_supplyVolt / (T(1000) * (Rp + ra + Rk * (mu + T(1))));
        break;
    case 3:
        if (isSwitchOn(&m_params.forceBias))
            m_plateCurrent = T(1001);
        else
            m_plateCurrent = m_supplyVolt / (T(1000) * (ra + Rk * (mu + T(1))));
        break;
    case 2:
        m_plateCurrent = T(1001);
        break;
    default:
        break;
    }
}

template <typename T, int Q>
void qvxcTube3<T, Q>::updateEffectiveSupply()
{
    switch (m_params.configuration) {
    case 0:
        m_plateVolt = m_supplyVolt - T(1000) * rec(m_params.plateLoad) * m_plateCurrent;
        break;
    case 2:
    case 3:
        m_plateVolt = T(0.98) * m_supplyVolt;
        break;
    default:
        m_plateVolt = T(1000);
        break;
    }
}

template <typename T, int Q>
T qvxcTube3<T, Q>::getMillerCutoff(T gain) const
{
    T C = rec(m_params.gridCathodeCap) + rec(m_params.gridPlateCap) * (gain + T(1));
    T R = rec(m_params.gridResistor) * T(1000);
    // written so that NaN takes the floor as well
    if (!(R > T(1e-12)))
        R = T(1e-12);
    if (!(C > T(1e-12)))
        C = T(1e-12);
    return T(1) / (T(6.283185) * R * C);
}

template <typename T, int Q>
T qvxcTube3<T, Q>::getMaxSlope() const
{
    const T* t = m_table.rows[m_row].data;
    T m = T(-1);
    for (int i = 0; i < tableSize - 1; ++i) {
        const T d = t[i + 1] - t[i];
        if (d > m)
            m = d;
    }
    return m * m_table.scale;
}

template <typename T, int Q>
typename qvxcTube3<T, Q>::Gains qvxcTube3<T, Q>::stageGains() const
{
    const T mu = rec(m_params.mu);
    const T Rp = rec(m_params.plateLoad);
    const T ra = rec(m_params.plateResistance);
    const T Rk = rec(m_params.cathodeResistor);
    Gains g;
    g.c = isSwitchOn(&m_params.cathodeUnbypassed) ? Rk * (mu + T(1)) : T(0);
    g.A = mu * Rp / (Rp + ra + g.c);
    g.Ab = mu * Rp / (Rp + ra);
    g.Au = mu * Rp / (Rp + ra + Rk * (mu + T(1)));
    return g;
}

template <typename T, int Q>
void qvxcTube3<T, Q>::prepare(T sampleRate, qvxcTubeParams* params)
{
    // A rate that is not a positive number would put NaN into every design.
    if (!(sampleRate > T(0)) || !std::isfinite(sampleRate))
        sampleRate = T(44100);

    m_params = *params;
    m_table.freeTables();
    m_row = 0;
    m_millerHz = T(-1);
    m_shiftState[0] = m_shiftState[1] = T(0);

    // The repair stays in the caller's record; the copy keeps the old value.
    if (!(qvxSanitizedFloat(params->biasShiftTime) > 0.02f))
        params->biasShiftTime = 25.0f;
    const T biasShiftTime = T(qvxSanitizedFloat(params->biasShiftTime));

    m_triode = isTriode();
    m_pentode = !m_triode;
    m_configuration = m_params.configuration;
    m_singleEnded = m_configuration == 3;
    m_pushPull = m_configuration == 2;
    m_sampleRate = sampleRate;
    // Configurations the stage has no operating point for run as a bypass.
    m_disabled = isSwitchOn(&m_params.disabled) ||
                 (m_configuration != 0 && m_configuration != 2 && m_configuration != 3);

    const Gains gains = stageGains();
    const T mu = rec(m_params.mu);
    const T Rp = rec(m_params.plateLoad);
    const T clipLimit = rec(m_params.clipLimit);
    const T supplyVolt = rec(m_params.supplyVolt);

    m_feedbackState[0] = m_feedbackState[1] = T(0);
    const T feedbackDb = rec(m_params.plateGridFeedbackDb);
    m_feedbackGain = feedbackDb == T(qvxSilenceDb) ? T(0) : qvxDbToLin(feedbackDb) / gains.A;

    m_outputScale = m_triode ? T(1) : mu * T(0.005) * Rp * T(1000);

    if (m_triode)
        m_inputHigh = (T(1) + gains.c / T(300)) * T(10) * (T(0.5) + T(0.5) * clipLimit) *
                      (T(100) / mu) * (supplyVolt / T(250));
    else
        m_inputHigh = supplyVolt * T(2.5) / mu + T(150);

    m_attenuation = qvxDbToLin(rec(m_params.attenuationDb));

    // Cut-off: the first whole grid voltage from 0 down at which no current flows.
    operatingPoint();
    updateEffectiveSupply();
    m_inputLow = T(-201);
    for (int n = 0; n >= -199; --n) {
        if (!(plateCurrent(double(n)) > 0.0)) {
            m_inputLow = T(n - 1);
            break;
        }
    }

    m_mu = mu;
    m_invMu = T(1) / m_mu;
    m_biasShift[0] = m_biasShift[1] = T(0);
    m_biasShiftDecay = T(1) - (T(1) - rec(m_params.biasShiftDecay)) * T(44100) / sampleRate;
    m_biasShiftStep = rec(m_params.biasShiftScale) / m_mu;
    m_gridDivider = T(0);

    // Softness of the clip walk: 0 hard, 1 gives sqrt(0.99).
    const T s = rec(m_params.clipSoftness);
    T u = T(0.99) * std::log(T(1) + T(199) * std::pow(s, T(0.25))) / std::log(T(200));
    if (!(u > T(0))) // a negative softness gives NaN: hard
        u = T(0);
    if (u > T(0.99))
        u = T(0.99);
    const T softness = std::sqrt(u);

    if (m_disabled && !usableRange()) {
        m_inputLow = T(-1);
        m_inputHigh = T(1);
    }
    prepareTable(gains, softness);
    prepareFilters(gains, biasShiftTime);

    if (!m_disabled && !(usable() && runsStable())) {
        // A record that yields no working stage (zero or absurd values, a tube
        // index outside the table) becomes a clean bypass rather than NaN or
        // runaway output.
        m_disabled = true;
        if (!usableRange()) {
            m_inputLow = T(-1);
            m_inputHigh = T(1);
        }
        prepareTable(gains, softness);
        prepareFilters(gains, biasShiftTime);
        if (!std::isfinite(m_maxSlope) || m_maxSlope == T(0)) {
            m_maxSlope = T(1);
            m_invMaxSlope = T(1);
        }
        if (!std::isfinite(m_feedbackGain))
            m_feedbackGain = T(0);
        if (!std::isfinite(m_millerHz))
            m_millerHz = T(-1);
        if (!std::isfinite(m_bypassHz) || !std::isfinite(m_bypassDb)) {
            m_bypassHz = T(-1);
            m_bypassDb = T(0);
        }
    }
    startAtRest();
}

// The tables follow from the record's tube, supply, bias, load and clip
// words, the range and whether the stage is a bypass, and from nothing the
// rate or the filters set: stages that agree on those share one build.
template <typename T, int Q>
void qvxcTube3<T, Q>::prepareTable(const Gains& gains, T softness)
{
    const typename Tables::Key key = tableKey();
    typename Tables::Shared tables = Tables::find(key);
    if (!tables) {
        buildTable(gains, softness);
        auto built = std::make_unique<Tables>();
        built->lut.swapWith(m_table);
        typename Tables::Prepared& p = built->prepared;
        p.plateVolt = m_plateVolt;
        p.plateCurrent = m_plateCurrent;
        p.supplyVolt = m_supplyVolt;
        p.clipCurrent = m_clipCurrent;
        std::copy(&m_bias[0][0], &m_bias[0][0] + 4, &p.bias[0][0]);
        p.idleCurrent = m_idleCurrent;
        p.idleGrid = m_idleGrid;
        p.maxSlope = m_maxSlope;
        p.maxGain = m_maxGain;
        p.invMaxGain = m_invMaxGain;
        p.invMaxSlope = m_invMaxSlope;
        for (int row = 0; row < 2; ++row) {
            p.clipInput[row] = m_clipInput[row];
            p.lineSlope[row] = m_lineSlope[row];
            p.lineBase[row] = m_lineBase[row];
        }
        tables = Tables::publish(key, std::move(built));
    }
    adoptTables(std::move(tables));
}

// Every input buildTable reads, as the build reads it.
template <typename T, int Q>
typename qvxcTube3<T, Q>::Tables::Key qvxcTube3<T, Q>::tableKey() const
{
    typename Tables::Key key;
    key.add(m_triode);
    key.add(m_disabled);
    key.add(m_params.configuration);
    key.add(isSwitchOn(&m_params.forceBias));
    key.add(isSwitchOn(&m_params.cathodeUnbypassed));
    for (const float* word : {&m_params.mu, &m_params.ex, &m_params.kg1, &m_params.kp, &m_params.kvb,
                              &m_params.biasVolt, &m_params.saggedSupplyFactor, &m_params.supplyVolt,
                              &m_params.biasAdjust, &m_params.biasClass, &m_params.clipLimit,
                              &m_params.clipSoftness, &m_params.cathodeResistor, &m_params.plateLoad,
                              &m_params.plateResistance})
        key.add(qvxSanitizedFloat(*word));
    key.add(m_inputLow);
    key.add(m_inputHigh);
    return key;
}

// The stage reads tables, whether it built them or another stage did, and
// takes the values the build left beside them.
template <typename T, int Q>
void qvxcTube3<T, Q>::adoptTables(typename Tables::Shared tables)
{
    const typename Tables::Prepared& p = tables->prepared;
    m_plateVolt = p.plateVolt;
    m_plateCurrent = p.plateCurrent;
    m_supplyVolt = p.supplyVolt;
    m_clipCurrent = p.clipCurrent;
    std::copy(&p.bias[0][0], &p.bias[0][0] + 4, &m_bias[0][0]);
    m_idleCurrent = p.idleCurrent;
    m_idleGrid = p.idleGrid;
    m_maxSlope = p.maxSlope;
    m_maxGain = p.maxGain;
    m_invMaxGain = p.invMaxGain;
    m_invMaxSlope = p.invMaxSlope;
    for (int row = 0; row < 2; ++row) {
        m_clipInput[row] = p.clipInput[row];
        m_lineSlope[row] = p.lineSlope[row];
        m_lineBase[row] = p.lineBase[row];
    }
    if (m_disabled)
        m_attenuation = m_outputScale = T(1);
    m_row = 2;
    setClipState(0, T(0));
    setClipState(1, T(0));
    m_table.viewOf(tables->lut);
    // the new step table is in place before the old one goes
    m_stepTable = Tables::stepTable(tables, T(0));
    m_tableShift = T(0);
    m_tables = std::move(tables);
}

template <typename T, int Q>
void qvxcTube3<T, Q>::buildTable(const Gains& gains, T softness)
{
    const T Rk = rec(m_params.cathodeResistor);
    const T Rp = rec(m_params.plateLoad);
    const bool forceBias = isSwitchOn(&m_params.forceBias);

    for (m_row = 0; m_row < 2; ++m_row) {
        const int row = m_row;
        operatingPoint();
        updateEffectiveSupply();
        // the model and its grid in double, as the cut-off search: see plateCurrent
        m_table.fillTableWide(m_inputLow, m_inputHigh, [this](double x) { return plateCurrent(x); }, row);

        T b;
        T g = T(1);
        if (m_triode) {
            b = Rk * m_plateCurrent * T(1000); // the cathode voltage
        } else if (forceBias) {
            b = rec(m_params.biasVolt);
            m_plateCurrent = m_table.lookup(b, row);
        } else if (m_configuration == 2) {
            m_plateCurrent = (T(0.4) + T(0.5) * rec(m_params.biasClass)) * m_clipCurrent;
            b = m_table.inverseLookup(m_plateCurrent, row, nullptr);
        } else {
            b = -(Rk * m_plateCurrent * T(1000));
            g = m_plateCurrent / m_table.lookup(b, row);
        }

        m_bias[row][0] = m_bias[row][1] = rec(m_params.biasAdjust) + b;
        if (row == 0) {
            m_idleCurrent = m_plateCurrent;
            m_idleGrid = b;
        }

        if (m_triode) {
            // to plate volts, then scaled so that the slope at the bias point is A
            m_table.scaleTable(row, Rp * T(1000));
            const T d = m_table.lookup(m_bias[row][0] + T(0.01), row) -
                        m_table.lookup(m_bias[row][0] - T(0.01), row);
            g = gains.A / (d * T(50));
        }
        m_table.scaleTable(row, g);

        // Soft clip: from the first entry above the limit on, each entry above
        // it rises by the previous rise times the softness.
        T* t = m_table.rows[row].data;
        const T limit = m_clipCurrent;
        bool clipping = false;
        T rise = T(0);
        for (int i = 0; i < tableSize; ++i) {
            if (!(t[i] > limit))
                continue;
            if (!clipping) {
                clipping = true;
                // the entry keeps its value; with no entry before it, the
                // table's first rise continues
                rise = i > 0 ? t[i] - t[i - 1] : t[1] - t[0];
            } else {
                rise *= softness;
                t[i] = t[i - 1] + rise;
            }
        }

        if (m_pushPull) {
            const T centre = m_table.lookup(m_bias[row][0], row);
            for (int i = 0; i < tableSize; ++i)
                t[i] -= centre;
        }
        m_table.scaleTable(row, T(1));

        findSteepestLine(row);

        if (row == 0) {
            m_maxSlope = getMaxSlope();
            m_maxGain = m_triode ? gains.A : m_maxSlope * m_outputScale;
            m_invMaxGain = T(1) / m_maxGain;
            m_invMaxSlope = T(1) / m_maxSlope;
        }
        m_clipInput[row] = m_table.inverseLookup(m_clipCurrent, row, nullptr);
        setClipState(0, T(0));
        setClipState(1, T(0));

        if (m_disabled) {
            m_bias[row][0] = m_bias[row][1] = T(0);
            m_maxGain = m_invMaxGain = m_attenuation = m_outputScale = T(1);
            makeStraightLine(row);
            // A bypass has no grid-current limit and no deviation from its line.
            findSteepestLine(row);
            m_clipInput[row] = m_inputHigh;
        }
    }
    m_row = 2;
    // The guard entry past each table's last continues the end slope, so the
    // steps' interpolation needs no clamp where a position rounds up onto the
    // last entry (the storage keeps room past the last entry).
    for (int row = 0; row < 2; ++row) {
        T* t = m_table.rows[row].data;
        t[tableSize] = t[tableSize - 1] + m_table.slopeHigh;
    }
}

// The entries as the steps took them less shift, each difference in the
// entries' type: the tables stay as they are, so any shift starts afresh.
// A rest on the audio thread derives the shift it has, which changes
// nothing: only a preparation (or a test that moves the rest) looks up
// another step table.
template <typename T, int Q>
void qvxcTube3<T, Q>::shiftStepTable(T shift)
{
    if (!m_stepTable || shift == m_tableShift || (std::isnan(shift) && std::isnan(m_tableShift)))
        return;
    m_stepTable = Tables::stepTable(m_tables, shift);
    m_tableShift = shift;
}

template <typename T, int Q>
void qvxcTube3<T, Q>::makeStraightLine(int row)
{
    T* t = m_table.rows[row].data;
    const T step = (m_inputHigh - m_inputLow) / T(tableSize);
    // in double: in float, i * step near 200 rounds by 1e-5, and a bypass's
    // line would bend by 1e-4 of its gain from one entry to the next
    for (int i = 0; i < tableSize; ++i)
        t[i] = T(double(m_inputLow) + double(i) * double(step));
    m_table.scaleTable(row, T(1));
}

template <typename T, int Q>
void qvxcTube3<T, Q>::findSteepestLine(int row)
{
    const T* t = m_table.rows[row].data;
    int j = 1;
    T best = T(-1);
    for (int i = 1; i < tableSize; ++i) {
        const T rise = t[i] - t[i - 1];
        if (rise > best) {
            best = rise;
            j = i;
        }
    }
    const T rise = t[j] - t[j - 1];
    m_lineBase[row] = t[j] - T(j) * rise;
    m_lineSlope[row] = (t[j] - m_lineBase[row]) / T(j);
}

template <typename T, int Q>
void qvxcTube3<T, Q>::prepareFilters(const Gains& gains, T biasShiftTime)
{
    const T fs = m_sampleRate;
    const T mu = rec(m_params.mu);
    const T Rp = rec(m_params.plateLoad);
    const T ra = rec(m_params.plateResistance);
    const T Rk = rec(m_params.cathodeResistor);
    const T Rg = rec(m_params.gridResistor);
    const T Ck = rec(m_params.cathodeCapacitor);
    const bool unbypassed = isSwitchOn(&m_params.cathodeUnbypassed);

    m_coupling.setSampleRate(fs);
    m_coupling.setGain(isSwitchOn(&m_params.normalizeGain) ? m_invMaxGain : m_attenuation * m_outputScale);
    if (m_configuration == 3) {
        m_coupling.setFrequency(T(15000));
        m_coupling.setType(Filter::typeLowPass);
    } else {
        m_coupling.setFrequency(rec(m_params.couplingHz));
        m_coupling.setType(Filter::typeHighPass);
    }
    m_kiloLow.setupLP(fs, T(1000), T(0.5));

    if (m_configuration == 0) {
        // The steps feed the coupling filter the output less the reference, so
        // its idle input is 0: start from rest, with no step to ring out.
        for (int c = 0; c < 2; ++c) {
            m_coupling.m_proc.x1[c] = m_coupling.m_proc.x2[c] = T(0);
            m_coupling.m_proc.y1[c] = m_coupling.m_proc.y2[c] = T(0);
            m_coupling.m_proc.carry[c] = T(0);
        }
    }

    m_dynamicBiasAmount = rec(m_params.dynamicBiasAmount);
    m_biasShiftLow.setupLP(fs, biasShiftTime, T(0.5));
    m_biasShiftLow2x.setupLP(T(2) * fs, biasShiftTime, T(0.5));
    m_biasShiftLow.setGain(m_dynamicBiasAmount * T(0.75) * T(0.3));
    m_biasShiftLow2x.setGain(m_dynamicBiasAmount * T(0.75) * T(0.3));

    const T auxHz = rec(m_params.auxHighPassHz);
    m_auxHighPass.setupHP(fs, auxHz > T(0) ? auxHz : T(125), T(0.5));
    m_biasSlowLow.setupLP(fs, biasShiftTime > T(0) ? biasShiftTime : T(25), T(0.5));
    m_biasSlowLow.setGain(m_dynamicBiasAmount * T(0.75));
    m_biasShiftHigh.setupHP(fs, biasShiftTime, T(0.5));

    m_millerHz = getMillerCutoff(gains.A);
    const T millerLimited = m_millerHz < T(35000) ? m_millerHz : T(35000);
    m_millerInput.setupLP(fs, millerLimited, T(0.5));
    m_miller.setupLP(fs, millerLimited, T(0.5));
    m_miller2x.setupLP(T(2) * fs, millerLimited, T(0.5));
    if (millerLimited > fs / T(2)) {
        m_miller.setupFlat(false);
        m_miller2x.setupFlat(false);
    }

    const T P = qvxParallel(T(1000) * Rp, T(1000) * Rk * (mu + T(1)));
    m_gridDivider = P / (P + T(1000) * ra + T(1000) * Rg);

    const T Rc = T(1000) * (Rp + ra) / (mu + T(1)); // seen into the cathode
    T R = qvxParallel(T(1000) * Rk, Rc);
    T C = Ck * T(1e-6);
    if (!(R > T(1e-12)))
        R = T(1e-12);
    if (!(C > T(1e-12)))
        C = T(1e-12);
    m_bypassHz = T(1) / (T(6.283185) * R * C);
    m_bypassDb = unbypassed ? T(0) : -qvxLinToDb(gains.Ab / gains.Au);
    T h = unbypassed ? T(0) : (T(1) - qvxDbToLin(m_bypassDb)) * rec(m_params.cathodeTrebleBoost) * T(0.95);
    if (!(h > T(0)))
        h = T(0);
    if (h > T(0.95))
        h = T(0.95);
    m_bypassLow.setupLP(fs, m_bypassHz, T(0.5));
    m_bypassLow2x.setupLP(T(2) * fs, m_bypassHz, T(0.5));
    m_bypassLow.setGain(h);
    m_bypassLow2x.setGain(h);
    m_bypassDc.setupHP(fs, T(1), T(0.5));
    m_bypassDc2x.setupHP(T(2) * fs, T(1), T(0.5));
    m_bypassDc.setGain(unbypassed ? T(0) : m_invMaxGain);
    m_bypassDc2x.setGain(unbypassed ? T(0) : m_invMaxGain);

    m_topCut.setupLP(fs, T(15500 + drawTopCut()), T(0.7));
    for (T& v : m_topCutState)
        v = T(0);
    m_phaseHistory[0] = m_phaseHistory[1] = PhaseHistory{};

    m_nyquistLow.setupLP(fs, fs / T(2), T(0.7));
    m_nyquistLowB.setupLP(fs, fs / T(2), T(0.7));
    m_upperLow.setupLP(fs, T(0.375) * fs, T(0.7));

    m_idleOutput[0] = m_idleOutput[1] = m_table.lookup(m_bias[0][0], 0);
    m_idleOutputSeen[0] = m_idleOutputSeen[1] = false;
    m_plainStep[0] = m_plainStep[1] = false;

    setCharacter(fs, m_params.character);

    if (m_pentode) {
        m_bypassLow2x.setupFlat(true);
        m_bypassLow.setupFlat(true);
        m_cathodeShelf.setupFlat(false);
    }

    const T headroom = rec(m_params.extraHeadroom);
    m_preEmphasis.setGainDB(-headroom);
    m_preEmphasisB.setGainDB(-headroom);
    if (m_triode) {
        m_deEmphasis.setGainDB(headroom);
        m_deEmphasisB.setGainDB(headroom);
    }
    if (m_triode && !unbypassed)
        m_cathodeShelf.setupLSm(fs, m_bypassHz, T(0.45) * m_bypassDb * h, T(0.5));
    else
        m_cathodeShelf.setupFlat(false);

    if (m_disabled) {
        for (Filter* f : {&m_coupling, &m_preEmphasis, &m_preEmphasisB, &m_deEmphasis, &m_deEmphasisB,
                          &m_cathodeShelf, &m_topCut, &m_miller, &m_miller2x})
            f->setupFlat(false);
        for (Filter* f : {&m_biasShiftLow, &m_biasShiftLow2x, &m_bypassDc2x, &m_bypassDc, &m_bypassLow2x,
                          &m_bypassLow})
            f->setupFlat(true);
        m_idleCurrent = T(0);
        m_idleGrid = T(0);
        m_gridDivider = T(0);
    }

    m_shelfA.setupHSm(fs, T(500), T(0), T(0.5));
    m_shelfB.setupHSm(fs, T(500), T(0), T(0.5));
    m_tenHzLow.setupLP(fs, T(10), T(0.5));
}

template <typename T, int Q>
void qvxcTube3<T, Q>::setCharacter(T sampleRate, int character)
{
    struct Band
    {
        int type;
        double hz, dB, q;
    };
    static const Band pre[16] = {
        {1, 2300, -4, 0.3}, {3, 2500, 3, 0.2},  {1, 4400, -8, 0.35}, {1, 620, -6, 0.3},
        {1, 1430, 0, 0.3},  {1, 100, 0, 0.7},   {1, 3400, -8, 0.35}, {1, 200, 8, 0.5},
        {1, 300, 8, 0.5},   {1, 400, 8, 0.5},   {1, 500, 8, 0.5},    {1, 600, 8, 0.5},
        {1, 700, 8, 0.5},   {3, 4000, 18, 0.5}, {3, 2000, 18, 0.5},  {3, 1400, 12, 0.5},
    };
    static const Band de[16] = {
        {1, 2300, 4, 0.3},  {3, 2500, -8, 0.2}, {1, 4400, 12, 0.35}, {1, 620, 6, 0.3},
        {1, 1430, -3, 0.5}, {1, 1000, 0, 0.7},  {1, 3400, 8, 0.35},  {1, 200, -8, 0.5},
        {1, 300, -4, 0.25}, {1, 600, -4, 0.35}, {1, 500, -8, 0.5},   {1, 600, -4, 0.25},
        {1, 1400, -8, 0.75}, {4, 4000, 0, 0.7}, {4, 2000, 0, 0.7},   {4, 2900, 0, 1.0},
    };

    m_preEmphasis.clearHistory();
    m_deEmphasis.clearHistory();
    m_preEmphasis.setSampleRate(sampleRate);
    m_deEmphasis.setSampleRate(sampleRate);
    if (character >= 0 && character < 16) {
        const auto apply = [](Filter& f, const Band& b) {
            f.setType(b.type);
            f.setFrequency(T(b.hz));
            f.setBandGainDB(T(b.dB));
            f.setQ(T(b.q));
            f.setGainDB(T(0));
        };
        apply(m_preEmphasis, pre[character]);
        apply(m_deEmphasis, de[character]);
    }
    m_preEmphasisB = m_preEmphasis;
    m_deEmphasisB = m_deEmphasis;
}

template <typename T, int Q>
void qvxcTube3<T, Q>::linkNextStage(qvxcTube3* next, T frequency)
{
    m_kiloLow.setFrequency(frequency);
    m_nextStage = next;
    next->m_cathodeShelf.setupLS(m_sampleRate, T(320), T(-2), T(0.5));
    m_cathodeShelf.setupLS(m_sampleRate, T(320), T(-2), T(0.5));
}

template <typename T, int Q>
T qvxcTube3<T, Q>::getGainFactor() const
{
    if (isSwitchOn(&m_params.normalizeGain))
        return T(1);
    return m_maxGain * m_attenuation;
}

template <typename T, int Q>
bool qvxcTube3<T, Q>::usableRange() const
{
    return finiteBounded(m_inputLow) && finiteBounded(m_inputHigh) && m_inputHigh - m_inputLow > T(1e-3);
}

template <typename T, int Q>
bool qvxcTube3<T, Q>::usable() const
{
    if (!usableRange() || !finiteBounded(m_table.scale) || !finiteBounded(m_table.slopeLow) ||
        !finiteBounded(m_table.slopeHigh))
        return false;
    for (int row = 0; row < 2; ++row) {
        const T* t = m_table.rows[row].data;
        for (int i = 0; i < tableSize; ++i)
            if (!finiteBounded(t[i]))
                return false;
        if (!finiteBounded(m_bias[row][0]) || !finiteBounded(m_clipInput[row]) ||
            !finiteBounded(m_lineSlope[row]) || !finiteBounded(m_lineBase[row]))
            return false;
    }
    if (!finiteBounded(m_gridDivider) || !finiteBounded(m_invMaxGain) || !finiteBounded(m_idleOutput[0]))
        return false;
    for (const Filter* f : {&m_coupling, &m_cathodeShelf, &m_bypassLow, &m_bypassLow2x, &m_miller,
                            &m_bypassDc, &m_bypassDc2x, &m_biasShiftLow, &m_biasShiftLow2x})
        if (!firstOrderUsable(*f))
            return false;
    for (const Filter* f : {&m_preEmphasis, &m_preEmphasisB, &m_deEmphasis, &m_nyquistLow, &m_nyquistLowB,
                            &m_upperLow})
        if (!secondOrderUsable(*f))
            return false;
    return true;
}

// The bias feedback closes a loop around the tables; records far outside any
// real circuit (a huge dynamic bias amount, say) make it diverge. Drives the
// prepared stage hard through every step and puts all it changed back.
template <typename T, int Q>
bool qvxcTube3<T, Q>::runsStable()
{
    Filter* const used[] = {&m_coupling,    &m_preEmphasis,    &m_preEmphasisB, &m_cathodeShelf,
                            &m_deEmphasis,  &m_bypassLow,      &m_bypassLow2x,  &m_miller,
                            &m_bypassDc,    &m_bypassDc2x,     &m_biasShiftLow, &m_biasShiftLow2x,
                            &m_nyquistLow,  &m_nyquistLowB,    &m_upperLow};
    std::vector<Filter> saved;
    saved.reserve(std::size(used));
    for (Filter* f : used)
        saved.push_back(*f);
    T topCut[6];
    std::copy(std::begin(m_topCutState), std::end(m_topCutState), topCut);

    const T span = m_inputHigh - m_inputLow;
    const T amplitude = T(0.5) * span;
    const T bound = T(1e4) * (span + T(1));
    bool stable = true;
    // The trial must see a NaN the stage makes, not the NaN rule's reset of it.
    m_trialRun = true;
    // It starts from empty filters, reading the tables as they are, the
    // bias feedback's low pass on the deviation itself.
    m_restOutput = T(0);
    m_restShift = T(0);
    m_restGap = T(0);
    placeRest(T(0));
    for (int step = 0; step < 3 && stable; ++step) {
        for (int n = 0; n < 2048; ++n) {
            const T x = n < 1536 ? amplitude * T(std::sin(0.05 * n)) : T(0);
            T y;
            if (step == 0)
                y = processSample(x, T(1), 0);
            else if (step == 1)
                y = processSampleOversampled(x, T(1), 0);
            else
                y = processPushPull(x, -x, T(1), 0);
            if (!(std::fabs(y) < bound * std::fabs(m_coupling.m_gain) + bound) ||
                !(std::fabs(clipState(0)) < bound)) {
                stable = false;
                break;
            }
        }
    }

    m_trialRun = false;
    for (size_t i = 0; i < std::size(used); ++i)
        *used[i] = saved[i];
    std::copy(std::begin(topCut), std::end(topCut), m_topCutState);
    setClipState(0, T(0));
    setClipState(1, T(0));
    m_idleOutput[0] = m_idleOutput[1] = m_table.lookup(m_bias[0][0], 0);
    m_idleOutputSeen[0] = m_idleOutputSeen[1] = false;
    m_plainStep[0] = m_plainStep[1] = false;
    return stable;
}

// Started from zero, the bias feedback would have to climb to its idle values
// through its slow filters, and the stage would ring for seconds after every
// preparation even with silence at its input. So every filter the steps run
// starts empty, and those of the feedback start where silence at full supply
// leaves them: the shift c that holds itself (c = -P, P the dynamic-bias low
// pass of the deviation at c), the cathode low pass at the idle output and
// the DC blocks and the oversampled feedback (fed the output less the
// reference) at rest.
template <typename T, int Q>
void qvxcTube3<T, Q>::startAtRest()
{
    for (Filter* f : {&m_coupling, &m_preEmphasis, &m_preEmphasisB, &m_cathodeShelf, &m_deEmphasis,
                      &m_deEmphasisB, &m_bypassLow, &m_bypassLow2x, &m_miller, &m_miller2x, &m_bypassDc,
                      &m_bypassDc2x, &m_topCut, &m_biasShiftLow, &m_biasShiftLow2x, &m_nyquistLow,
                      &m_nyquistLowB, &m_upperLow})
        f->clearHistory();
    m_phaseHistory[0] = m_phaseHistory[1] = PhaseHistory{};

    // the search reads the tables as they are, from any placement
    m_restOutput = T(0);
    placeRest(T(0));
    const auto dcGain = [](const Filter& f) { return (f.m_foB0 + f.m_foB1) / (T(1) - f.m_foA1); };
    const T shiftGain = dcGain(m_biasShiftLow);
    const auto residual = [&](T c) {
        setClipState(0, c);
        T D;
        evaluate(T(0), qvxcSag<T>{T(0)}, 0, D);
        return c + shiftGain * D;
    };

    T shift = T(0);
    if (shiftGain != T(0) && std::isfinite(shiftGain)) {
        T lo = -(m_inputHigh - m_inputLow) - T(1);
        T hi = -lo;
        for (int i = 0; i < 40 && residual(lo) > T(0); ++i)
            lo *= T(2);
        for (int i = 0; i < 40 && residual(hi) < T(0); ++i)
            hi *= T(2);
        // Without a sign change (or with NaN) the feedback finds its own way from 0.
        if (residual(lo) <= T(0) && residual(hi) >= T(0)) {
            for (int i = 0; i < 400; ++i) {
                const T mid = lo + (hi - lo) * T(0.5);
                if (mid == lo || mid == hi)
                    break;
                (residual(mid) < T(0) ? lo : hi) = mid;
            }
            shift = std::fabs(residual(lo)) < std::fabs(residual(hi)) ? lo : hi;
        }
    }

    m_restShift = shift;
    // The push-pull step has no bias feedback: a pair rests at its bias.
    placeRest(m_pushPull ? T(0) : shift);
    // Both channels rest alike: the rest is found once, on the tables as
    // they are.
    setClipState(0, m_restShift);
    T L;
    const T M = evaluateLine(T(0), qvxcSag<T>{T(0)}, 0, L, m_restLine);
    // the deviation's low pass holds D and -shift, counted from themselves
    m_restGap = M - L;
    // The steps read the tables relative to this output, and the cathode low
    // pass runs on what they read: at rest it holds nothing. A pair's step
    // reads its centred tables as they are, so its rest output counts as 0.
    m_restOutput = m_pushPull ? T(0) : M;
    for (int c = 0; c < 2; ++c)
        restChannel(c);
}

// Where the steps count their positions from: the entry under the grid at
// rest (no signal, clip state shift) of each table, found in double so that
// the rest index plus fraction is the position the plain formula gives.
template <typename T, int Q>
void qvxcTube3<T, Q>::placeRest(T shift)
{
    // the clip states stay where they are, counted from the new placement
    const T held[2] = {clipState(0), clipState(1)};
    m_restPlacedShift = shift;
    for (int row = 0; row < 2; ++row) {
        const double u = (double(m_bias[row][0]) - double(m_table.low) - double(shift)) * double(m_table.scale);
        double i = std::isfinite(u) ? std::floor(u) : 0.0;
        i = std::clamp(i, 0.0, double(tableSize - 2));
        m_restIndex[row] = int32_t(i);
        m_restFraction[row] = std::isfinite(u) ? T(u - i) : T(0);
        m_restEdgeLow[row] = T(-i);
        m_restEdgeHigh[row] = T(double(tableSize - 1) - i);
        m_restLine[row] = T(i * double(m_lineSlope[row]) + double(m_lineBase[row]));
    }
    for (int c = 0; c < 2; ++c)
        setClipState(c, held[c]);
    deriveStepFactors();
}

template <typename T, int Q>
void qvxcTube3<T, Q>::deriveStepFactors()
{
    const auto factors = [this](const Filter& cathode, const Filter& dc, const Filter& shift) {
        FeedbackFactors k;
        k.cathode = dc.m_foB0 * cathode.m_foB0;
        k.shift = shift.m_foB0 * m_invMaxGain;
        k.shiftCarry = shift.m_foB1 * m_invMaxGain;
        k.output = k.cathode - k.shift;
        const auto passesNothing = [](const Filter& f) { return f.m_foB0 == T(0) && f.m_foB1 == T(0); };
        k.cathodeQuiet = passesNothing(cathode) || passesNothing(dc);
        return k;
    };
    m_feedbackFactors[0] = factors(m_bypassLow, m_bypassDc, m_biasShiftLow);
    m_feedbackFactors[1] = factors(m_bypassLow2x, m_bypassDc2x, m_biasShiftLow2x);
    m_restShiftOffset = m_restShift - m_restPlacedShift;
    const auto& pos = m_nyquistLow.m_proc;
    const auto& neg = m_nyquistLowB.m_proc;
    m_phaseLanes = PhaseLanes{{pos.b0, neg.b0}, {pos.b1, neg.b1}, {pos.b2, neg.b2}, {pos.a1, neg.a1}, {pos.a2, neg.a2}};
    for (int c = 0; c < 2; ++c)
        m_plainStep[c] = m_idleOutputSeen[c] && charactersPassedBy();
    for (int lane = 0; lane < 4; ++lane) {
        const int row = lane & 1;
        m_lanes.scale[lane] = m_table.scale;
        m_lanes.restFraction[lane] = m_restFraction[row];
        m_lanes.edgeLow[lane] = m_restEdgeLow[row];
        m_lanes.clipInput[lane] = m_clipInput[row];
        m_lanes.mix[lane] = lane < 2 ? -m_gridDivider : m_lineSlope[row];
    }
    // in double: the line and the rest output are hundreds of volts, their
    // difference with the gap is near 0
    for (int row = 0; row < 2; ++row)
        m_stepLine[row] = T(double(m_restLine[row]) - double(m_restOutput) + double(m_restGap));
    shiftStepTable(m_restOutput);
}

template <typename T, int Q>
void qvxcTube3<T, Q>::restChannel(int c)
{
    for (Filter* f : {&m_coupling, &m_preEmphasis, &m_preEmphasisB, &m_cathodeShelf, &m_deEmphasis,
                      &m_deEmphasisB, &m_bypassLow, &m_bypassLow2x, &m_miller, &m_miller2x, &m_bypassDc,
                      &m_bypassDc2x, &m_topCut, &m_biasShiftLow, &m_biasShiftLow2x, &m_nyquistLow,
                      &m_nyquistLowB, &m_upperLow}) {
        auto& p = f->m_proc;
        p.x1[c] = p.x2[c] = p.y1[c] = p.y2[c] = p.carry[c] = T(0);
    }
    m_topCutState[c] = m_topCutState[2 + c] = m_topCutState[4 + c] = T(0);
    m_phaseHistory[c] = PhaseHistory{};

    setClipState(c, m_restShift);
    m_idleRelative[c] = m_idleOutput[c] - m_restOutput;
    deriveStepFactors();
}

template <typename T, int Q>
void qvxcTube3<T, Q>::resetChannel(int c)
{
    // as after a preparation: the first step takes the reference again; the
    // rest derives the reference relative to rest from it, so it comes first
    m_idleOutputSeen[c] = false;
    m_plainStep[c] = false;
    m_idleOutput[c] = m_table.lookup(m_bias[0][0], 0);
    restChannel(c);
}

template <typename T, int Q>
T qvxcTube3<T, Q>::restAfterNonFinite(int c)
{
    if (m_trialRun)
        return std::numeric_limits<T>::quiet_NaN();
    resetChannel(c);
    qvxCountNonFiniteReset("tube stage");
    return T(0);
}

template class qvxcTube3<float, 0>;
template class qvxcTube3<double, 1>;
