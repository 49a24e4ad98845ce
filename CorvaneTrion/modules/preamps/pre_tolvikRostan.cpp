/*
 * Runs audio through a triode preamp with two switchable channels, a spring reverb mixed in beside
 * the dry path and a tone stack, and turns the stored settings into the gains and filters that
 * path reads. A parameter goes through one binding table into m_state, then its row's derive step
 * recomputes what depends on it. Preparation sets up the circuit and the spring first and sends
 * most stored settings through that same route afterwards, because the setters need the sample
 * rate and the spring. Blocks are processed in place, with the output and post gains read per
 * sample.
 */
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/preamps/springReverb.h"
#include "platform/qvxThread.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxRecordIO.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/convolver/qvxcFFTConvolver.h"
#include "dsp/filters/qvxcTaper.h"

namespace {

constexpr float kOutputOffset = 44.0f;  // outputAdjust of unity gain

// A knob of 0..10 on a logarithmic pot of the given base.
template <typename T>
T knobTaper(float v, double base)
{
    // The pot law takes a position of 0..1, so a knob at 5 is looked up at 0.5.
    return T(getTaperValue(v / 10.0f, base));
}

}  // namespace

void pre_tolvikRostan_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_tolvikRostan", pre_tolvikRostan, 0);
}

template <typename T, int Q>
pre_tolvikRostan<T, Q>::pre_tolvikRostan(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, tolvikRostanPreset>(engine)
{
    using namespace pre_tolvikRostanIds;
    // The post gain is a gain the loop reads as it moves.
    m_knobReplay.setKnobs({kAmpBass, kAmpMid, kAmpTreble, kNormalVolume, kPreGain, kReverbAmount});
    // By now the object is of this class, so a virtual call made from here reaches its overrides,
    // such as writeDefaults; from the frame's own constructor it would not.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
pre_tolvikRostan<T, Q>::~pre_tolvikRostan()
{
    // The module owns the spring. Before the first prepare and after OnUnprepare the pointer is
    // null, and deleting null does nothing.
    delete m_spring;
    m_spring = nullptr;
}

// ---------------------------------------------------------------- parameters

template <typename T, int Q>
const auto& pre_tolvikRostan<T, Q>::bindingTable()
{
    // A row ties an id to the word that stores it, through onOff for switches or number for
    // floats, and to the step that derives from it. Only the reverb row converts: the knob's
    // amount is ten times the mix kept in the state, so an amount of 5 is stored as 0.5.
    static constexpr qvxBinding<pre_tolvikRostan<T, Q>, tolvikRostanPreset> rows[] = {
        {.id = pre_tolvikRostanIds::kClean, .onOff = cleanWord, .derive = &pre_tolvikRostan::channelChanged},
        {.id = pre_tolvikRostanIds::kNormalVolume,
         .number = normalVolumeWord,
         .derive = &pre_tolvikRostan::normalVolumeChanged},
        {.id = pre_tolvikRostanIds::kPreGain, .number = preGainWord, .derive = &pre_tolvikRostan::preGainChanged},
        {.id = pre_tolvikRostanIds::kPostGain, .number = postGainWord, .derive = &pre_tolvikRostan::postGainChanged},
        {.id = pre_tolvikRostanIds::kBoost, .onOff = boostWord, .derive = &pre_tolvikRostan::boostChanged},
        {.id = pre_tolvikRostanIds::kAmpBass, .number = bassWord, .derive = &pre_tolvikRostan::bassChanged},
        {.id = pre_tolvikRostanIds::kAmpMid, .number = midWord, .derive = &pre_tolvikRostan::midChanged},
        {.id = pre_tolvikRostanIds::kAmpTreble, .number = trebleWord, .derive = &pre_tolvikRostan::trebleChanged},
        {.id = pre_tolvikRostanIds::kPowerampOutputLevel,
         .number = outputLevelWord,
         .derive = &pre_tolvikRostan::outputLevelChanged},
        {.id = pre_tolvikRostanIds::kReverbAmount,
         .number = reverbMixWord,
         .toWord = springMixWord,
         .fromWord = springAmountFromMix,
         .derive = &pre_tolvikRostan::reverbAmountChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// Setter and getter walk the same table, so a new knob needs one row with its word and derive
// step, not a case in each.
template <typename T, int Q>
bool pre_tolvikRostan<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool pre_tolvikRostan<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

// Either channel sends the spring the same level.
template <typename T, int Q>
void pre_tolvikRostan<T, Q>::channelChanged(int32_t)
{
    // The loop tests this plain bool for every sample instead of reading the stored switch word.
    m_cleanOn = qvxSwitchIsOn(this->m_state.clean);
    m_reverbSend = T(0.0425f);
}

template <typename T, int Q>
void pre_tolvikRostan<T, Q>::postGainChanged(int32_t)
{
    // Nothing but the target gain is set here; m_postGainFollow is bound to this field and takes
    // the loop there, so no filter needs rebuilding.
    m_postGain = knobTaper<T>(qvxSanitizedFloat(this->m_state.postGain), 0.3);
}

template <typename T, int Q>
void pre_tolvikRostan<T, Q>::boostChanged(int32_t)
{
    // The flag must be set before update, which rebuilds the stack for the circuit chosen.
    m_tonestack.alternateCircuit = qvxSwitchIsOn(this->m_state.boost);
    m_tonestack.update();
}

template <typename T, int Q>
void pre_tolvikRostan<T, Q>::outputLevelChanged(int32_t)
{
    // By the law noted at the field, a level of 44 gives exp(0) = 1 and one of 35.344 gives
    // exp(-1), about 0.368.
    m_outputGain = this->outputGain(this->m_state.outputAdjust, kOutputOffset);
}

// A 250 k volume pot whose lower leg the next grid (370 k) loads, after a
// 680 k series resistor: the divider sets the level, the pot's resistance the
// shelf corner.
template <typename T, int Q>
void pre_tolvikRostan<T, Q>::setNormalVolume(float v)
{
    // The taper value p serves twice: as the plain gain the loop multiplies by, and as the pot
    // position that shapes the shelf. At p = 0.5 the lower leg of 125 k loaded by 370 k is about
    // 93.4 k, k is 93.4 / 898.4 = 0.104, and the shelf gets about -19.6 dB at 710 Hz.
    const T p = knobTaper<T>(v, 0.3);
    m_normalGain = p;
    const T lower = T(250000) * p;
    const T upper = T(250000) * (T(1) - p);
    // With the pot fully down the lower leg is zero and the parallel formula would divide by it.
    // One ohm stands in, which also keeps k above zero for the logarithm.
    const T loaded = lower > T(0) ? T(1) / (T(1) / lower + T(1) / T(370000)) : T(1);
    const T k = loaded / (loaded + T(680000) + upper);
    const T shelfDb = k > T(0) ? T(8.656f) * std::log(k) : T(qvxSilenceDb);
    m_normalShelf.setupLSm(T(this->getSampleRate()), T(450) + T(520) * p, shelfDb, T(0.5));
    m_normalShelf.setGainDB(T(1.2f));
}

// A 1 M pre-gain pot loaded by 2.2 M; its source resistance and 470 pF of
// stray capacitance make the low pass.
template <typename T, int Q>
void pre_tolvikRostan<T, Q>::setPreGain(float v)
{
    // At p = 0.5 both legs are 500 k and the load brings the lower one to about 407 k. The ratio
    // is then 407 / 907 = 0.449, the source resistance 500 k beside 407 k, about 224 k, and the
    // low pass corner about 1.5 kHz.
    const T p = knobTaper<T>(v, 0.05);
    const T upper = T(1000000) * (T(1) - p);
    const T lower = T(1000000) * p;
    const T loaded = lower > T(0) ? T(1) / (T(1) / lower + T(1) / T(2200000)) : T(1);
    m_preGainRatio = loaded / (upper + loaded);
    // Seen from the wiper the two legs are in parallel. Fully up, the upper leg is zero, so one
    // ohm replaces a division by zero; the floor on the next line keeps the corner's denominator
    // above zero too.
    T source = upper > T(0) && loaded > T(0) ? T(1) / (T(1) / upper + T(1) / loaded) : T(1);
    source = std::max(source, T(1e-12));
    const T rate = T(this->getSampleRate());
    m_preLowPass.setupLP(rate, T(1) / (T(2) * T(M_PI) * source * T(4.7e-10)), T(0.5));
    // This filter does not depend on the knob, but it is set up nowhere else. A new sample rate
    // reaches it only because prepareCircuit sends the pre gain again.
    m_preHighPass.setupHP(rate, T(190), T(0.5));
    m_preHighPass.setGainDB(T(-7.6f));
}

template <typename T, int Q>
void pre_tolvikRostan<T, Q>::setReverbAmount(float mix)
{
    // Without a spring there is nothing to set. The mix stays in the state, and the next prepare
    // sends it again once the spring has been made.
    if (!m_spring)
        return;
    // An amount of 0.1 arrives as a mix of 0.01 and counts as off; an amount of 0.5 arrives as
    // 0.05 and counts as on.
    const bool on = mix > 0.02f;
    // Switched off, the spring must start clean when switched on again: a
    // clean one derived off the lock takes its place, or it is cleared here.
    if (!on && m_bSpringHeard &&
        !(this->ownsDerived() && m_springStage.takeInto(m_spring, this->m_state.springReverb, springRate())))
        m_spring->reset();
    // These settings come after the possible exchange above, so that they land on the spring now
    // in place and not on the one it replaced. Recording the heard flag last means that further
    // moves within the off range do not clear the spring again.
    m_spring->setMix(float(T(10) * knobTaper<T>(mix, 0.3)));
    m_spring->m_enabled = on;
    m_bSpringHeard = on;
}

template <typename T, int Q>
float pre_tolvikRostan<T, Q>::springRate()
{
    // Loading, staging and taking over a spring all ask here, so a clean spring is made for the
    // same rate as the one it replaces.
    return float(T(this->getSampleRate()));
}

template <typename T, int Q>
void pre_tolvikRostan<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool)
{
    // The reverb amount is the one parameter with costly work worth preparing ahead; the others
    // are derived in their setters.
    if (id != pre_tolvikRostanIds::kReverbAmount)
        return;
    // The amount is divided by ten to match the stored mix. The callback answers false when there
    // is no spring or it has heard nothing since it was cleared, as there is then nothing to
    // replace; otherwise it hands over the record, order and rate the clean one must match.
    m_springStage.deriveForAmount(this->m_pEngine, this, f / 10.0f, m_springNameInReverbs,
                                  [&](int& order, qvxcFFTConvolverParams& stored, float& rate) {
                                      if (!m_spring || !m_bSpringHeard)
                                          return false;
                                      stored = this->m_state.springReverb;
                                      order = m_spring->m_order;
                                      rate = springRate();
                                      return true;
                                  });
}

// ---------------------------------------------------------------- preparation

template <typename T, int Q>
void pre_tolvikRostan<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_tolvikRostan", "OnPrepare"));
    prepareCircuit();
}

template <typename T, int Q>
void pre_tolvikRostan<T, Q>::prepareCircuit()
{
    tolvikRostanPreset& s = this->m_state;

    m_signalIO.setup(T(this->getSampleRate()), &s.signalIO);
    m_powerSupply.prepare(T(this->getSampleRate()), &s.powerSupply);
    // The supply must be prepared before its sag factor is read, and the factor must be in the
    // tube records before the tubes are prepared from them. The V3B and output stage records
    // receive it too, although no tube is prepared from them here.
    const float supplyFactor = m_powerSupply.getSaggedSupplyFactor();
    for (qvxcTubeParams* t :
         {&s.stageV1A, &s.stageV1B, &s.stageV2A, &s.stageV2B, &s.stageV3A, &s.driverStageV3B, &s.outputStage})
        t->saggedSupplyFactor = supplyFactor;

    m_tubeV1A.prepare(T(this->getSampleRate()), &s.stageV1A);
    m_tubeV1B.prepare(T(this->getSampleRate()), &s.stageV1B);
    m_tubeV2A.prepare(T(this->getSampleRate()), &s.stageV2A);
    m_tubeV2B.prepare(T(this->getSampleRate()), &s.stageV2B);
    m_tubeV3A.prepare(T(this->getSampleRate()), &s.stageV3A);
    m_tonestack.setup(T(this->getSampleRate()), &s.tonestack);

    // The filters from here to m_postV1B are fixed voicing that no knob moves, so only a prepare
    // sets them. The shelf and pot filters whose setup sits in the setters are left to the calls
    // further down.
    const T rate = T(this->getSampleRate());
    const T q = T(0.5);
    m_clean1.setupHSm(rate, T(1850), T(-5.0f), q);
    m_clean2.setupLSm(rate, T(150), T(-1.0f), q);
    m_gain1.setupHSm(rate, T(800), T(-1.6f), q);
    m_gain1.setGainDB(T(-0.5f));
    m_gain2.setupHSm(rate, T(200), T(0.8f), q);
    m_gain3.setupLSm(rate, T(850), T(-2.5f), q);
    m_gain3.setGainDB(T(-2.7f));
    m_gain4.setupHSm(rate, T(580), T(-4.4f), q);
    // This large cut leaves about a hundredth of V2B's output ahead of the post gain.
    m_gain4.setGainDB(T(-39.5f));
    m_gain5.setupHSm(rate, T(7000), T(-3.3f), q);
    m_dry1.setupHSm(rate, T(1000), T(-1.0f), q);
    m_dry1.setGainDB(T(0.3f));
    m_dry2.setupHSm(rate, T(6500), T(-1.6f), q);
    m_dry3.setupHS(rate, T(2200), T(-1.75f), q);
    m_dry3.setGainDB(T(-9.0f));
    m_mix1.setupLSm(rate, T(5000), T(-10.0f), q);
    m_mix2.setupLSm(rate, T(550), T(-1.4f), q);
    m_mix3.setupLSm(rate, T(15), T(5.0f), q);
    m_mix3.setGainDB(T(-0.1f));
    m_postV1B.setupLSm(rate, T(300), T(-0.7f), q);
    m_postV1B.setGainDB(T(0.4f));

    // The spring has to exist before the reverb amount is sent below, or setReverbAmount would
    // return without setting its mix and enabled flag.
    prepareSpring();

    // Sending the stored values through the setters rebuilds the gains and filters for the current
    // rate. Bass, mid and treble are not sent, as the tone stack was set up from its stored record
    // above.
    this->setParameterFloat(pre_tolvikRostanIds::kNormalVolume, qvxSanitizedFloat(s.normalVolume));
    this->setParameterFloat(pre_tolvikRostanIds::kPreGain, qvxSanitizedFloat(s.preGain));
    this->setParameterFloat(pre_tolvikRostanIds::kPostGain, qvxSanitizedFloat(s.postGain));
    this->setParameterBool(pre_tolvikRostanIds::kClean, s.clean == QVX_SWITCH_ON);
    this->setParameterBool(pre_tolvikRostanIds::kBoost, s.boost == QVX_SWITCH_ON);
    this->setParameterFloat(pre_tolvikRostanIds::kPowerampOutputLevel, qvxSanitizedFloat(s.outputAdjust));
    // A damaged mix beyond a tenth of float's range has no amount: read as
    // any other non-finite value, or the amount stored back would be
    // infinite and the record would not load back as it was saved.
    this->setParameterFloat(pre_tolvikRostanIds::kReverbAmount,
                            qvxSanitizedFloat(qvxSanitizedFloat(s.springReverb.mix) * 10.0f));
}

// The spring is the module's largest holding; it is made again on the
// next prepare, and the setters find none meanwhile.
template <typename T, int Q>
void pre_tolvikRostan<T, Q>::OnUnprepare()
{
    delete m_spring;
    m_spring = nullptr;
    m_springTail = 0;
    // The stage may still hold a clean spring or a replaced one, so it is released as well, or
    // that memory would outlast the unprepare.
    m_springStage.release();
}

template <typename T, int Q>
void pre_tolvikRostan<T, Q>::prepareSpring()
{
    // The old pointer is kept for the comparison at the end: on a first prepare it is null, so a
    // spring made now counts as unheard.
    const Xi_fftconv<T, Q>* kept = m_spring;
    prepareSpringReverb(m_spring, this->m_state.springReverb, springRate(), m_springNameInReverbs);
    m_springTail = springTail(m_spring, double(springRate()));
    // What a reload keeps of the history is the convolver's business. A
    // spring made just now has heard nothing: a prepare that leaves it off
    // then neither clears it nor loads a clean one beside it, which took as
    // long as its own load (a new one at the old one's address counts as
    // kept, and is cleared as before).
    m_bSpringHeard = m_spring == kept;
}

// ---------------------------------------------------------------- processing

template <typename T, int Q>
void pre_tolvikRostan<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Both ramps are begun for the whole block, outside the knob replay, because the replay may
    // cut the block into several stretches and a ramp must run across all of them.
    m_outputFollow.beginBlock(count);
    m_postGainFollow.beginBlock(count);
    qvxRunWithKnobs(m_knobReplay, *this, count, [&](int32_t from, int32_t n) {
        qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); });
    });
    m_outputFollow.endBlock();
    m_postGainFollow.endBlock();
}

