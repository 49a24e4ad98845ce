/*
 * Runs a push-pull tube power amplifier with no feedback loop around it. A channel passes through
 * a compressor, an input stage, the drive gain, a triode, the output pair, a filter, the output
 * transformer, a second filter and the output gain, in that order. One supply model sets the
 * working level of the tubes and transformer, and the output pair's signal loads it in turn.
 * OnPrepare builds the circuit from the stored record and ends by deriving both gains; later knob
 * changes derive them again through the binding table. The sample loop reads the gains through
 * followers that process opens and closes around each block.
 */
#include "CorvaneTrion/modules/poweramps/power_01.h"

#include <algorithm>

#include "CorvaneTrion/modules/poweramps/powerDrive.h"
#include "CorvaneTrion/modules/parts/genfilterRecord.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
power_01<T, Q>::power_01(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, power_01Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void power_01<T, Q>::writeDefaults()
{
    power_01Preset& s = this->m_state;
    s.drive = 3.0f;
    s.outputLevel = 0.0f;
    s.reserved8 = 0.0f;
    s.reserved12 = 10.0f;
    s.reserved16 = 0.0f;
    s.compressor = {-48.0f, 15.0f, 250.0f};
    writeGenfilterRecord(s.characterPost, 330.0f, 3.0f, 0.5f, 0.0f, 2);
    writeGenfilterRecord(s.characterPre, 180.0f, 3.0f, 0.5f, 0.0f, 2);
    qvxcTransformer<float, 0>::loadDefaults(5, &s.transformer);
    qvxcPowerSupply<float, 0>::loadTemplate(1, &s.powerSupply);
    // The tube type fills the record first and the lines after it replace single words; loading
    // the type later would undo them. The output stage below keeps its type's values as loaded.
    qvxcTubeTypes::loadTubeType(1, &s.inputStage);
    s.inputStage.character = 5;
    s.inputStage.dynamicBiasAmount = 3.0f;
    s.inputStage.gridResistor = 220.0f;
    s.inputStage.attenuationDb = -15.0f;
    qvxcTubeTypes::loadTubeType(1, &s.triode);
    s.triode.character = 4;
    s.triode.dynamicBiasAmount = 3.0f;
    s.triode.clipLimit = 3.5f;
    s.triode.clipSoftness = 1.0f;
    s.triode.attenuationDb = -5.0f;
    qvxcTubeTypes::loadTubeType(8, &s.outputStage);
}

template <typename T, int Q>
void power_01<T, Q>::OnPrepare()
{
    power_01Preset& s = this->m_state;
    // The supply comes first because its sagged supply factor has to be in the three tube records
    // before their stages are prepared from them. This overwrites whatever factor the stored
    // record held.
    m_powerSupply.prepare(this->getSampleRate(), &s.powerSupply);
    for (qvxcTubeParams* t : {&s.inputStage, &s.triode, &s.outputStage})
        t->saggedSupplyFactor = m_powerSupply.getSaggedSupplyFactor();
    for (qvxcSimpleCompressor<T, Q>& c : m_compressor)
        c.prepare(this->getSampleRate(), &s.compressor, true);
    m_characterPost.m_sampleRate = this->getSampleRate();
    m_characterPost.applySettings(&s.characterPost);
    m_characterPre.m_sampleRate = this->getSampleRate();
    m_characterPre.applySettings(&s.characterPre);
    m_inputStage.prepare(this->getSampleRate(), &s.inputStage);
    m_triode.prepare(this->getSampleRate(), &s.triode);
    m_outputStage.prepare(this->getSampleRate(), &s.outputStage);
    m_transformer.prepare(this->getSampleRate(), &s.transformer, s.outputStage.configuration == 3,
                          m_powerSupply.getInfluence());
    // Sending the stored drive last sets both gains: its derive step works out the drive gain,
    // then re-sends the output level.
    this->setParameterFloat(power_01Ids::kDrive, qvxSanitizedFloat(s.drive));
}

template <typename T, int Q>
void power_01<T, Q>::run(T* x, int32_t n, int c)
{
    const T triodeScale = T(0.33f);
    T unused = T(0);
    qvxcSimpleCompressor<T, Q>& compressor = m_compressor[c];
    for (int32_t i = 0; i < n; ++i) {
        // The tap is read before this sample draws its current, so a loud sample can lower the
        // supply only for later ones. Stages and transformer all take the square: a tap at 0.9
        // gives 0.81.
        const T level = m_powerSupply.m_taps[0][c];
        const T w = level * level;
        const T y0 = compressor.processSample(x[i]);
        const T t1 = m_inputStage.processSample(y0, w, c);
        // The drive acts after the input stage, so it changes how hard the triode is hit and
        // leaves the input stage alone. A drive gain of 0.5 scales the signal by 0.165 here.
        const T t2 = m_triode.processSample(t1 * m_driveFollow.at(i) * triodeScale, w, c);
        // The pair's second side gets an exact negative of the first; no phase inverter stage is
        // modelled.
        const T t3 = m_outputStage.processPushPull(t2, -t2, w, c);
        m_powerSupply.drawCurrent(T(0.25) * t3, c);
        const T y1 = m_characterPre.runSecondOrderCarried(t3, c);
        const T y2 = m_transformer.processSample(y1, c, w, &unused);
        const T y3 = m_characterPost.runSecondOrderCarried(y2, c);
        x[i] = y3 * m_outputFollow.at(i);
    }
}

template <typename T, int Q>
void power_01<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Both channels read the followers at the same block positions, so the frame encloses the
    // whole loop, not each channel.
    m_driveFollow.beginBlock(count);
    m_outputFollow.beginBlock(count);
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
    m_driveFollow.endBlock();
    m_outputFollow.endBlock();
}

