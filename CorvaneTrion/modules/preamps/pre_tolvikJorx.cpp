/*
 * Runs a three-channel guitar amplifier circuit sample by sample and turns its stored knob
 * settings into filter, pot and gain values. setParameter either writes the record itself or goes
 * by a row of bindingTable, which names the word to store and the derive step to run; the tone,
 * first-gain and channel steps end in applyParameters, which sets just the playing channel's
 * parts. prepareCircuit sets up the parts first and then sends the record's settings through those
 * same setters. process calls processLoop for the stretches qvxRunWithKnobs hands it, and there
 * m_cleanActive picks the short clean path or the long drive path, which meet again at V3B.
 * m_feedback carries the loop signal from one sample to the next, and m_stagedGate carries a gate
 * design from deriveParameter to noiseGateChanged.
 */
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"

#include <algorithm>
#include <cmath>

#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxRecordIO.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxcTaper.h"

namespace {

constexpr float kOutputOffset = 55.0f;  // outputAdjust of unity gain

// The resonance shelf's depth against the resonance pot's taper, measured.
const iARRAY kResonanceDb[] = {{1.0f, -17.0f}, {0.5f, -12.0f}, {0.25f, -6.5f}, {0.0f, 0.0f}};

// taper(b, t) for a knob of 0..10.
template <typename T>
T knob(float v, double base)
{
    // The factor 0.1 brings the knob's 0..10 to the taper's 0..1. The callers pass 0.05 for the
    // Ultra first gain and the resonance, and 0.2 for the other gain knobs.
    return T(getTaperValue(v * 0.1f, base));
}

}  // namespace

void pre_tolvikJorx_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_tolvikJorx", pre_tolvikJorx, 0);
}