// Works in place, one channel after the other, with each component's history picked by c. Every
// one of the channelCount buffers must hold at least from + count samples.
template <typename T, int Q>
void pre_tolvikRostan<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count,
                                         int32_t channelCount)
{
    for (int32_t c = 0; c < channelCount; ++c) {
        T* samples = buffers[c].data() + from;
        for (int32_t n = 0; n < count; ++n) {
            // The gain ramps are indexed from the start of the block, not of the stretch: with
            // from = 64, sample 3 reads position 67. Using n alone would restart the ramp in each
            // stretch.
            const int32_t at = from + n;
            T x = T(0.91f) * m_signalIO.shapeSample(samples[n], c);
            x = m_tubeV1A.processSample(x, T(1), c);
            // Only the chosen channel runs, so the other one's filters and tubes keep the history
            // from when they last played.
            if (m_cleanOn) {
                x = m_normalGain *
                    m_normalShelf.runFirstOrderCarried(
                        m_clean2.runFirstOrderCarried(m_clean1.runFirstOrderCarried(x, c), c), c);
            } else {
                x = m_gain2.runFirstOrderCarried(m_gain1.runFirstOrderCarried(x, c), c) * m_preGainRatio;
                x = m_preLowPass.runFirstOrderCarried(m_preHighPass.runFirstOrderCarried(x, c), c);
                x = m_tubeV2A.processSample(x, T(1), c);
                x = m_gain3.runFirstOrderCarried(x, c);
                x = m_tubeV2B.processSample(x, T(1), c);
                x = m_gain5.runFirstOrderCarried(m_gain4.runFirstOrderCarried(x, c), c) * m_postGainFollow.at(at);
            }
            // The spring is fed from the channel's output before the dry gain of 0.58 and the dry
            // filters, so those do not affect the wet level. With no spring the wet part is zero
            // and the dry path still plays.
            const T wet = m_spring ? m_spring->processSample(x * m_reverbSend, c, channelCount) : T(0);
            const T dry = m_dry3.runFirstOrderCarried(
                m_dry2.runFirstOrderCarried(m_dry1.runFirstOrderCarried(T(0.58f) * x, c), c), c);
            T y = m_mix1.runFirstOrderCarried(dry + wet, c);
            y = m_mix3.runFirstOrderCarried(m_mix2.runFirstOrderCarried(y, c), c);
            // The recovery triode runs first, inside the call, and its output then goes through
            // the shelf.
            y = m_postV1B.runFirstOrderCarried(m_tubeV1B.processSample(T(1.85f) * y, T(1), c), c);
            y = m_tonestack.processFilterChainSample(y, c);
            y = m_tubeV3A.processSample(y, T(1), c);
            samples[n] = m_signalIO.shapeOutputSample(y, c) * m_outputFollow.at(at);
        }
    }
}

