/*
 * Turns the stored record into working gains, filters and tube stages, then runs audio through
 * them sample by sample. A parameter change goes through the binding table, where each row names a
 * stored word and the derive step that recomputes what the loop reads, so processLoop does not
 * look at the record itself. OnPrepare repeats that work for the current sample rate and has to
 * run before the first block. In the loop each channel passes the input stage on its own, the
 * channels meet in one summed key, and both leave with the same gain.
 */
#include "CorvaneTrion/modules/dynamics/compressor_tube.h"

#include <algorithm>
#include <cmath>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

namespace {
// The side chain's corner: bass cut on keeps low notes from pumping the gain.
constexpr float kBassCutHz = 200.0f;
constexpr float kFullRangeHz = 10.0f;
}

template <typename T, int Q>
compressor_tube<T, Q>::compressor_tube(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, compressor_tubePreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void compressor_tube<T, Q>::writeDefaults()
{
    compressor_tubePreset& s = this->m_state;
    s.attackMs = 10.0f;
    s.releaseMs = 100.0f;
    s.thresholdDb = -24.0f;
    s.compression = 4.0f;
    s.outputLevelDb = 0.0f;
    s.saturation = 0.0f;
    s.bassCut = QVX_SWITCH_ON;
    // Both stages start from the same tube and the same overrides, which follow the load so that
    // they stand whatever it fills in. The output stage's own differences come after the loop for
    // the same reason.
    for (qvxcTubeParams* t : {&s.inputStage, &s.outputStage}) {
        qvxcTubeTypes::loadTubeType(1, t);
        t->supplyVolt = 450.0f;
        t->clipSoftness = 1.0f;
        t->cathodeCapacitor = 0.01f;
        t->gridResistor = 1.0f;
    }
    s.outputStage.character = 2;
    s.outputStage.cathodeUnbypassed = QVX_SWITCH_ON;
    s.outputStage.extraHeadroom = -16.0f;
    s.transformer = {3, 10.0f, 12000.0f, 0.05f, -1.0f, 0.0003f};
}

template <typename T, int Q>
const auto& compressor_tube<T, Q>::bindingTable()
{
    static constexpr qvxBinding<compressor_tube<T, Q>, compressor_tubePreset> rows[] = {
        {.id = compressor_tubeIds::kBassCut, .onOff = bassCutWord, .derive = &compressor_tube::bassCutChanged},
        LawRows::ratio(compressor_tubeIds::kCompression),
        LawRows::threshold(compressor_tubeIds::kThreshold),
        {.id = compressor_tubeIds::kOutputLevel, .number = levelWord, .derive = &compressor_tube::outputLevelChanged},
        LawRows::attack(compressor_tubeIds::kAttack),
        LawRows::release(compressor_tubeIds::kRelease),
        {.id = compressor_tubeIds::kSaturation, .number = saturationWord, .derive = &compressor_tube::saturationChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool compressor_tube<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool compressor_tube<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // The meter's value has no row in the table and is worked out from the live law: a ratio of 4
    // and an envelope of 12 dB give (1/4 - 1) * 12 = -9. Here f must point at a float, while i and
    // b are left alone.
    if (id == compressor_tubeIds::kGainReduction) {
        // Written for the panel's meter, which ignores the answer.
        *f = float((T(1) / m_compressor.getRatio() - T(1)) * m_compressor.getEnvelope());
        return false;
    }
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void compressor_tube<T, Q>::bassCutChanged(int32_t)
{
    // A word other than QVX_SWITCH_ON counts as off. The comparison below leaves the filter alone
    // when the corner would not move.
    const T hz = T(this->m_state.bassCut == QVX_SWITCH_ON ? kBassCutHz : kFullRangeHz);
    if (hz != m_sideChain.m_frequency)
        m_sideChain.setFrequency(hz);
}

template <typename T, int Q>
void compressor_tube<T, Q>::ratioChanged(int32_t)
{
    m_compressor.setRatio(T(compressor2Slope(qvxSanitizedFloat(this->m_state.compression))));
}

template <typename T, int Q>
void compressor_tube<T, Q>::thresholdChanged(int32_t)
{
    m_compressor.setThreshold(T(compressor2Threshold(qvxSanitizedFloat(this->m_state.thresholdDb))));
}

template <typename T, int Q>
void compressor_tube<T, Q>::attackChanged(int32_t)
{
    m_compressor.setAttack(T(qvxSanitizedFloat(this->m_state.attackMs)));
}

template <typename T, int Q>
void compressor_tube<T, Q>::releaseChanged(int32_t)
{
    m_compressor.setRelease(T(qvxSanitizedFloat(this->m_state.releaseMs)));
}

template <typename T, int Q>
void compressor_tube<T, Q>::outputLevelChanged(int32_t)
{
    // Applied last in processLoop, behind the transformer, so the level changes loudness without
    // changing how hard the tubes are driven.
    m_outputGain = this->outputGain(compressor2OutputLevel(qvxSanitizedFloat(this->m_state.outputLevelDb)), -12.0f);
}

// A saturation of -0.1 (only a damaged record holds one below the knob's 0)
// would make the inverse drive infinite.
template <typename T, int Q>
void compressor_tube<T, Q>::saturationChanged(int32_t)
{
    const T drive = T(qvxSanitizedFloat(this->m_state.saturation)) + T(0.1f);
    // Saturation 0 gives a drive of 0.1 and an inverse of 10; saturation 1 gives 1.1 and about
    // 0.91. A drive within 0.001 of zero becomes 0.001, which caps the inverse at 1000.
    m_drive = std::fabs(drive) < T(1e-3) ? T(1e-3) : drive;
    m_inverseDrive = T(1) / m_drive;
}

// The stage's gain correction always comes from its own amplification
// factor, 8.656 ln(2 / mu), whatever the stored block holds there.
template <typename T, int Q>
void compressor_tube<T, Q>::prepareStage(qvxcTube3<T, Q>& stage, const qvxcTubeParams& stored)
{
    // Working on a copy keeps the computed correction out of the stored record.
    qvxcTubeParams copy = stored;
    const float ratio = 2.0f / qvxSanitizedFloat(copy.mu);
    // A mu of 100 gives 8.656 * ln(0.02), about -33.9 dB. A negative mu has no logarithm here and
    // takes qvxSilenceDb.
    copy.attenuationDb = ratio > 0.0f ? 8.656f * std::log(ratio) : qvxSilenceDb;
    stage.prepare(T(this->getSampleRate()), &copy);
}

template <typename T, int Q>
void compressor_tube<T, Q>::OnPrepare()
{
    compressor_tubePreset& s = this->m_state;
    prepareStage(m_inputStage, s.inputStage);
    prepareStage(m_outputStage, s.outputStage);
    m_transformer.prepare(T(this->getSampleRate()), &s.transformer, false, 1.0f);
    // The 10 Hz corner is only a start: the bass cut's setter moves it to 200 Hz when the switch
    // is on, so it must come after this set-up.
    m_sideChain.setupHP(T(this->getSampleRate()), T(kFullRangeHz), T(0.5f));
    m_sideChain.clearHistory();
    this->setParameterBool(compressor_tubeIds::kBassCut, s.bassCut == QVX_SWITCH_ON);
    this->setParameterFloat(compressor_tubeIds::kSaturation, qvxSanitizedFloat(s.saturation));
    // The rate goes in ahead of the attack and release, whose milliseconds only become per-sample
    // steps against it. The four derive steps are called directly and only read the stored words.
    m_compressor.setSampleRate(T(this->getSampleRate()));
    attackChanged(0);
    releaseChanged(0);
    ratioChanged(0);
    thresholdChanged(0);
    m_compressor.resetState();
    this->setParameterFloat(compressor_tubeIds::kOutputLevel, qvxSanitizedFloat(s.outputLevelDb));
}

template <typename T, int Q>
void compressor_tube<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void compressor_tube<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    if (channelCount <= 0)
        return;
    // Channels beyond the second are left untouched. With one channel x[1] is null, and the loops
    // below stop before reaching it.
    const int channels = channelCount == 1 ? 1 : 2;
    T* x[2] = {buffers[0].data(), channels == 2 ? buffers[1].data() : nullptr};
    T unused = T(0);
    for (int32_t i = 0; i < count; ++i) {
        T s[2], key = T(0);
        for (int c = 0; c < channels; ++c) {
            // Drive in front and its inverse behind move the signal along the tube's curve while
            // roughly keeping its level: at a drive of 0.1 a sample of 0.5 enters as 0.05 and the
            // result is multiplied by 10.
            s[c] = m_inputStage.processSample(x[c][i] * m_drive, T(1), c) * m_inverseDrive;
            const T k = m_sideChain.runFirstOrder(s[c], c);
            // Two channels at 0.5 sum to a key of 0.5; a single one gives 0.25 and is doubled
            // below, so the threshold means the same in mono and stereo.
            key += k * k;
        }
        if (channels == 1)
            key += key;  // one channel stands for both of a pair
        // One call per sample, since each call advances the law's envelope; calling it per channel
        // would run its times twice as fast.
        const T g = m_compressor.computeGain(key);
        for (int c = 0; c < channels; ++c) {
            // The gain acts before the output stage, so a compressed note also drives that stage
            // less.
            const T v = m_outputStage.processSample(g * s[c] * m_drive, T(1), c) * m_inverseDrive;
            x[c][i] = m_transformer.processSample(v, c, T(1), &unused) * m_outputGain;
        }
    }
}

template <typename T, int Q>
int32_t compressor_tube<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    compressor_tubePreset& s = this->m_state;
    board->addTubeStage(&s.inputStage, "Input stage", &m_inputStage, 0, 0);
    board->m_column += 1;
    board->addTubeStage(&s.outputStage, "Output stage", &m_outputStage, 0, 0);
    board->m_column += 1;
    board->addOutputTransformer(&s.transformer);
    return 1;
}

void compressor_tube_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("compressor_tube", compressor_tube, 1);
}

// The member bodies live here and the header declares these two pairs extern, so another pair used
// elsewhere would not link without a line here.
template class compressor_tube<float, 0>;
template class compressor_tube<double, 1>;