// The tone knobs are listed for replay once, under the preamp's ids, although the amplifier's ids
// reach the same words through bindingTable.
template <typename T, int Q>
pre_tolvikJorx<T, Q>::pre_tolvikJorx(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, tolvikJorxPreset>(engine)
{
    using namespace pre_tolvikJorxIds;
    // The second gain and the master are gains the loop reads as they move.
    m_knobReplay.setKnobs({kBass, kMid, kTreble, kFirstGain, kAmpPresence, kAmpResonance});
    this->OnSetPreset(nullptr, 0);
}

// ---------------------------------------------------------------- parameters

template <typename T, int Q>
bool pre_tolvikJorx<T, Q>::selectedIn(const tolvikJorxPreset& s, Channel c)
{
    // True when all three words are off. It only changes the answer for CRUNCH, so an empty
    // selection still yields exactly one selected channel and the setters have a word to write to.
    const bool none =
        !qvxSwitchIsOn(s.cleanSelected) && !qvxSwitchIsOn(s.crunchSelected) && !qvxSwitchIsOn(s.ultraSelected);
    switch (c) {
    case CLEAN: return qvxSwitchIsOn(s.cleanSelected);
    case CRUNCH: return qvxSwitchIsOn(s.crunchSelected) || none;
    default: return qvxSwitchIsOn(s.ultraSelected);
    }
}

// Ultra wins over Crunch and Crunch over Clean. With Clean and Ultra both on the result is ULTRA;
// with no word on it is CRUNCH, because selectedIn answers true for it then.
template <typename T, int Q>
typename pre_tolvikJorx<T, Q>::Channel pre_tolvikJorx<T, Q>::lastSelected(const tolvikJorxPreset& s)
{
    return selectedIn(s, ULTRA) ? ULTRA : selectedIn(s, CRUNCH) ? CRUNCH : CLEAN;
}

// Returns a reference into s, so the bass, mid and treble word functions and toneKnobChanged can
// write through it as well as read.
template <typename T, int Q>
qvxcTonestackParams& pre_tolvikJorx<T, Q>::stackRecordIn(tolvikJorxPreset& s, Channel c)
{
    return c == CLEAN ? s.tonestackClean : c == CRUNCH ? s.tonestackCrunch : s.tonestackUltra;
}

template <typename T, int Q>
float& pre_tolvikJorx<T, Q>::firstGainIn(tolvikJorxPreset& s, Channel c)
{
    return c == CLEAN ? s.cleanGain : c == CRUNCH ? s.crunchGain1 : s.ultraGain1;
}

// Takes the channel as a plain int32_t because the binding rows pass their part here and
// channelSelected passes its loop counter. Any value other than CLEAN or CRUNCH gives the Ultra
// word.
template <typename T, int Q>
int32_t& pre_tolvikJorx<T, Q>::selectWord(tolvikJorxPreset& s, int32_t c)
{
    return c == CLEAN ? s.cleanSelected : c == CRUNCH ? s.crunchSelected : s.ultraSelected;
}

// The tone knobs and the level answer under the preamp's ids and the
// amplifier's alike. Each select row's part is its channel.
template <typename T, int Q>
const auto& pre_tolvikJorx<T, Q>::bindingTable()
{
    // The second gain and the fat switch have no row: one set of either may have to write two
    // words, so setParameter and getParameter handle them before they come to the table. Two ids
    // that share a word also share the derive step, so a set under either has the same effect.
    static constexpr qvxBinding<pre_tolvikJorx<T, Q>, tolvikJorxPreset> rows[] = {
        {.id = pre_tolvikJorxIds::kBass, .number = bassWord, .derive = &pre_tolvikJorx::bassChanged},
        {.id = pre_tolvikJorxIds::kAmpBass, .number = bassWord, .derive = &pre_tolvikJorx::bassChanged},
        {.id = pre_tolvikJorxIds::kMid, .number = midWord, .derive = &pre_tolvikJorx::midChanged},
        {.id = pre_tolvikJorxIds::kAmpMid, .number = midWord, .derive = &pre_tolvikJorx::midChanged},
        {.id = pre_tolvikJorxIds::kTreble, .number = trebleWord, .derive = &pre_tolvikJorx::trebleChanged},
        {.id = pre_tolvikJorxIds::kAmpTreble, .number = trebleWord, .derive = &pre_tolvikJorx::trebleChanged},
        {.id = pre_tolvikJorxIds::kMaster, .number = masterWord, .derive = &pre_tolvikJorx::masterChanged},
        {.id = pre_tolvikJorxIds::kOutputLevel, .number = outputLevelWord, .derive = &pre_tolvikJorx::outputLevelChanged},
        {.id = pre_tolvikJorxIds::kPowerampOutputLevel,
         .number = outputLevelWord,
         .derive = &pre_tolvikJorx::outputLevelChanged},
        {.id = pre_tolvikJorxIds::kFirstGain, .number = firstGainWord, .derive = &pre_tolvikJorx::firstGainChanged},
        {.id = pre_tolvikJorxIds::kSelectUltra,
         .part = ULTRA,
         .onOff = selectWord,
         .derive = &pre_tolvikJorx::channelSelected},
        {.id = pre_tolvikJorxIds::kSelectCrunch,
         .part = CRUNCH,
         .onOff = selectWord,
         .derive = &pre_tolvikJorx::channelSelected},
        {.id = pre_tolvikJorxIds::kSelectClean,
         .part = CLEAN,
         .onOff = selectWord,
         .derive = &pre_tolvikJorx::channelSelected},
        {.id = pre_tolvikJorxIds::kNoiseGate, .number = noiseGateWord, .derive = &pre_tolvikJorx::noiseGateChanged},
        {.id = pre_tolvikJorxIds::kAmpPresence, .number = presenceWord, .derive = &pre_tolvikJorx::presenceChanged},
        {.id = pre_tolvikJorxIds::kAmpResonance, .number = resonanceWord, .derive = &pre_tolvikJorx::resonanceChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// Clean has no second gain and no fat switch: with Clean alone selected
// their sets store nothing, the second gain reads 0 and the switch reads
// Crunch's.
template <typename T, int Q>
bool pre_tolvikJorx<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    tolvikJorxPreset& s = this->m_state;
    if (id == pre_tolvikJorxIds::kSecondGain) {
        // Two separate tests, not an else: a record with both Crunch and Ultra on takes the value
        // in both words. With no word on, selected(CRUNCH) holds and Crunch's word is written. The
        // value is stored as it came and sanitized where it is read.
        if (selected(CRUNCH))
            s.crunchGain2 = f;
        if (selected(ULTRA))
            s.ultraGain2 = f;
        applyParameters();
        // The id counts as handled even when Clean alone is selected and nothing was stored.
        return true;
    }
    if (id == pre_tolvikJorxIds::kFatSwitch) {
        if (selected(ULTRA))
            s.ultraFat = b ? QVX_SWITCH_ON : 0;
        if (selected(CRUNCH))
            s.crunchFat = b ? QVX_SWITCH_ON : 0;
        // applyParameters turns the stored switch into the corner frequency of the third drive
        // filter.
        applyParameters();
        return true;
    }
    return qvxSetBound(*this, s, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool pre_tolvikJorx<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    const tolvikJorxPreset& s = this->m_state;
    if (id == pre_tolvikJorxIds::kSecondGain) {
        *f = selected(CLEAN) ? 0.0f : qvxSanitizedFloat(selected(ULTRA) ? s.ultraGain2 : s.crunchGain2);
        return true;
    }
    if (id == pre_tolvikJorxIds::kFatSwitch) {
        *b = qvxSwitchIsOn(selected(ULTRA) ? s.ultraFat : s.crunchFat);
        return true;
    }
    // Passes the member rather than s, because the rows' word functions take a non-const record
    // and s is const here.
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

// By the time this runs the new value already sits in the last selected channel's word, since the
// row's word function points there. It is read back from that word and copied to each selected
// channel. With Crunch and Ultra both on, a bass of 7 lands in Ultra's record first and is then
// copied to Crunch's.
template <typename T, int Q>
void pre_tolvikJorx<T, Q>::toneKnobChanged(float qvxcTonestackParams::*knob)
{
    tolvikJorxPreset& s = this->m_state;
    const float stored = stackRecordIn(s, lastSelected(s)).*knob;
    for (Channel c : {CLEAN, CRUNCH, ULTRA})
        if (selected(c))
            stackRecord(c).*knob = stored;
    applyParameters();
}

// Works like toneKnobChanged, on the first-gain words: cleanGain, crunchGain1 and ultraGain1.
template <typename T, int Q>
void pre_tolvikJorx<T, Q>::firstGainChanged(int32_t)
{
    tolvikJorxPreset& s = this->m_state;
    const float stored = firstGainIn(s, lastSelected(s));
    for (Channel c : {CLEAN, CRUNCH, ULTRA})
        if (selected(c))
            firstGainIn(s, c) = stored;
    applyParameters();
}

// Selecting a channel (or not) leaves the other two unselected.
template <typename T, int Q>
void pre_tolvikJorx<T, Q>::channelSelected(int32_t c)
{
    tolvikJorxPreset& s = this->m_state;
    // Runs for a switch-off too. The row has then stored 0 in c's own word, so all three words and
    // all three flags end up off, and processLoop takes the drive path with the Crunch tone stack.
    for (int32_t k = CLEAN; k <= ULTRA; ++k)
        if (k != c)
            selectWord(s, k) = 0;
    m_cleanActive = c == CLEAN && qvxSwitchIsOn(s.cleanSelected);
    m_crunchActive = c == CRUNCH && qvxSwitchIsOn(s.crunchSelected);
    m_ultraActive = c == ULTRA && qvxSwitchIsOn(s.ultraSelected);
    // Must come after the flags, because applyParameters decides by m_cleanActive which parts to
    // set. On leaving Clean this call brings the drive path up to date, which is skipped while
    // Clean plays.
    applyParameters();
}

template <typename T, int Q>
void pre_tolvikJorx<T, Q>::masterChanged(int32_t)
{
    // Only the target changes here; processLoop reads it through m_masterFollow, which holds a
    // reference to m_masterGain.
    m_masterGain = T(getLogTaper03(qvxSanitizedFloat(this->m_state.master) * 0.1f));
}

template <typename T, int Q>
void pre_tolvikJorx<T, Q>::outputLevelChanged(int32_t)
{
    // An outputAdjust of 55 gives exp(0) = 1. By the formula in the header, 61 gives exp(6 /
    // 8.656), about 2, so six steps double the level.
    m_outputGain = this->outputGain(this->m_state.outputAdjust, kOutputOffset);
}

template <typename T, int Q>
void pre_tolvikJorx<T, Q>::noiseGateChanged(int32_t)
{
    // Starts from the running gate's parameters and changes the pot alone, so the comparison below
    // also rejects a staged design made for another sample rate or for other gate settings.
    qvxcDiodeGateParams wanted = m_noiseGate.params();
    wanted.potSetting = qvxSanitizedFloat(this->m_state.noiseGate.potSetting);
    // The stage belongs to the deriving thread; any other designs in place.
    if (this->ownsDerived() && m_bGateStaged && m_stagedGate.designedFor(m_noiseGate.sampleRate(), wanted)) {
        // The design was already worked out in deriveParameter, so it is just taken over here.
        // Clearing the flag keeps the same stage from being taken twice.
        m_noiseGate.takeDesign(m_stagedGate);
        m_bGateStaged = false;
    } else {
        m_noiseGate.setNoiseControl(wanted.potSetting);
    }
}

template <typename T, int Q>
void pre_tolvikJorx<T, Q>::presenceChanged(int32_t)
{
    const float v = qvxSanitizedFloat(this->m_state.presence);
    // The taper is read from the far end of the knob and subtracted from 1, which mirrors its
    // curve: a knob at 3 looks up 0.7. The factors 10 and 0.1 cancel, so the position stays on the
    // 0..1 scale.
    m_presenceSplit.setPosition(T((1.0f - getLogTaper01(1.0f - v * 0.1f)) * 10.0f * 0.1f));
}

// Prepares a noise gate design ahead of the set that will use it. Other ids need no such work and
// return at once.
template <typename T, int Q>
void pre_tolvikJorx<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool)
{
    if (id != pre_tolvikJorxIds::kNoiseGate)
        return;
    // Lowered before m_stagedGate is touched and raised only after its design is complete, so the
    // flag never marks a half-made design as ready.
    m_bGateStaged = false;
    {
        // The rate and record the running gate was designed from.
        qvxEngineLock lock(this->m_pEngine);
        m_stagedGate.takeDesign(m_noiseGate);
    }
    // Done after the lock's scope has closed, so the engine lock is held for the copy and not for
    // the design work. The value is sanitized the same way as in noiseGateChanged, so the two pot
    // settings can match.
    m_stagedGate.setNoiseControl(qvxSanitizedFloat(f));
    m_bGateStaged = true;
}

// A 1 M resonance pot (taper base 0.05) beside 39 k, against 6.8 nF.
template <typename T, int Q>
void pre_tolvikJorx<T, Q>::setResonance(float v)
{
    const T k = knob<T>(v, 0.05);
    const T R = k * T(1000000);
    // With the pot at zero 1 / R would divide by zero, so 1 ohm stands in. The floor on the next
    // line keeps the divisor above zero when a tiny R makes 1 / R overflow.
    T parallel = R > T(0) ? T(1) / (T(1) / R + T(1) / T(39000)) : T(1);
    parallel = std::max(parallel, T(1e-12));
    // At a taper of 1 the 1 M and 39 k in parallel make about 37.5 k, and the formula gives about
    // 44 Hz. A smaller R raises the frequency.
    m_resonanceFilter.setFrequency(T(0.1) / (parallel * T(6.283185) * T(6.8e-9)) * T(0.7));
    // The 4 is the number of rows in kResonanceDb and has to follow the table. A taper of 1 gives
    // -17 dB; a taper of 0 gives 0 dB, which leaves the shelf flat.
    m_resonanceFilter.setBandGainDB(T(interpolateTable(kResonanceDb, 4, float(k))));
}

// Sets the parts of one channel only. The others keep their old settings until channelSelected
// calls this again for them, so the record and not the components is the full state. Values are
// sanitized on the way out of the record.
template <typename T, int Q>
void pre_tolvikJorx<T, Q>::applyParameters()
{
    const tolvikJorxPreset& s = this->m_state;
    auto sane = [](float v) { return qvxSanitizedFloat(v); };
    // Clean uses none of the values set further down, so it stops after its tone stack and volume
    // pot.
    if (m_cleanActive) {
        qvxcTonestack<T, Q>& t = m_tonestacks[CLEAN];
        t.setBass(sane(s.tonestackClean.bass));
        t.setMid(sane(s.tonestackClean.mid));
        t.setTreble(sane(s.tonestackClean.treble));
        m_cleanVolume.setPosition(knob<T>(sane(s.cleanGain), 0.2));
        return;
    }
    // Anything but Ultra is treated as Crunch here, which covers the record with no select word
    // on.
    const bool ultra = qvxSwitchIsOn(s.ultraSelected);
    // The fat switch lowers the high pass from 1480 Hz to 714 Hz and so lets more low end into the
    // drive stages.
    m_driveFilters[2].setFrequency(qvxSwitchIsOn(ultra ? s.ultraFat : s.crunchFat) ? T(714) : T(1480));
    T R;
    const Channel c = ultra ? ULTRA : CRUNCH;
    if (ultra) {
        // The two channels differ in the pot as well as in the taper: up to 1 M here, up to 50 k
        // for Crunch. At a taper of 1 the divider below comes to 1000 / 1220 = 0.82 for Ultra and
        // 50 / 270 = 0.19 for Crunch.
        R = knob<T>(sane(s.ultraGain1), 0.05) * T(1000000);
        m_secondGain = knob<T>(sane(s.ultraGain2), 0.2);
    } else {
        R = knob<T>(sane(s.crunchGain1), 0.2) * T(50000);
        m_secondGain = knob<T>(sane(s.crunchGain2), 0.2);
    }
    const qvxcTonestackParams& r = ultra ? s.tonestackUltra : s.tonestackCrunch;
    m_tonestacks[c].setBass(sane(r.bass));
    m_tonestacks[c].setMid(sane(r.mid));
    m_tonestacks[c].setTreble(sane(r.treble));

    // The first gain pot divides against 220 k; its source resistance and
    // 270 pF make the low pass.
    const T divider = R / (R + T(220000));
    // The same guard as in setResonance: an R of 0 takes 1 ohm instead of dividing by zero. The
    // divider is 0 in that case.
    T parallel = R > T(0) ? T(1) / (T(1) / R + T(1) / T(220000)) : T(1);
    parallel = std::max(parallel, T(1e-12));
    // 1.69646e-9 is 2 pi times 270 pF. With the pot fully up the source resistance is about 180 k
    // for Ultra, a corner near 3.3 kHz, and about 40.7 k for Crunch, near 14.5 kHz.
    m_driveFilters[3].setupLP(T(this->getSampleRate()), T(1) / (parallel * T(1.69646e-9)), T(0.5));
    m_driveFilters[3].setGain(divider);
}

// ---------------------------------------------------------------- preparation

template <typename T, int Q>
void pre_tolvikJorx<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_tolvikJorx", "OnPrepare"));
    prepareCircuit();
}

// The order matters: the supply comes before the tubes that need its sag factor, the tubes before
// the loop gain computed from their gain factors, and every filter and pot before the setters at
// the end that adjust them.
template <typename T, int Q>
void pre_tolvikJorx<T, Q>::prepareCircuit()
{
    tolvikJorxPreset& s = this->m_state;

    m_signalIO.setup(T(this->getSampleRate()), &s.signalIO);
    m_noiseGate.prepare(this->getSampleRate(), &s.noiseGate);
    m_powerSupply.prepare(T(this->getSampleRate()), &s.powerSupply);
    // Listed in the order of the Tube enum, since the same index picks the record and the tube
    // below.
    qvxcTubeParams* records[9] = {&s.tubeV1A, &s.tubeV1B,         &s.tubeV2A,         &s.tubeV2B,   &s.tubeV3A,
                                  &s.tubeV3B, &s.tubeLtpPositive, &s.tubeLtpNegative, &s.tubeOutput};
    // Written into the records before any tube is prepared, because prepare is handed the record
    // that carries the factor.
    for (qvxcTubeParams* r : records)
        r->saggedSupplyFactor = m_powerSupply.getSaggedSupplyFactor();
    for (int k = V1A; k <= LTP_NEGATIVE; ++k)
        m_tubes[k].prepare(T(this->getSampleRate()), records[k]);
    // The inverter's halves are linked once both have been prepared, and the output stage follows
    // on its own.
    m_tubes[LTP_POSITIVE].linkNextStage(&m_tubes[LTP_NEGATIVE], T(16000));
    m_tubes[OUTPUT].prepare(T(this->getSampleRate()), records[OUTPUT]);
    m_tonestacks[CLEAN].setup(T(this->getSampleRate()), &s.tonestackClean);
    m_tonestacks[CRUNCH].setup(T(this->getSampleRate()), &s.tonestackCrunch);
    m_tonestacks[ULTRA].setup(T(this->getSampleRate()), &s.tonestackUltra);

    const T rate = T(this->getSampleRate());
    const T q = T(0.5);
    qvxcGenfilter<T, Q>* C = m_cleanFilters;
    C[0].setupHSm(rate, T(580), T(-4.4f), q);
    C[0].setGainDB(T(-1.3f));
    C[1].setupHSm(rate, T(18000), T(-1.5f), q);
    C[2].setupLSm(rate, T(50), T(1.0f), q);
    C[3].setupHSm(rate, T(10000), T(-0.3f), q);
    // D1..D18: (shelf type, Hz, band dB, output dB); type 0 low shelf, 1 high
    // shelf; D3 and D4 are set apart.
    struct Shelf {
        int high;
        float hz, band, out;
    };
    // Row k belongs to m_driveFilters[k]. The first row reads as a low shelf at 30 Hz with -1.8 dB
    // and no output gain; the second adds -1.8 dB at the output. The two zero rows hold the places
    // of filters 2 and 3 so that the later rows keep their index. The last row is used by the
    // clean path, after V1B.
    const Shelf shelves[18] = {{0, 30, -1.8f, 0},     {0, 450, -0.4f, -1.8f},   {0, 0, 0, 0},
                               {0, 0, 0, 0},          {1, 70, -1.2f, -1.6f},    {1, 550, -2.5f, 0},
                               {1, 2000, -1.6f, 0},   {0, 13000, -3.0f, -1.4f}, {0, 1200, -2.2f, 0},
                               {0, 270, -2.0f, 0},    {1, 40, -3.9f, 0},        {1, 200, -7.4f, 0},
                               {1, 4000, -0.9f, 0},   {1, 25, -3.0f, 0},        {0, 25, 6.0f, -0.5f},
                               {1, 160, 5.4f, -1.8f}, {1, 9700, 2.7f, 0},       {1, 90, -0.3f, -1.1f}};
    for (int k = 0; k < 18; ++k) {
        qvxcGenfilter<T, Q>& d = m_driveFilters[k];
        if (k == 2) {
            // 1000 Hz is only a starting point: applyParameters moves the corner to 714 or 1480 Hz
            // when a drive channel plays.
            d.setupHP(rate, T(1000), q);
            continue;
        }
        if (k == 3)
            continue;  // the first gain knob's low pass
        const Shelf& sh = shelves[k];
        if (sh.high)
            d.setupHSm(rate, T(sh.hz), T(sh.band), q);
        else
            d.setupLSm(rate, T(sh.hz), T(sh.band), q);
        // A zero in the table means that no output gain is set at all.
        if (sh.out != 0.0f)
            d.setGainDB(T(sh.out));
    }

    m_transformer.prepare(rate, &s.transformer, false, m_powerSupply.getInfluence());
    T r = T(m_tubes[OUTPUT].getGainFactor()) *
        (T(m_tubes[LTP_POSITIVE].getGainFactor()) + T(m_tubes[LTP_NEGATIVE].getGainFactor()));
    // r is about to be a divisor, so a zero, infinite or NaN product of the tubes' gain factors is
    // replaced by 1 and the loop gain stays finite.
    if (r == T(0) || !std::isfinite(r))
        r = T(1);
    // Dividing by the forward gain of inverter and output stage keeps the feedback in proportion
    // to them: the result is 1.35 / r times the feedback amount, so doubling r halves it.
    m_feedbackGain = T(0.9f) / r * T(1.5f) * T(this->feedbackAmount(s.feedbackAmount));
    m_feedback[0] = m_feedback[1] = T(0);

    m_presenceSplit.setup(rate, T(39000), T(1.33e-7), T(0.5), T(4700), false, 1);
    m_cleanVolume.setup(rate, T(1000000), T(1e-10), T(1), T(-1), false, 0);
    // Set up flat at 0 dB. The resonance set further down supplies the real frequency and depth,
    // and so has to come later.
    m_resonanceFilter.setupLS(rate, T(1000), T(0), q);

    // The chain plays what the record selects: with no word on, the Crunch
    // path, whatever was selected before the record came.
    m_cleanActive = m_crunchActive = m_ultraActive = false;
    // Each of these sets runs channelSelected, which clears the other two words before the next
    // test reads them. If a record has several words on, the first in the order Clean, Crunch,
    // Ultra is the one that stays.
    if (qvxSwitchIsOn(s.cleanSelected))
        this->setParameterBool(pre_tolvikJorxIds::kSelectClean, true);
    if (qvxSwitchIsOn(s.crunchSelected))
        this->setParameterBool(pre_tolvikJorxIds::kSelectCrunch, true);
    if (qvxSwitchIsOn(s.ultraSelected))
        this->setParameterBool(pre_tolvikJorxIds::kSelectUltra, true);
    // Sending the stored values through the setters derives the output gain, master gain, presence
    // and resonance by the same code a knob move uses.
    this->setParameterFloat(pre_tolvikJorxIds::kPowerampOutputLevel, qvxSanitizedFloat(s.outputAdjust));
    this->setParameterFloat(pre_tolvikJorxIds::kMaster, qvxSanitizedFloat(s.master));
    this->setParameterFloat(pre_tolvikJorxIds::kAmpPresence, qvxSanitizedFloat(s.presence));
    this->setParameterFloat(pre_tolvikJorxIds::kAmpResonance, qvxSanitizedFloat(s.resonance));
    // Needed for the record with no word on, where none of the three sets above ran and the Crunch
    // path would have no first-gain low pass yet.
    applyParameters();
}

// ---------------------------------------------------------------- processing

template <typename T, int Q>
void pre_tolvikJorx<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The followers are opened and closed around the whole block, not around each stretch, so
    // their index counts from the start of the block.
    m_outputFollow.beginBlock(count);
    m_masterFollow.beginBlock(count);
    m_secondGainFollow.beginBlock(count);
    qvxRunWithKnobs(m_knobReplay, *this, count, [&](int32_t from, int32_t n) {
        qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); });
    });
    m_outputFollow.endBlock();
    m_masterFollow.endBlock();
    m_secondGainFollow.endBlock();
}

