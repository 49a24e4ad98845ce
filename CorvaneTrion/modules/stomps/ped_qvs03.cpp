/*
 * Runs each sample through three diode clipping stages fed by a simulated power supply, with gains
 * and filters derived from six stored settings. A parameter id leads through the binding table to
 * a word in m_state and a derive step. The output level depends on gain and turbo as well, so
 * their derive steps send the level again. OnPrepare builds the parts with starting values and
 * then sends the stored settings over them. In run the supply is read before the stages and loaded
 * behind them, so sag acts from the next sample on.
 */
#include "CorvaneTrion/modules/stomps/ped_qvs03.h"

#include <algorithm>
#include <cstring>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompLevel.h"
#include "CorvaneTrion/modules/stomps/stompMixGains.h"
#include "CorvaneTrion/modules/stomps/stompRampedBlock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

// The clipping stages sit on a 5 V bias; the coupling high passes take it out
// again once their history holds it.
constexpr float kBias = 5.0f;

// The knobs' ranges (the sag knob's as its panel gives it): a knob far
// beyond 10 tunes its filters to negative frequencies.
constexpr float kMaxKnob = 10.0f;
constexpr float kMaxLevelDb = 32.0f;

// Holds only the value handed to the derive steps; the record keeps its stored number. A gain of
// 20 let through would already put the second and third low passes at 0 Hz.
float knob(float stored)
{
    return qvxStoredInRange(stored, 0.0f, kMaxKnob);
}

}  // namespace

template <typename T, int Q>
ped_qvs03<T, Q>::ped_qvs03(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_inputHighPass(1, T(44100)),
      m_turboPeak(1, T(44100)),
      m_stage1LowPass(1, T(44100)),
      m_stage1Coupling(1, T(44100)),
      m_stage2LowPass(1, T(44100)),
      m_stage2Coupling(1, T(44100)),
      m_stage3LowPass(1, T(44100)),
      m_stage3HighPass(1, T(44100)),
      m_lowShelf(1, T(44100)),
      m_toneShelf(1, T(44100))
{
    // Moves of these knobs retune filters, so the replay applies them between the pieces run works
    // on. Each is listed by one of its two ids.
    m_knobReplay.setKnobs({ped_qvs03Ids::kGain, ped_qvs03Ids::kTurbo, ped_qvs03Ids::kTone});
    OnSetPreset(nullptr, 0);
}

// Null writes the six settings; the reserved bytes keep what they hold.
template <typename T, int Q>
int32_t ped_qvs03<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    if (data) {
        // A negative length copies nothing, and a long one is cut at the record's size. After a
        // short record the remaining fields keep their earlier values, not the defaults.
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(ped_qvs03Preset))));
        std::memcpy(static_cast<void*>(&m_state), data, n);
        return 1;
    }
    m_state.gain = 3.0f;
    m_state.turbo = 0.0f;
    m_state.sag = 0.0f;
    m_state.tone = 5.0f;
    m_state.mix = 100.0f;
    m_state.level = 0.0f;
    return 1;
}