template <typename T, int Q>
void power_01<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Channels past the second are left as they came.
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c)
        run(buffers[c].data(), count, c);
}

template <typename T, int Q>
const auto& power_01<T, Q>::bindingTable()
{
    // Two ids share the output level word, so a value set through one reads back through the
    // other.
    static constexpr qvxBinding<power_01<T, Q>, power_01Preset> rows[] = {
        {.id = power_01Ids::kDrive, .number = power_01::driveWord, .derive = &power_01::driveChanged},
        {.id = power_01Ids::kOutputLevel, .number = power_01::levelWord, .derive = &power_01::levelChanged},
        {.id = power_01Ids::kOutputAdjust, .number = power_01::levelWord, .derive = &power_01::levelChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool power_01<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool power_01<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

// The output level's law counts the drive: a new drive re-sends the level.
template <typename T, int Q>
void power_01<T, Q>::driveChanged(int32_t)
{
    const power_01Preset& s = this->m_state;
    // A stored drive of 3 enters the taper as 0.3; one of 14 is held at 10 and enters as 1.
    m_driveGain = powerDriveGain<T>(qvxSanitizedFloat(s.drive));
    this->setParameterFloat(power_01Ids::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
}

template <typename T, int Q>
void power_01<T, Q>::levelChanged(int32_t)
{
    const power_01Preset& s = this->m_state;
    // The second argument is the stored level taken as 0 dB: 35 at a drive of 3, 37 at a drive of
    // 5. Raising the drive therefore turns the same stored level down.
    m_outputGain = this->outputGain(qvxSanitizedFloat(s.outputLevel), 32.0f + qvxSanitizedFloat(s.drive));
}

template <typename T, int Q>
int32_t power_01<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    power_01Preset& s = this->m_state;
    board->addTubeStage(&s.inputStage, "Input stage", &m_inputStage, 0, 0);
    board->m_column += 1;
    board->addImage("tweak_gain.png", "", -1, -1);
    board->m_column += 1;
    board->addTubeStage(&s.triode, "Triode", &m_triode, 0, 0);
    board->m_column += 1;
    board->addTubeStage(&s.outputStage, "Output stage", &m_outputStage, 0, 0);
    board->m_column += 1;
    board->addGenfilter(&s.characterPre, &m_characterPre, 1, "Character", 0);
    board->m_column += 1;
    board->addGenfilter(&s.characterPost, &m_characterPost, 1, "Character", 0);
    board->m_column += 1;
    // No column step follows, so supply and transformer share the last column.
    board->addPowerSupply(&s.powerSupply, &m_powerSupply);
    board->addOutputTransformer(&s.transformer);
    return 1;
}

void power_01_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_01", power_01, 2);
}

// The member templates are defined here, so these two instantiations supply their code to the rest
// of the program.
template class power_01<float, 0>;
template class power_01<double, 1>;