template <typename T, int Q>
void pre_tolvikJorx<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount)
{
    qvxcGenfilter<T, Q>* D = m_driveFilters;
    qvxcGenfilter<T, Q>* C = m_cleanFilters;
    // Neither the pair's inputs nor the output stage's signal flushed, nor scaled.
    constexpr qvxcLtpVariant kStage{};
    // Each channel is run through the whole stretch before the next one starts. m_feedback has two
    // entries, so channelCount must not exceed 2.
    for (int32_t ch = 0; ch < channelCount; ++ch) {
        T* samples = buffers[ch].data() + from;
        for (int32_t n = 0; n < count; ++n) {
            // Position in the block, for the gain followers. Using n alone would restart their
            // ramps in every stretch after the first.
            const int32_t at = from + n;
            T x = m_signalIO.shapeSample(samples[n], ch);
            // The taps are read before the power stage runs, so the tubes see the supply as
            // earlier samples left it. Tap 3 feeds the preamp triodes, taps 0 and 1 the power
            // stage.
            const T s0 = m_powerSupply.getTap(0, ch);
            const T s1 = m_powerSupply.getTap(1, ch);
            m_powerSupply.getTap(2, ch);  // keeps the tap chain's state
            const T s3 = m_powerSupply.getTap(3, ch);
            // Clean enters V1A at 0.95 * 1.9 = 1.805 times the shaped input, the drive channels at
            // 0.95.
            x = T(x * T(0.95f));
            if (m_cleanActive)
                x = T(x * T(1.9f));
            T y = m_tubes[V1A].processSample(x, s3, ch);
            if (m_cleanActive) {
                y = C[0].runFirstOrderCarried(y, ch);
                y = C[1].runSecondOrderCarried(y, ch);
                y = C[3].runFirstOrderCarried(C[2].runFirstOrderCarried(y, ch), ch);
                y = m_tonestacks[CLEAN].processFilterChainSample(y, ch) * T(0.8f);
                y = m_cleanVolume.filterSample(y, ch);
            } else {
// filters in a row, laid out one after another: a loop kept its counter
// and test for each of them in every sample
#pragma GCC unroll 8
                for (int k = 0; k < 7; ++k)
                    y = D[k].runFirstOrderCarried(y, ch);
            }
            y = m_tubes[V1B].processSample(y, s3, ch);
            // Clean goes from here through one shelf straight to V3B. V2A, the noise gate, V2B and
            // V3A are in the drive path alone, so the gate control has no effect on Clean.
            if (m_cleanActive) {
                y = D[17].runFirstOrderCarried(y, ch);
            } else {
#pragma GCC unroll 8
                for (int k = 7; k < 10; ++k)
                    y = D[k].runFirstOrderCarried(y, ch);
                y = m_tubes[V2A].processSample(y, s3, ch);
                y = m_noiseGate.processSample(D[10].runFirstOrderCarried(y, ch), ch);
                y = m_tubes[V2B].processSample(y, s3, ch);
#pragma GCC unroll 8
                for (int k = 11; k < 15; ++k)
                    y = D[k].runFirstOrderCarried(y, ch);
                // The second gain acts on the input of V3A, so it sets how hard that triode is
                // driven and not just the level after it.
                y = m_tubes[V3A].processSample(y * m_secondGainFollow.at(at) * T(0.08f), s3, ch);
                // Chosen by m_ultraActive alone, so the chain with no channel selected uses the
                // Crunch stack, the one applyParameters keeps up to date in that case.
                y = m_tonestacks[m_ultraActive ? ULTRA : CRUNCH].processFilterChainSample(y, ch) * T(0.31f);
                y = D[16].runFirstOrderCarried(D[15].runFirstOrderCarried(y, ch), ch);
            }
            y = m_tubes[V3B].processSample(y * T(0.0374f), s3, ch);
            const T p = y * T(0.8f) * m_masterFollow.at(at);

            // The loop runs one sample late: last sample's secondary through
            // the presence and resonance network.
            const T f = m_feedback[ch];
            const T m = m_presenceSplit.m_filter.runFirstOrderCarried(f, ch);
            const T r = m_resonanceFilter.runFirstOrderCarried(
                m * m_presenceSplit.m_mixFiltered + f * m_presenceSplit.m_mixDirect, ch);
            // The filtered value replaces the stored one first, because the power stage is given
            // this slot as its feedback input.
            m_feedback[ch] = r;
            const T o = m_powerStage.template process<kStage>(p, m_feedback[ch], s1, s0, s0, m_feedbackGain, ch);
            // The output level is applied after the feedback loop, so turning it does not change
            // how the power stage behaves.
            samples[n] = m_signalIO.shapeOutputSample(o, ch) * m_outputFollow.at(at);
        }
    }
}

