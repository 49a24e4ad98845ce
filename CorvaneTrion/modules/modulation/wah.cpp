/*
 * Filters up to two channels with a biquad whose coefficients are picked for each sample from a
 * table of designs between a lower and an upper frequency. The stored mode decides how the
 * position in the table moves: a steady triangle, a fixed place, a triangle whose speed follows
 * the input level, or a place that follows the level. A second table at twice the frequency feeds
 * an optional saturated overtone path. deriveParameter can design tables ahead on staged copies,
 * and updateSweepTables swaps them in if they still fit the record and the rate, or else designs
 * in place.
 */
#include "CorvaneTrion/modules/modulation/wah.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

// The controls' ranges. A damaged record's corner of -1.7e38 Hz designs
// sections that ring without end; an overtone level of 1.2e33, a mix or an
// amount beyond them weighs a path far above the whole.
constexpr float kLowestHz = 10.0f;
constexpr float kHighestHz = 22000.0f;
// Bounds both qualities, the overtone level and the mode amounts.
constexpr float kMaxTen = 10.0f;
constexpr float kMaxMix = 100.0f;

}  // namespace

// Each table gets its kSteps entries here. designSweepTables and processLoop index them without a
// size check, and the later swap relies on live and staged tables being equally long.
template <typename T, int Q>
wah<T, Q>::wah(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, wahPreset>(engine),
      m_main(1, T(44100)),
      m_overtone(1, T(44100)),
      m_tableA(kSteps),
      m_tableB(kSteps),
      m_envelope(1, T(44100)),
      m_stagedA(kSteps),
      m_stagedB(kSteps),
      m_stageMain(1, T(44100)),
      m_stageOvertone(1, T(44100))
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void wah<T, Q>::writeDefaults()
{
    wahPreset& s = this->m_state;
    s.lowerFrequency = 200.0f;
    s.lowerQuality = 1.5f;
    s.upperFrequency = 1500.0f;
    s.upperQuality = 1.6f;
    s.mode = 0;
    s.shape = 0;
    // One amount per mode, indexed by the mode's number, so changing the mode brings back that
    // mode's own value.
    s.amount[0] = 2.0f;
    s.amount[1] = 0.0f;
    s.amount[2] = 2.0f;
    s.amount[3] = 7.0f;
    s.overtones = 0.0f;
    s.mix = 100.0f;
}

// Works only on its arguments, so the same code fills the live tables and the staged ones. The
// sections passed in serve as design tools and end on the last entry's coefficients.
template <typename T, int Q>
void wah<T, Q>::designSweepTables(const wahPreset& s, T rate, qvxcGenfilter<T, Q>& mainSection,
                                  qvxcGenfilter<T, Q>& overtoneSection, std::vector<Coefficients>& tableA,
                                  std::vector<Coefficients>& tableB)
{
    const float f0 = qvxStoredInRange(s.lowerFrequency, kLowestHz, kHighestHz);
    const float f1 = qvxStoredInRange(s.upperFrequency, kLowestHz, kHighestHz);
    // Maps a stored quality of 0 to 10 onto 1 to 10: the default 1.5 gives 2.35. Shape 1 then
    // takes a quarter of that, 0.5875.
    float q0 = 0.9f * qvxStoredInRange(s.lowerQuality, 0.0f, kMaxTen) + 1.0f;
    float q1 = 0.9f * qvxStoredInRange(s.upperQuality, 0.0f, kMaxTen) + 1.0f;
    if (s.shape == 1) {
        q0 *= 0.25f;
        q1 *= 0.25f;
    }
    qvxcGenfilterSettings main{};
    main.frequency = f0;
    main.q = q0;
    main.gainDb = s.shape == 1 ? 0.0f : -3.0f;
    // Shapes 0, 1 and 2 select types 4, 7 and 5. Any other shape gives type 0, which the loop
    // below leaves undesigned. The overtone keeps type 7 for every shape.
    main.type = s.shape == 0 ? 4 : s.shape == 1 ? 7 : s.shape == 2 ? 5 : 0;
    qvxcGenfilterSettings overtone{};
    overtone.frequency = 2.0f * f0;
    overtone.q = q0;
    overtone.gainDb = -3.0f;
    overtone.type = 7;
    // Entry i is designed at f0 + i * df, so the last entry stays one step short of f1. If the
    // upper frequency lies below the lower, df is negative and the table runs downwards.
    const float df = (f1 - f0) / float(kSteps), dq = (q1 - q0) / float(kSteps);
    for (int32_t i = 0; i < kSteps; ++i) {
        for (auto [section, settings, table] :
             {std::tuple{&mainSection, &main, &tableA}, std::tuple{&overtoneSection, &overtone, &tableB}}) {
            // The rate has to be in the section before applySettings designs with it.
            section->m_sampleRate = rate;
            // an unknown type designs nothing, so every entry keeps the last design
            if (settings->type != 0)
                section->applySettings(settings);
            // Taken from the section after the design. The order b0, b1, b2, a1, a2 is the one
            // sweepStep expects in k[0] to k[4].
            const auto& p = section->m_proc;
            (*table)[size_t(i)] = {p.b0, p.b1, p.b2, p.a1, p.a2};
        }
        main.frequency = qvxSanitizedFloat(main.frequency) + df;
        // Twice the main step keeps the overtone at double the main frequency: with the defaults
        // it starts at 400 Hz against 200 Hz.
        overtone.frequency = qvxSanitizedFloat(overtone.frequency) + 2.0f * df;
        main.q = qvxSanitizedFloat(main.q) + dq;
        overtone.q = qvxSanitizedFloat(overtone.q) + dq;
    }
}

namespace {

// The fields the sweep tables follow, compared as stored (a NaN equals itself).
bool sameSweep(const wahPreset& a, const wahPreset& b)
{
    // Compares the bytes of four floats from lowerFrequency on, so both frequencies and both
    // qualities must lie side by side in wahPreset. A field put between them would make the
    // comparison miss one. Values equal in number but not in bits, such as 0 and -0, merely cost a
    // new design.
    return std::memcmp(&a.lowerFrequency, &b.lowerFrequency, 4 * sizeof(float)) == 0 && a.shape == b.shape;
}

}  // namespace

template <typename T, int Q>
void wah<T, Q>::updateSweepTables()
{
    // Staged tables count only for the rate and sweep they were designed for: a set made at 44100
    // Hz is passed over at 48000 Hz.
    if (this->ownsDerived() && m_bStaged && m_stagedRate == m_sampleRate && sameSweep(m_stagedFor, this->m_state)) {
        // The swap copies no coefficients. The old tables land in the staged vectors, which is why
        // m_bStaged must be cleared below.
        m_tableA.swap(m_stagedA);
        m_tableB.swap(m_stagedB);
        // The sections end on the last design, as a design in place leaves
        // them (a later unknown shape keeps it); their histories run on.
        for (auto [section, stage] : {std::pair{&m_main, &m_stageMain}, std::pair{&m_overtone, &m_stageOvertone}}) {
            // Keeps the running histories while the staged section is copied over the live one.
            // Without putting them back, the filter would jump to the stage's older samples.
            qvxcGenfilter<T, Q> running = *section;
            *section = *stage;
            std::memcpy(section->m_proc.y2, running.m_proc.y2, sizeof running.m_proc.y2);
            std::memcpy(section->m_proc.y1, running.m_proc.y1, sizeof running.m_proc.y1);
            std::memcpy(section->m_proc.x2, running.m_proc.x2, sizeof running.m_proc.x2);
            std::memcpy(section->m_proc.x1, running.m_proc.x1, sizeof running.m_proc.x1);
        }
        m_bStaged = false;
        return;
    }
    designSweepTables(this->m_state, m_sampleRate, m_main, m_overtone, m_tableA, m_tableB);
}

// Designs the tables for a value before the record holds it. Only the five ids that shape the
// sweep need this.
template <typename T, int Q>
void wah<T, Q>::deriveParameter(int32_t id, float f, int32_t i, bool)
{
    if (id != wahIds::kMinFrequency && id != wahIds::kMinQ && id != wahIds::kFilterType &&
        id != wahIds::kMaxFrequency && id != wahIds::kMaxQ)
        return;
    // The lock covers just the copying. The design of kSteps entries runs after it is released, on
    // the staged members and this local record.
    wahPreset s;
    {
        // A copy of what the design starts from; the sections carry the last
        // design into an unknown shape.
        qvxEngineLock lock(this->m_pEngine);
        s = this->m_state;
        m_stagedRate = m_sampleRate;
        m_stageMain = m_main;
        m_stageOvertone = m_overtone;
    }
    // The raw value goes into the copy, because sameSweep compares bits: if the record ends up
    // with other bits, the staged tables are not used.
    switch (id) {
    case wahIds::kMinFrequency: s.lowerFrequency = f; break;
    case wahIds::kMinQ: s.lowerQuality = f; break;
    case wahIds::kFilterType: s.shape = i; break;
    case wahIds::kMaxFrequency: s.upperFrequency = f; break;
    // Only kMaxQ can arrive here, as the test at the top has turned away the other ids.
    default: s.upperQuality = f; break;
    }
    designSweepTables(s, m_stagedRate, m_stageMain, m_stageOvertone, m_stagedA, m_stagedB);
    m_stagedFor = s;
    m_bStaged = true;
}

// kMix and kWahMix are two ids for one word, so setting either changes what both read back. The
// five sweep rows share a derive step because a change to one of them affects the whole table.
template <typename T, int Q>
const auto& wah<T, Q>::bindingTable()
{
    static constexpr qvxBinding<wah<T, Q>, wahPreset> rows[] = {
        {.id = wahIds::kMinFrequency, .number = wah::lowerFrequencyWord, .derive = &wah::sweepChanged},
        {.id = wahIds::kMinQ, .number = wah::lowerQualityWord, .derive = &wah::sweepChanged},
        {.id = wahIds::kFilterType, .integer = wah::shapeWord, .derive = &wah::sweepChanged},
        {.id = wahIds::kMaxFrequency, .number = wah::upperFrequencyWord, .derive = &wah::sweepChanged},
        {.id = wahIds::kMaxQ, .number = wah::upperQualityWord, .derive = &wah::sweepChanged},
        {.id = wahIds::kMix, .number = wah::mixWord, .derive = &wah::mixChanged},
        {.id = wahIds::kWahMix, .number = wah::mixWord, .derive = &wah::mixChanged},
        {.id = wahIds::kOvertones, .number = wah::overtonesWord, .derive = &wah::overtonesChanged},
        {.id = wahIds::kMode, .integer = wah::modeWord, .derive = &wah::modeChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// The amount's word is the stored mode's; with no mode of that number it
// is taken as set and stores nothing, which no row says.
template <typename T, int Q>
bool wah<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    if (id == wahIds::kAmount || id == wahIds::kWahAmount) {
        setAmount(f);
        return true;
    }
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool wah<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    const wahPreset& s = this->m_state;
    if (id == wahIds::kAmount || id == wahIds::kWahAmount) {
        // The bounds keep a damaged mode from indexing past the four amounts. In that case *f
        // keeps what the caller had in it.
        if (s.mode >= 0 && s.mode <= 3)
            *f = qvxSanitizedFloat(s.amount[s.mode]);
        return true;
    }
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

// The same knob feeds a different member in each mode, so the mode must already be in the record
// when this runs.
template <typename T, int Q>
void wah<T, Q>::setAmount(float f)
{
    wahPreset& s = this->m_state;
    if (s.mode < 0 || s.mode > 3)
        return;
    const T a = T(qvxStoredInRange(this->storeRaw(s.amount[s.mode], f), 0.0f, kMaxTen));
    // Modes 0 and 2 add a little per sample, so their factor shrinks as the rate grows: at 48000
    // Hz the ratio is 0.91875. Modes 1 and 3 set a place rather than a speed and do without it.
    const T rateRatio = T(44100) / m_sampleRate;
    switch (s.mode) {
    // The default amount 2 gives 0.000021 per sample at 44100 Hz, about 47600 samples or 1.08
    // seconds from one end to the other. The added 0.1 keeps the sweep moving at amount 0.
    case 0: m_step = (a + T(0.1f)) * T(0.00001f) * rateRatio; break;
    case 1: m_target = T(0.1f) * a; break;
    case 2: m_smartSensitivity = a * T(0.0001f) * rateRatio; break;
    // Mode 3, as the other numbers returned above. Amount 7 gives 28, so a level of about 0.036
    // already asks for the top of the table.
    default: m_autoSensitivity = T(4) * a; break;
    }
}

template <typename T, int Q>
void wah<T, Q>::mixChanged(int32_t)
{
    // The mix is a percentage: 25 gives 0.25 wet and 0.75 dry.
    m_wet = T(qvxStoredInRange(qvxSanitizedFloat(this->m_state.mix), 0.0f, kMaxMix)) * T(0.01f);
    m_dry = T(1) - m_wet;
}

template <typename T, int Q>
void wah<T, Q>::overtonesChanged(int32_t)
{
    // Maps 0 to 10 onto 0 to 1. Exactly 0 makes processLoop skip the overtone path.
    m_overtoneLevel = T(qvxStoredInRange(qvxSanitizedFloat(this->m_state.overtones), 0.0f, kMaxTen)) * T(0.1f);
}

template <typename T, int Q>
void wah<T, Q>::modeChanged(int32_t)
{
    const wahPreset& s = this->m_state;
    const int32_t mode = s.mode;
    switch (mode) {
    case 0:
    case 2:
        m_position[0] = m_position[1] = T(0);
        m_direction[0] = m_direction[1] = T(1);
        break;
    // Starts on the amount's own place, 0.2 for an amount of 2, so the filter need not glide there
    // first.
    case 1: m_position[0] = m_position[1] = T(0.1f) * T(qvxStoredInRange(s.amount[1], 0.0f, kMaxTen)); break;
    case 3: m_position[0] = m_position[1] = T(0); break;
    // Leaves before s.amount is indexed with a number it has no entry for.
    default: return;
    }
    // Sends the new mode's stored amount through the setter again, since what was derived under
    // the previous mode went to another member.
    this->setParameterFloat(wahIds::kAmount, qvxSanitizedFloat(s.amount[mode]));
}

template <typename T, int Q>
void wah<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "wah", "OnPrepare"));
    const wahPreset& s = this->m_state;
    // Comes first: setAmount divides by this rate, and the table design below uses it too.
    m_sampleRate = this->getSampleRate();
    this->setParameterFloat(wahIds::kOvertones, qvxSanitizedFloat(s.overtones));
    // Goes through modeChanged, which puts the sweep at its start and derives the amount again for
    // the new rate.
    this->setParameterInt(wahIds::kMode, s.mode);
    this->setParameterFloat(wahIds::kWahMix, qvxSanitizedFloat(s.mix));
    for (auto* section : {&m_main, &m_overtone, &m_envelope})
        section->clearHistory();
    m_envelope.setupLP(m_sampleRate, T(10), T(0.5f));
    updateSweepTables();
}

template <typename T, int Q>
void wah<T, Q>::OnRest()
{
    // Where the mode starts its sweep, without the setter that also retunes
    // the mode's speed (the design stays as it is).
    const wahPreset& s = this->m_state;
    const T start = s.mode == 1 ? T(0.1f) * T(qvxStoredInRange(s.amount[1], 0.0f, kMaxTen)) : T(0);
    for (int c = 0; c < 2; ++c) {
        m_position[c] = start;
        m_direction[c] = T(1);
    }
    qvxRest(m_main, m_overtone, m_envelope);
}

namespace {

// One step of a direct-form biquad on coefficients from a sweep table and a
// section's history for channel c.
template <typename T, typename P>
T sweepStep(const std::array<T, 5>& k, P& p, int c, T x)
{
    // The feedback terms are subtracted, with the output's own coefficient taken as 1. The history
    // outlives a change of k, so the filter runs on while the sweep moves from entry to entry.
    const T y = k[0] * x + k[1] * p.x1[c] + k[2] * p.x2[c] - k[3] * p.y1[c] - k[4] * p.y2[c];
    // The older sample must move on before the newer one overwrites it.
    p.x2[c] = p.x1[c];
    p.x1[c] = x;
    p.y2[c] = p.y1[c];
    p.y1[c] = y;
    return y;
}

}

template <typename T, int Q>
void wah<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // These six values are read per sample through at(i) in processLoop, so beginBlock must come
    // before the loop and endBlock after it.
    auto followed = {&m_stepFollow, &m_targetFollow, &m_smartFollow, &m_autoFollow, &m_dryFollow, &m_wetFollow};
    for (auto* f : followed)
        f->beginBlock(count);
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
    for (auto* f : followed)
        f->endBlock();
}

