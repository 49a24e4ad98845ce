/*
 * Turns input samples into power-amp output one channel at a time, sample by sample, with the
 * supply level as the state that ties the stages together: each sample reads it first and draws on
 * it after the output stage. Parameter calls go through the binding table, which names the preset
 * word for an id and the function that derives the live gain or mode from it. process opens both
 * gain ramps, runs the loop over at most two channels, then closes the ramps. OnPrepare must run
 * before audio, since it hands the rate and records to the stages.
 */
#include "CorvaneTrion/modules/poweramps/power_02.h"

#include <algorithm>

#include "CorvaneTrion/modules/poweramps/powerDrive.h"
#include "CorvaneTrion/modules/parts/genfilterRecord.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
power_02<T, Q>::power_02(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, power_02Preset>(engine)
{
    // Called from this constructor's body because a virtual call made in the frame's constructor
    // could not yet reach this class's writeDefaults.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void power_02<T, Q>::writeDefaults()
{
    power_02Preset& s = this->m_state;
    s.drive = 2.0f;
    s.outputLevel = 0.0f;
    // The tube type is loaded before the single fields are set; in the other order the load could
    // overwrite them. The same holds for the two stages below.
    qvxcTubeTypes::loadTubeType(1, &s.inputTriode);
    s.inputTriode.dynamicBiasAmount = 3.0f;
    s.inputTriode.clipLimit = 5.0f;
    s.inputTriode.attenuationDb = -6.0f;
    qvxcTubeTypes::loadTubeType(2, &s.triode);
    s.triode.dynamicBiasAmount = 3.0f;
    s.triode.clipLimit = 4.5f;
    s.triode.attenuationDb = -3.0f;
    qvxcTubeTypes::loadTubeType(15, &s.outputStage);
    s.outputStage.cathodeCapacitor = 0.01f;
    s.outputStage.cathodeUnbypassed = QVX_SWITCH_ON;
    s.compressor = {15.0f, 20.0f, 250.0f};
    writeGenfilterRecord(s.shape, 80.0f, 5.0f, 0.5f, 0.0f, 2);
    writeGenfilterRecord(s.cleanFilter, 2350.0f, 0.0f, 0.4f, 0.0f, 1);
    writeGenfilterRecord(s.normalFilter, 375.0f, -6.0f, 0.7f, 16.0f, 2);
    s.clean = QVX_SWITCH_ON;
    // The float loader serves the double build too, since both builds share one preset record.
    qvxcPowerSupply<float, 0>::loadTemplate(4, &s.powerSupply);
    qvxcTransformer<float, 0>::loadDefaults(3, &s.transformer);
}

template <typename T, int Q>
void power_02<T, Q>::OnPrepare()
{
    power_02Preset& s = this->m_state;
    // Sending the stored values through the setter derives both gains again from the record, so a
    // freshly loaded preset needs no separate path.
    this->setParameterFloat(power_02Ids::kDrive, qvxSanitizedFloat(s.drive));
    this->setParameterFloat(power_02Ids::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
    m_cleanMode = s.clean == QVX_SWITCH_ON;
    m_inputTriode.prepare(this->getSampleRate(), &s.inputTriode);
    m_triode.prepare(this->getSampleRate(), &s.triode);
    m_outputStage.prepare(this->getSampleRate(), &s.outputStage);
    // The rate goes in first, because applySettings is not given one.
    m_cleanFilter.m_sampleRate = this->getSampleRate();
    m_cleanFilter.applySettings(&s.cleanFilter);
    m_normalFilter.m_sampleRate = this->getSampleRate();
    m_normalFilter.applySettings(&s.normalFilter);
    for (qvxcSimpleCompressor<T, Q>& c : m_compressor)
        c.prepare(this->getSampleRate(), &s.compressor, true);
    m_shapeFilter.m_sampleRate = this->getSampleRate();
    m_shapeFilter.applySettings(&s.shape);
    m_powerSupply.prepare(this->getSampleRate(), &s.powerSupply);
    // Prepared after the supply, whose influence it takes as an argument.
    m_transformer.prepare(this->getSampleRate(), &s.transformer, s.outputStage.configuration == 3,
                          m_powerSupply.getInfluence());
}

template <typename T, int Q>
template <bool clean>
void power_02<T, Q>::run(T* x, int32_t n, int c)
{
    T unused = T(0);
    qvxcSimpleCompressor<T, Q>& compressor = m_compressor[c];
    for (int32_t i = 0; i < n; ++i) {
        // Read once per sample, so the tubes and the transformer all work with the same weight: a
        // level of 0.9 gives 0.81. The draw further down can therefore show at the earliest in
        // this channel's next sample.
        const T level = m_powerSupply.m_taps[0][c];
        const T w = level * level;
        const T t1 = m_inputTriode.processSample(x[i], w, c);
        const T t2 = m_triode.processSample(t1 * m_driveFollow.at(i), w, c);
        const T y0 = compressor.processSample(t2);
        T t3;
        if constexpr (clean) {
            // The two factors do not cancel: 1/8 going in and 32 coming out leave four times the
            // gain for small signals. A filtered 0.8 reaches the halves as 0.1 and -0.1, and a
            // stage output of 0.05 leaves as 1.6. The make-up comes before drawCurrent, so the
            // supply and transformer see the raised level.
            const T y1 = T(0.125) * m_cleanFilter.runSecondOrderCarried(y0, c);
            t3 = m_outputStage.processPushPull(y1, -y1, w, c) * T(8) * T(4);
        } else {
            const T y1 = m_normalFilter.runSecondOrderCarried(y0, c);
            t3 = m_outputStage.processPushPull(y1, -y1, w, c);
        }
        m_powerSupply.drawCurrent(t3, c);
        const T y2 = m_transformer.processSample(t3, c, w, &unused);
        const T y3 = m_shapeFilter.runSecondOrderCarried(y2, c);
        x[i] = y3 * m_outputFollow.at(i);
    }
}

template <typename T, int Q>
void power_02<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The ramps open and close once per block, outside the channel loop. Both channels read them
    // by sample index and so get the same gain at the same sample; advancing them per channel
    // would pull the two apart.
    m_driveFollow.beginBlock(count);
    m_outputFollow.beginBlock(count);
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
    m_driveFollow.endBlock();
    m_outputFollow.endBlock();
}

template <typename T, int Q>
void power_02<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // There are two compressors, so with four channels the last two buffers stay as they came. The
    // mode is picked here, ahead of the sample loop, which then holds no branch for it.
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        if (m_cleanMode)
            run<true>(buffers[c].data(), count, c);
        else
            run<false>(buffers[c].data(), count, c);
    }
}

