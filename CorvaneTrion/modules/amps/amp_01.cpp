/*
 * Models an amplifier that splits the input into a clean, a diode-clipped and a two-triode path,
 * merges them and sends the sum through a tone stack, a push-pull power stage, filters and an
 * output transformer. The settings live in m_state; kBindings ties parameter ids to its words and
 * to the methods that derive gains, mixes and filter frequencies from them. OnPrepare must set up
 * the stages for the sample rate before channelLoop runs. The stages share m_powerSupply, whose
 * sag is updated once per sample from the power stage's output.
 */
#include "CorvaneTrion/modules/amps/amp_01.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"

namespace {

// The two decibel values are not adjacent: the band gain comes before q and the overall gain after
// it.
void writeFilter(qvxcGenfilterSettings& f, float hz, float bandDb, float q, float gainDb, int32_t type)
{
    f.frequency = hz;
    f.bandGainDb = bandDb;
    f.q = q;
    f.gainDb = gainDb;
    f.type = type;
}

// The tube path's low pass ahead of the first triode follows the gain
// between the triodes alone, as every preparation (load, resume, rate
// change) has set it: neither the clean gain nor the mid cut moves with a
// knob, so what plays is what a saved program reloads.
float preampLowPassHz(float preampKnob)
{
    // The cutoff falls as the gain rises: 5500 Hz at 0, 4000 Hz at 5 and 2500 Hz at 10.
    return 2500.0f + 300.0f * (10.0f - preampKnob);
}

}  // namespace

void amp_01_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_01", amp_01, 4);
}