template <typename T, int Q>
void wah<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    const int32_t mode = this->m_state.mode;
    if (mode < 0 || mode > 3)
        return;  // no source of that kind: the signal passes
    // The most that modes 1 and 3 may move per sample: the full range takes 2000 samples, about 45
    // ms at 44100 Hz.
    const T h = T(0.0005f);
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        T position = m_position[c];
        T direction = m_direction[c];
        for (int32_t i = 0; i < count; ++i) {
            const T in = x[i];
            // Triangle sweeps reverse at either end; NaN falls to the start.
            auto bounce = [&](T t) {
                if (!(t > T(0))) {
                    direction = T(1);
                    t = T(0);
                }
                if (t >= T(1)) {
                    t = T(1);
                    direction = T(-1);
                }
                return t;
            };
            // Stops once the target is within h, so the position does not hop around it: at 0.1996
            // with a target of 0.2 neither branch is taken. A NaN target fails both tests and
            // leaves the position alone.
            auto slew = [&](T target) {
                if (position + h < target)
                    position += h;
                else if (position - h > target)
                    position -= h;
            };
            switch (mode) {
            case 0: position = bounce(m_stepFollow.at(i) * direction + position); break;
            case 1: slew(m_targetFollow.at(i)); break;
            case 2: {
                const T env = m_envelope.runFirstOrder(std::fabs(in), c);
                // The level sets the speed, so silence stops the triangle. The factor just below 1
                // then lets the position sink slowly back to the start.
                position = T(0.99999f) * bounce(env * m_smartFollow.at(i) * direction + position);
                break;
            }
            default: {
                const T level = std::fabs(in);
                const T e = m_envelope.runSecondOrder(level, c);
                // Taking the larger of envelope and level lets an attack count at once, while the
                // envelope holds the target up as the sound fades.
                slew(m_autoFollow.at(i) * (e > level ? e : level));
                break;
            }
            }
            // a non-finite position never becomes an index
            const T scaled = position * T(kSteps);
            // The conversion to an integer happens only between 1 and kSteps - 1. NaN and small
            // values give entry 0, and larger ones the last entry, which mode 3 can reach because
            // slew has no upper stop.
            const int32_t k = scaled >= T(1) ? (scaled < T(kSteps - 1) ? int32_t(scaled) : kSteps - 1) : 0;
            const T y = sweepStep(m_tableA[size_t(k)], m_main.m_proc, c, in);
            T d = T(0);
            // At level 0 the overtone section is not run and its history stands still. Otherwise
            // atan keeps d within about 1.57 either way, however loud the input.
            if (m_overtoneLevel != T(0))
                d = std::atan(T(15) * sweepStep(m_tableB[size_t(k)], m_overtone.m_proc, c, in));
            x[i] = in * m_dryFollow.at(i) + (y + m_overtoneLevel * d) * m_wetFollow.at(i);
        }
        m_position[c] = position;
        m_direction[c] = direction;
    }
}

void wah_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("wah", wah, 5);
}

// The bodies are in this .cpp, so other pairs of T and Q would need a line here to link.
template class wah<float, 0>;
template class wah<double, 1>;