// ---------------------------------------------------------------- tweak board

template <typename T, int Q>
int32_t pre_tolvikRostan<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    // Columns follow the signal from input to output, and each increment starts the next one. The
    // board is given the addresses of the stored records and of the running components, not
    // copies.
    tolvikRostanPreset& s = this->m_state;
    board->addTubeStage(&s.stageV1A, "Input stage V1A", &m_tubeV1A, 0, 0);
    ++board->m_column;
    board->addImage("tweak_gain.png", "Clean gain", -1, -1);
    board->addImage("tweak_gain.png", "Pre gain", -1, -1);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->addTubeStage(&s.stageV2A, "Stage V2A", &m_tubeV2A, 0, 0);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->addTubeStage(&s.stageV2B, "Stage V2B", &m_tubeV2B, 0, 0);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->addImage("tweak_gain.png", "Post gain", -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.stageV1B, "Stage V1B", &m_tubeV1B, 0, 0);
    ++board->m_column;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.stageV3A, "Stage V3A", &m_tubeV3A, 0, 0);
    ++board->m_column;
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

// The member templates are defined in this source file, so other sources can link only against
// these two instantiations; a further pair of T and Q needs its own line here.
template class pre_tolvikRostan<float, 0>;
template class pre_tolvikRostan<double, 1>;