template <typename T, int Q>
amp_01<T, Q>::amp_01(qvxcGenericNative<T, Q>* engine) : qvxcGenericAmp<T, Q, amp_01Preset>(engine)
{
    this->m_knobReplay.setKnobs({qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                                 amp_01Ids::kGain1, amp_01Ids::kGain2, amp_01Ids::kGain3});
    // These are the gains that channelLoop reads sample by sample. The three path mixes are not in
    // the list, so a blend change takes effect without a ramp.
    this->followGains({&m_cleanFollow, &m_diodeFollow, &m_preampFollow, &m_driveFollow, &m_outputFollow});
    // The first preset goes in last, once the knob list and the gain followers are registered.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void amp_01<T, Q>::writeDefaults()
{
    amp_01Preset& s = this->m_state;
    s.cleanGain = 10.0f;
    s.diodeGain = 5.0f;
    s.preampGain = 10.0f;
    s.outputLevel = 0.0f;
    s.powerAmpDrive = 5.0f;
    s.cleanBlend = 3.0f;
    s.diodeBlend = 3.0f;
    s.preampBlend = 3.0f;
    writeFilter(s.inputEq, 1820.0f, 18.0f, 0.4f, -12.0f, 1);
    writeFilter(s.diodeHighPass, 150.0f, 0.0f, 0.5f, 0.0f, 5);
    writeFilter(s.diodePreLowPass, 1800.0f, 0.0f, 0.5f, 0.0f, 4);
    writeFilter(s.diodePostLowPass, 5500.0f, 0.0f, 0.7f, 0.0f, 4);
    writeFilter(s.midCut, 450.0f, -16.0f, 10.0f, 0.0f, 1);
    qvxCentredTonestack(s.tonestack, 0.0f, 0);
    writeFilter(s.character, 120.0f, 6.0f, 0.3f, -8.0f, 2);
    // This frequency and that of preampLowPass below are starting values: diodeGainChanged and
    // preampGainChanged replace them with figures derived from the gain knobs.
    writeFilter(s.diodeInputLowPass, 1000.0f, 0.0f, 0.5f, 0.0f, 4);
    writeFilter(s.preampLowPass, 1000.0f, 0.0f, 0.5f, 0.0f, 4);
    qvxcDiode<float, 0>::loadDiodeType(4, &s.diode);
    qvxcTubeTypes::loadTubeType(1, &s.preampTube1);
    qvxcTubeTypes::loadTubeType(1, &s.preampTube2);
    // Written after loadTubeType, so that the loaded type cannot overwrite the second stage's own
    // softness and attenuation.
    s.preampTube2.clipSoftness = 1.0f;
    s.preampTube2.attenuationDb = -16.0f;
    qvxcTubeTypes::loadTubeType(8, &s.powerTube);
    // The values of the stiff diode rectifier, written word by word.
    s.powerSupply.templateIndex = 4;
    s.powerSupply.reserved4 = 0;
    s.powerSupply.drain = 0.02f;
    s.powerSupply.chargeSpeed = 0.0008f;
    s.powerSupply.filterTapCapacitorUf = 15.0f;
    s.powerSupply.influenceSet = QVX_SWITCH_ON;
    s.powerSupply.influence = 0.1f;
    s.outputTransformer.matching = 5;
    s.outputTransformer.primaryHighPass = 10.0f;
    s.outputTransformer.secondaryLowPass = 12000.0f;
    s.outputTransformer.directContribution = 0.05f;
    s.outputTransformer.matchingCoefficient = -1.0f;
    s.outputTransformer.fluxLeakage = 0.0003f;
    qvxAmpSignalIODefaults(s.signalIO, 1.0f);
}

// Eight entries are listed here and bindings adds the other three, which is why the size is 3 + 8;
// a new entry must raise it. The three blends share one accessor and one derive method, and their
// part number tells these the path: 0 clean, 1 diode, 2 preamp.
template <typename T, int Q>
const std::array<qvxBinding<amp_01<T, Q>, amp_01Preset>, 3 + 8>
    amp_01<T, Q>::kBindings = amp_01::template bindings<amp_01>(
        &amp_01::toneStackChanged,
        {
            {.id = amp_01Ids::kDrive, .number = amp_01::driveWord, .derive = &amp_01::driveChanged},
            {.id = qvxcGenericAmpIds::kOutputLevel, .number = amp_01::levelWord, .derive = &amp_01::levelChanged},
            {.id = amp_01Ids::kGain1, .number = cleanGainWord, .derive = &amp_01::cleanGainChanged},
            {.id = amp_01Ids::kGain2, .number = diodeGainWord, .derive = &amp_01::diodeGainChanged},
            {.id = amp_01Ids::kGain3, .number = preampGainWord, .derive = &amp_01::preampGainChanged},
            {.id = amp_01Ids::kBlend1, .part = 0, .number = blendWord, .derive = &amp_01::mixChanged},
            {.id = amp_01Ids::kBlend2, .part = 1, .number = blendWord, .derive = &amp_01::mixChanged},
            {.id = amp_01Ids::kBlend3, .part = 2, .number = blendWord, .derive = &amp_01::mixChanged},
        });

template <typename T, int Q>
bool amp_01<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    // The id goes through qvxAmpBaseId before the lookup. getParameter must do the same, or a
    // value could be written to one entry and read from another.
    return qvxSetBound(*this, this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool amp_01<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
void amp_01<T, Q>::driveChanged(int32_t)
{
    // channelLoop scales the driven signal by a further 0.1 before it reaches the power stage.
    m_driveGain = this->outputGain(this->m_state.powerAmpDrive, -32.0f);
}

template <typename T, int Q>
void amp_01<T, Q>::levelChanged(int32_t)
{
    m_outputGain = this->outputGain(this->m_state.outputLevel, 32.0f);
}

template <typename T, int Q>
void amp_01<T, Q>::cleanGainChanged(int32_t)
{
    // Linear in the knob value: 5 gives a gain of 50 and 10 gives 100.
    m_cleanGain = T(10) * T(this->knob(this->m_state.cleanGain));
}

template <typename T, int Q>
void amp_01<T, Q>::diodeGainChanged(int32_t)
{
    amp_01Preset& s = this->m_state;
    m_diodeGain = T(10) * T(this->knob(s.diodeGain));
    // A knob value of 5 gives 2200 + 400 * 5 = 4200 Hz, and 10 gives 2200 Hz. The result is
    // written to the stored record as well as to the filter, because OnPrepare later applies the
    // record and would otherwise bring back an old frequency.
    s.diodeInputLowPass.frequency = 2200.0f + 400.0f * (10.0f - this->knob(s.diodeGain));
    m_diodeInputLowPass.setFrequency(T(s.diodeInputLowPass.frequency));
}

template <typename T, int Q>
void amp_01<T, Q>::preampGainChanged(int32_t)
{
    amp_01Preset& s = this->m_state;
    // Unlike the other two path gains, this one uses the knob's travel and acts between the two
    // triodes, not at the path's input.
    m_preampGain = this->travel(s.preampGain);
    s.preampLowPass.frequency = preampLowPassHz(this->knob(s.preampGain));
    m_preampLowPass.setFrequency(T(s.preampLowPass.frequency));
}

// The merge weighs each path by its blend knob's travel squared.
template <typename T, int Q>
void amp_01<T, Q>::mixChanged(int32_t path)
{
    // Any path other than 0 or 1 selects the preamp mix. A travel of 0.3 gives a weight of 0.09.
    T& mix = path == 0 ? m_cleanMix : path == 1 ? m_diodeMix : m_preampMix;
    const T a = this->travel(blendWord(this->m_state, path));
    mix = a * a;
}

template <typename T, int Q>
void amp_01<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_01", "OnPrepare"));
    amp_01Preset& s = this->m_state;
    const T fs = this->rate();
    m_signalIO.setup(fs, &s.signalIO);
    // The knobs are set first because their derive methods also write filter frequencies into
    // m_state, which the filter setup further down reads.
    this->setParameterFloat(amp_01Ids::kGain1, this->used(s.cleanGain));
    this->setParameterFloat(amp_01Ids::kGain2, this->used(s.diodeGain));
    this->setParameterFloat(amp_01Ids::kGain3, this->used(s.preampGain));
    this->setParameterFloat(qvxcGenericAmpIds::kOutputAdjust, this->used(s.outputLevel));
    this->setParameterFloat(amp_01Ids::kBlend1, this->used(s.cleanBlend));
    this->setParameterFloat(amp_01Ids::kBlend2, this->used(s.diodeBlend));
    this->setParameterFloat(amp_01Ids::kBlend3, this->used(s.preampBlend));
    this->setParameterFloat(amp_01Ids::kDrive, this->used(s.powerAmpDrive));
    m_powerSupply.prepare(fs, &s.powerSupply);
    // The supply must be prepared before this factor is read, and both triode records must hold it
    // before their stages are prepared from them.
    s.preampTube1.saggedSupplyFactor = m_powerSupply.getSaggedSupplyFactor();
    s.preampTube2.saggedSupplyFactor = m_powerSupply.getSaggedSupplyFactor();
    m_preampStage1.prepare(fs, &s.preampTube1);
    m_preampStage2.prepare(fs, &s.preampTube2);
    m_powerStage.prepare(fs, &s.powerTube);
    // The stored records win over what the knobs just set.
    const std::pair<qvxcGenfilter<T, Q>*, const qvxcGenfilterSettings*> stored[] = {
        {&m_inputEq, &s.inputEq},
        {&m_diodeHighPass, &s.diodeHighPass},
        {&m_diodePreLowPass, &s.diodePreLowPass},
        {&m_diodePostLowPass, &s.diodePostLowPass},
        {&m_midCut, &s.midCut},
        {&m_diodeInputLowPass, &s.diodeInputLowPass},
        {&m_preampLowPass, &s.preampLowPass}};
    for (const auto& [filter, settings] : stored) {
        filter->setSampleRate(fs);
        filter->applySettings(settings);
    }
    // These two input high passes have no record in the preset, so their settings are fixed here
    // at 75 Hz for the clean path and 175 Hz for the diode path.
    for (auto [filter, hz] : {std::pair{&m_cleanHighPass, T(75)}, std::pair{&m_diodeInputHighPass, T(175)}}) {
        filter->setSampleRate(fs);
        filter->setFrequency(hz);
        filter->setType(5);
        filter->setBandGainDB(T(0));
        filter->setQ(T(0.5f));
    }
    m_character.setSampleRate(fs);
    m_character.applySettings(&s.character);
    // Needs the prepared supply for its influence value, and the power tube's record to tell
    // whether configuration 3 is in use.
    m_outputTransformer.prepare(fs, &s.outputTransformer, s.powerTube.configuration == 3, m_powerSupply.getInfluence());
    m_toneStack.setup(fs, &s.tonestack);
    m_diode.setParameters(fs, &s.diode, true);
}

// This supply recharges before the load drains it, unlike the shared step.
template <typename T, int Q>
void amp_01<T, Q>::rechargeThenDrain(T load, int c)
{
    // The rectified load passes through two filters to become the current, so both halves of the
    // wave drain the supply. Sag is one minus the level. With sag 0.2, charge 0.1, drain 0.05 and
    // current 2, recharging gives 0.18 and draining adds 0.05 * 0.82 * 2 = 0.082, so the new sag
    // is 0.262. Swapping the steps would give another result.
    qvxcPowerSupply<T, Q>& ps = m_powerSupply;
    const T current =
        ps.m_loadFilters[1].runSecondOrderCarried(ps.m_loadFilters[0].runFirstOrderCarried(std::fabs(load), c), c);
    // level + (1 - level) charge, then level - drain level current, as sags
    T sag = ps.clampSag(ps.m_sags[0][c] - ps.m_sags[0][c] * ps.m_chargeCoef);
    sag = sag + ps.m_drainCoef * (T(1) - sag) * current;
    ps.setSag(c, sag);
}

template <typename T, int Q>
void amp_01<T, Q>::processChannel(T* x, int32_t count, int c)
{
    // The lambda captures its arguments by reference, so qvxRunSampleLoop has to finish with it
    // before this method returns.
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void amp_01<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    for (int32_t j = 0; j < count; ++j) {
        const T h = m_inputEq.runSecondOrderCarried(m_signalIO.shapeSample(x[j], c), c);
        // The taps are read once at the top, so the whole sample is computed with the sag left by
        // the previous one. Tap 2 feeds the triodes, tap 1 the power stage and tap 0 the output
        // transformer.
        const T s0 = m_powerSupply.getTap(0, c);
        const T s1 = m_powerSupply.getTap(1, c);
        const T s2 = m_powerSupply.getTap(2, c);

        // The ramp index is m_rampStart + j, not j alone, so a call need not begin at the start of
        // the gain ramp. The channel number c selects the filter memory that carries over between
        // samples.
        const T n = m_cleanHighPass.runFirstOrderCarried(h * m_cleanFollow.at(this->m_rampStart + j), c);

        T d = m_diodeInputHighPass.runFirstOrderCarried(h * m_diodeFollow.at(this->m_rampStart + j), c);
        d = m_diodeInputLowPass.runSecondOrderCarried(d, c);
        d = m_diodeHighPass.runSecondOrderCarried(d, c);
        d = m_diodePreLowPass.runSecondOrderCarried(d, c);
        // The last low pass has to follow the clipper, because it tames the harmonics that
        // clipping adds.
        d = m_diodePostLowPass.runSecondOrderCarried(m_diode.processSymmetric(d), c);

        T t = m_preampLowPass.runSecondOrderCarried(h, c);
        t = m_preampStage1.processSample(t, s2, c);
        // The gain sits between the stages, so it drives the second triode harder without changing
        // how the first one clips.
        t = m_preampStage2.processSample(t * m_preampFollow.at(this->m_rampStart + j), s2, c);

        // The diode path is doubled and then tripled, so a mix of 0.09 weighs it by 0.54 where the
        // clean path would get 0.09.
        T m = n * m_cleanMix + (d + d) * m_diodeMix * T(3) + t * m_preampMix;
        m = m_toneStack.processFilterChainSample(m, c);

        const T v = m * m_driveFollow.at(this->m_rampStart + j) * T(0.1f);
        // The push-pull stage takes the signal and its inverse, one for each side.
        T p = m_powerStage.processPushPull(v, -v, s1, c);
        // Uses the power stage's raw output as the load, before the filters and the transformer
        // change it. The new sag is first heard in the next sample.
        rechargeThenDrain(p, c);

        p = m_midCut.runSecondOrderCarried(m_character.runSecondOrderCarried(p, c), c);
        T preFilter;
        p = m_outputTransformer.processSample(p, c, s0, &preFilter);
        // The result replaces the input in place, so x[j] must not be read again after this point.
        x[j] = m_signalIO.shapeOutputSample(p, c) * m_outputFollow.at(this->m_rampStart + j);
    }
}

// Lays the signal path out from left to right: each m_column++ starts a new column, and the items
// added between two steps share one. The board receives pointers to the records in m_state and to
// the running stages, so this module must outlive the board's use of them.
template <typename T, int Q>
int32_t amp_01<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    amp_01Preset& s = this->m_state;
    // The clean and diode paths have no page of their own: pictures only.
    board->addImage("tweak_nothing.png", nullptr, -1, -1);
    // The two pictures hold the clean and diode rows, so that the first triode lands in the third
    // row, level with the second triode in the next column.
    board->addImage("tweak_nothing.png", nullptr, -1, -1);
    board->addTubeStage(&s.preampTube1, "Preamp stage 1", &m_preampStage1, 0, 0);
    board->m_column++;
    board->addImage("tweak_arrow_right.png", "Clean", -1, -1);
    board->addImage("tweak_diode.png", "Diode clipping circuit", -1, -1);
    board->addTubeStage(&s.preampTube2, "Preamp stage 2", &m_preampStage2, 0, 0);
    board->m_column++;
    board->addImage("tweak_add_3b.png", "Signal merge", -1, -1);
    board->m_column++;
    qvxBoardArrow(board);
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    board->m_column++;
    board->addTubeStage(&s.powerTube, "Poweramp pentode", &m_powerStage, 0, 0);
    board->m_column++;
    qvxBoardArrow(board);
    board->addGenfilter(&s.character, &m_character, 1, "Character", 0);
    board->m_column++;
    board->addPowerSupply(&s.powerSupply, &m_powerSupply);
    board->addOutputTransformer(&s.outputTransformer);
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

// The templates are defined in this .cpp, so these two instantiations supply the code for the
// float and the double engine.
template class amp_01<float, 0>;
template class amp_01<double, 1>;