template <typename T, int Q>
uint8_t* ped_qvs03<T, Q>::OnGetPreset()
{
    // The caller owns this array and frees it with delete[].
    uint8_t* copy = new uint8_t[sizeof(ped_qvs03Preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(ped_qvs03Preset));
    return copy;
}

template <typename T, int Q>
const auto& ped_qvs03<T, Q>::bindingTable()
{
    // Eleven ids serve six settings: all but the sag have two ids that share a word and a derive
    // step, so a value set by one id is read back by the other. An id may appear in one row only.
    static constexpr qvxBinding<ped_qvs03<T, Q>, ped_qvs03Preset> rows[] = {
        {.id = ped_qvs03Ids::kGainType1, .number = gainWord, .derive = &ped_qvs03::gainChanged},
        {.id = ped_qvs03Ids::kGain, .number = gainWord, .derive = &ped_qvs03::gainChanged},
        {.id = ped_qvs03Ids::kGainType2, .number = turboWord, .derive = &ped_qvs03::turboChanged},
        {.id = ped_qvs03Ids::kTurbo, .number = turboWord, .derive = &ped_qvs03::turboChanged},
        {.id = ped_qvs03Ids::kSag, .number = sagWord, .derive = &ped_qvs03::sagChanged},
        {.id = ped_qvs03Ids::kToneTreble, .number = toneWord, .derive = &ped_qvs03::toneChanged},
        {.id = ped_qvs03Ids::kTone, .number = toneWord, .derive = &ped_qvs03::toneChanged},
        {.id = ped_qvs03Ids::kOutputLevel, .number = levelWord, .derive = &ped_qvs03::levelChanged},
        {.id = ped_qvs03Ids::kLevel, .number = levelWord, .derive = &ped_qvs03::levelChanged},
        {.id = ped_qvs03Ids::kDryWetMix, .number = mixWord, .derive = &ped_qvs03::mixChanged},
        {.id = ped_qvs03Ids::kMix, .number = mixWord, .derive = &ped_qvs03::mixChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool ped_qvs03<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool ped_qvs03<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void ped_qvs03<T, Q>::gainChanged(int32_t)
{
    const T g = T(knob(m_state.gain));
    // the first pot turns over the knob's lower half, the second over its upper half
    m_gainControl1.setPosition(std::min(T(0.1f) * g + T(0.1f), T(0.5f)));
    // Pot 1 starts at 0.1 and reaches its stop of 0.5 at gain 4. Pot 2 waits at 0.5 until gain 5
    // and ends at 1, so between 4 and 5 neither moves.
    m_gainControl2.setPosition(std::max(T(0.1f) * g, T(0.5f)));
    // More gain thins the lows in front of the clippers and darkens what follows them. Gain 3 puts
    // the high pass at 290 Hz, the shelf at about 191 Hz with +4.8 dB and both low passes at 1700
    // Hz; gain 10 gives 780 Hz, about 515 Hz with +2 dB, and 1000 Hz.
    const T inputHz = T(0.1f) * g * T(700) + T(80);
    m_inputHighPass.setFrequency(inputHz);
    m_lowShelf.setFrequency(T(0.66f) * inputHz);
    m_lowShelf.setBandGainDB(T(6) - T(0.4f) * g);
    m_stage2LowPass.setFrequency(T(2000) - T(1000) * T(0.1f) * g);
    m_stage3LowPass.setFrequency(T(2000) - T(1000) * T(0.1f) * g);
    // levelChanged takes the gain into account, so without this send the output would keep the
    // compensation for the previous gain.
    this->setParameterFloat(ped_qvs03Ids::kOutputLevel, qvxSanitizedFloat(m_state.level));
}

template <typename T, int Q>
void ped_qvs03<T, Q>::turboChanged(int32_t)
{
    // Turbo trades the peak for drive into the third clipper. At 0 the peak is +8 dB and the gain
    // 1; at 10 the peak is -2 dB and the gain about 10.
    const T t = T(knob(m_state.turbo));
    m_turboPeak.setBandGainDB(T(8) - t);
    m_turboGain = stompLevel(T(2) * t);
    // Half the turbo value is taken off the output level, which therefore has to be derived again.
    this->setParameterFloat(ped_qvs03Ids::kOutputLevel, qvxSanitizedFloat(m_state.level));
}

template <typename T, int Q>
void ped_qvs03<T, Q>::sagChanged(int32_t)
{
    // At 0 nothing is drawn from the supply and the make-up gain is 1. At 10 the draw factor is
    // 25, and the make-up of about 2.2 offsets the loss from the sagging voltage.
    const T v = T(knob(m_state.sag));
    m_sagDrive = T(2.5f) * v;
    m_sagMakeUp = stompLevel(T(0.67f) * v);
}

template <typename T, int Q>
void ped_qvs03<T, Q>::toneChanged(int32_t)
{
    // The middle position 5 is flat. Turning up lowers the corner while it adds treble: 10 gives
    // +10 dB from 1000 Hz, 0 gives -10 dB from 2000 Hz.
    const T t = T(knob(m_state.tone));
    m_toneShelf.setBandGainDB((t - T(5)) * T(2));
    m_toneShelf.setFrequency(T(2000) - t * T(100));
}

// Louder settings are levelled out.
template <typename T, int Q>
void ped_qvs03<T, Q>::levelChanged(int32_t)
{
    // Each step of gain costs 1 dB and each step of turbo half a dB. The defaults give 0 - 8 - 3 =
    // -11 dB, a factor of about 0.28; gain and turbo both at 10 give -23 dB, about 0.07.
    const ped_qvs03Preset& s = m_state;
    m_outputGain = stompLevel(T(qvxStoredLevelInRange(s.level, -kMaxLevelDb, kMaxLevelDb)) - T(8) -
                              (T(knob(s.gain)) + T(0.5f) * T(knob(s.turbo))));
}

template <typename T, int Q>
void ped_qvs03<T, Q>::mixChanged(int32_t)
{
    stompMixGains(m_state.mix, m_wetGain, m_dryGain);
}

template <typename T, int Q>
void ped_qvs03<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "ped_qvs03", "OnPrepare"));
    ped_qvs03Preset& s = m_state;
    const T r = T(this->getSampleRate());
    // 1 MOhm log pots bridged by 120 pF, unloaded
    const T position = T(0.1f) * T(qvxSanitizedFloat(s.gain));
    // Both pots start from the same plain position; the gain sent at the end gives each its own
    // held one.
    m_gainControl1.setup(r, T(1000000), T(1.2e-10f), position, T(-1), true, 0);
    m_gainControl2.setup(r, T(1000000), T(1.2e-10f), position, T(-1), true, 0);
    qvxcDiodeParams diode{};
    // The local record is loaded twice, so the first two clippers must be set up before type 10
    // replaces type 9 in it.
    qvxcDiode<T, Q>::loadDiodeType(9, &diode);
    m_clipper1.setParameters(r, &diode, true);
    m_clipper2.setParameters(r, &diode, true);
    qvxcDiode<T, Q>::loadDiodeType(10, &diode);
    m_clipper3.setParameters(r, &diode, true);
    qvxcPowerSupplyParams supply{};
    supply.templateIndex = 2;
    supply.drain = 0.01f;
    supply.chargeSpeed = 0.0002f;
    supply.filterTapCapacitorUf = 15.0f;
    supply.influenceSet = QVX_SWITCH_ON;
    supply.influence = 0.1f;
    m_supply.prepare(r, &supply);
    // The pedal is switched on with each preparation: its processed part
    // swells in as the supply charges.
    m_supply.empty();
    // The two couplings, the 60 Hz high pass and the first low pass keep these values, as no
    // derive step touches them. The other filters get tunings or gains from the sends below.
    m_stage1Coupling.setupHP(r, T(20), T(0.5f));
    m_stage2Coupling.setupHP(r, T(20), T(0.5f));
    m_stage3HighPass.setupHP(r, T(60), T(0.5f));
    m_stage1LowPass.setupLP(r, T(1500), T(0.5f));
    m_stage2LowPass.setupLP(r, T(1100), T(0.5f));
    m_stage3LowPass.setupLP(r, T(2650), T(0.5f));
    m_inputHighPass.setupHP(r, T(720), T(0.5f));
    m_lowShelf.setupLS(r, T(100), T(6), T(0.5f));
    m_toneShelf.setupHS(r, T(1200), T(0), T(0.5f));
    m_turboPeak.setupEQ(r, T(1400), T(0), T(0.5f));
    // The second pot's filter is not in the list because run reads only that pot's m_mix and never
    // filters through it.
    for (qvxcGenfilter<T, Q>* f :
         {&m_gainControl1.m_filter, &m_inputHighPass, &m_turboPeak, &m_stage1LowPass, &m_stage1Coupling,
          &m_stage2LowPass, &m_stage2Coupling, &m_stage3LowPass, &m_stage3HighPass, &m_lowShelf, &m_toneShelf})
        stompClearNonFiniteHistory(*f);
    // Sent last, since the setups above would overwrite the derived tunings. Gain and turbo send
    // the level along; that works in any order because levelChanged reads the record and not
    // earlier results.
    this->setParameterFloat(ped_qvs03Ids::kGainType1, qvxSanitizedFloat(s.gain));
    this->setParameterFloat(ped_qvs03Ids::kSag, qvxSanitizedFloat(s.sag));
    this->setParameterFloat(ped_qvs03Ids::kGainType2, qvxSanitizedFloat(s.turbo));
    this->setParameterFloat(ped_qvs03Ids::kToneTreble, qvxSanitizedFloat(s.tone));
    this->setParameterFloat(ped_qvs03Ids::kOutputLevel, qvxSanitizedFloat(s.level));
    this->setParameterFloat(ped_qvs03Ids::kDryWetMix, qvxSanitizedFloat(s.mix));
}

template <typename T, int Q>
void ped_qvs03<T, Q>::run(T* x, int32_t n, int c)
{
    // Read once for each piece: knob moves are replayed between pieces, so these products hold
    // throughout the loop.
    const T bias = T(kBias), k2 = m_gainControl2.m_mix;
    const T stage3 = T(10) * m_turboGain * k2;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t at = m_rampStart + i;
        const T in = x[i];
        const T dry = m_dryFollow.at(at) * T(10), wet = m_wetFollow.at(at) * T(0.5f);
        // this sample's stages see the voltage left by the previous one
        const T v = m_supply.m_taps[0][c];
        // The taps feed different places: v2 drives the second clipper, v1 the third, and v scales
        // the signal behind them. The first clipper does not depend on the supply.
        const T v1 = m_supply.getTap(1, c);
        const T v2 = m_supply.getTap(2, c);
        const T b = m_turboPeak.runSecondOrder(m_inputHighPass.runFirstOrder(in, c), c);
        const T m = m_gainControl1.filterSample(T(7) * b, c);
        const T e = m_stage1LowPass.runFirstOrder(m_clipper1.processSymmetric(m), c);
        // The bias is constant, so once the high pass has settled only the clipped signal goes on
        // to the next stage.
        const T f = m_stage1Coupling.runFirstOrder(e + bias, c);
        const T e2 = m_stage2LowPass.runFirstOrder(m_clipper2.processSymmetric(T(7) * f * v2), c);
        const T f2 = m_stage2Coupling.runFirstOrder(e2 + bias, c);
        // The second pot and the turbo act only here, so they set how hard the last clipper is hit
        // and leave the first two alone.
        const T e3 = m_stage3LowPass.runFirstOrder(m_clipper3.processSymmetric(f2 * v1 * stage3), c);
        const T q = m_stage3HighPass.runFirstOrder(e3, c) * v;
        const T nOut = m_lowShelf.runFirstOrder(q, c);
        // The draw is taken ahead of make-up, tone, mix and level, so those do not change how far
        // the supply sags. It has to come after the tap reads, or this sample would see its own
        // load.
        m_supply.drawCurrent(nOut * m_sagDrive, c);
        const T s = m_toneShelf.runFirstOrder(nOut * m_sagMakeUp, c);
        // The level covers dry and wet alike, so the compensation for gain and turbo lowers both.
        // The dry factor of 10 largely offsets the level's built-in cut.
        x[i] = (in * dry + s * wet) * m_levelFollow.at(at);
    }
}

template <typename T, int Q>
void ped_qvs03<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void ped_qvs03<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Level, wet and dry ramp over the block, and m_rampStart tells run where its piece lies in
    // those ramps. The turbo and sag gains are read as plain values.
    stompRunRampedBlock(
        *this, m_knobReplay, m_rampStart, buffers, count, channelCount,
        [this](T* x, int32_t n, int c) { run(x, n, c); }, m_levelFollow, m_wetFollow, m_dryFollow);
}

void ped_qvs03_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("ped_qvs03", ped_qvs03, 5);
}

// Other files can link only against these two pairs, because the member bodies are defined here.
template class ped_qvs03<float, 0>;
template class ped_qvs03<double, 1>;