template <typename T, int Q>
const auto& power_02<T, Q>::bindingTable()
{
    // Two ids share the level word and its derive function, so setting either one changes what the
    // other reads back.
    static constexpr qvxBinding<power_02<T, Q>, power_02Preset> rows[] = {
        {.id = power_02Ids::kDrive, .number = power_02::driveWord, .derive = &power_02::driveChanged},
        {.id = power_02Ids::kOutputLevel, .number = power_02::levelWord, .derive = &power_02::levelChanged},
        {.id = power_02Ids::kOutputAdjust, .number = power_02::levelWord, .derive = &power_02::levelChanged},
        {.id = power_02Ids::kClean, .onOff = power_02::cleanWord, .derive = &power_02::cleanChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool power_02<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool power_02<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

// The output level's law counts the drive: a new drive re-sends the level.
template <typename T, int Q>
void power_02<T, Q>::driveChanged(int32_t)
{
    const power_02Preset& s = this->m_state;
    m_driveGain = powerDriveGain<T>(qvxSanitizedFloat(s.drive));
    this->setParameterFloat(power_02Ids::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
}

template <typename T, int Q>
void power_02<T, Q>::levelChanged(int32_t)
{
    const power_02Preset& s = this->m_state;
    // The second argument grows by half a unit per drive step: 35 at the default drive of 2, 39 at
    // 10.
    m_outputGain = this->outputGain(qvxSanitizedFloat(s.outputLevel), 34.0f + 0.5f * qvxSanitizedFloat(s.drive));
}

template <typename T, int Q>
void power_02<T, Q>::cleanChanged(int32_t)
{
    m_cleanMode = this->m_state.clean == QVX_SWITCH_ON;
}

template <typename T, int Q>
int32_t power_02<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    power_02Preset& s = this->m_state;
    // Both voicing filters share the first column, although the signal meets them only after the
    // compressor. Calls between two column steps land in the same column, as the supply and
    // transformer do at the end.
    board->addGenfilter(&s.cleanFilter, &m_cleanFilter, 1, "\"Clean\" filter", 0);
    board->addGenfilter(&s.normalFilter, &m_normalFilter, 1, "\"Normal\" filter", 0);
    board->m_column += 1;
    board->addTubeStage(&s.inputTriode, "Input Triode", &m_inputTriode, 0, 0);
    board->m_column += 1;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->m_column += 1;
    board->addImage("tweak_gain.png", "", -1, -1);
    board->m_column += 1;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->m_column += 1;
    board->addTubeStage(&s.triode, "Triode", &m_triode, 0, 0);
    board->m_column += 1;
    board->addTubeStage(&s.outputStage, "Push-Pull Pentodes", &m_outputStage, 0, 0);
    board->m_column += 1;
    board->addGenfilter(&s.shape, &m_shapeFilter, 1, "Shape", 0);
    board->m_column += 1;
    board->addPowerSupply(&s.powerSupply, &m_powerSupply);
    board->addOutputTransformer(&s.transformer);
    return 1;
}

void power_02_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_02", power_02, 2);
}

template class power_02<float, 0>;
template class power_02<double, 1>;