// ---------------------------------------------------------------- tweak board

template <typename T, int Q>
int32_t pre_tolvikJorx<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    // The board gets pointers into this module's own record and parts, so they hold only as long
    // as the module does. Each ++m_column moves on to the next column of the drawing, which
    // follows the signal from left to right; an arrow fills a cell where a path passes without a
    // stage.
    tolvikJorxPreset& s = this->m_state;
    const char* arrow = "tweak_arrow_right.png";
    board->addTubeStage(&s.tubeV1A, "Triode (V1A)", &m_tubes[V1A], 0, 0);
    ++board->m_column;
    board->addTonestack(&s.tonestackClean, "Tonestack Clean", 0, -1, -1);
    board->addImage("tweak_gain.png", "Crunch & Ultra Gain", -1, -1);
    ++board->m_column;
    board->addImage("tweak_gain.png", "Clean Gain", -1, -1);
    board->addImage(arrow, nullptr, -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tubeV1B, "Triode (V1B)", &m_tubes[V1B], 0, 0);
    ++board->m_column;
    board->addImage(arrow, nullptr, -1, -1);
    board->addTubeStage(&s.tubeV2A, "Triode (V2A)", &m_tubes[V2A], 0, 0);
    ++board->m_column;
    board->addImage(arrow, nullptr, -1, -1);
    board->addImage(arrow, nullptr, -1, -1);
    ++board->m_column;
    board->addImage(arrow, nullptr, -1, -1);
    board->addTubeStage(&s.tubeV2B, "Triode (V2B)", &m_tubes[V2B], 0, 0);
    ++board->m_column;
    board->addImage(arrow, nullptr, -1, -1);
    board->addTonestack(&s.tonestackUltra, "Tonestack Ultra", 0, -1, -1);
    ++board->m_column;
    board->addImage(arrow, nullptr, -1, -1);
    board->addTonestack(&s.tonestackCrunch, "Tonestack Crunch", 0, -1, -1);
    ++board->m_column;
    board->addImage(arrow, nullptr, -1, -1);
    board->addImage("tweak_gain.png", "Ultra & Crunch Volume", -1, -1);
    ++board->m_column;
    board->addImage(arrow, nullptr, -1, -1);
    board->addTubeStage(&s.tubeV3A, "Triode (V3A)", &m_tubes[V3A], 0, 0);
    ++board->m_column;
    board->addImage("tweak_add_2.png", "Channel merge", -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tubeV3B, "Triode (V3B)", &m_tubes[V3B], 0, 0);
    ++board->m_column;
    board->addImage("tweak_gain.png", "Master Volume", -1, -1);
    ++board->m_column;
    // Both halves of the inverter share one column, as they work side by side on the same signal.
    board->addTubeStage(&s.tubeLtpPositive, "LTP (Positive input)", &m_tubes[LTP_POSITIVE], 0, 0);
    board->addTubeStage(&s.tubeLtpNegative, "LTP (Negative input)", &m_tubes[LTP_NEGATIVE], 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tubeOutput, "Output stage", &m_tubes[OUTPUT], 0, 0);
    ++board->m_column;
    board->addPowerSupply(&s.powerSupply, &m_powerSupply);
    board->addOutputTransformer(&s.transformer);
    board->addFeedbackLoop(&s.feedbackAmount);
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

// The member definitions are in a source file, so other units can link only the instances named
// here. Another sample type or Q value needs its own line.
template class pre_tolvikJorx<float, 0>;
template class pre_tolvikJorx<double, 1>;
