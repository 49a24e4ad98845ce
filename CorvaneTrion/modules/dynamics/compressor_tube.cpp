#include "CorvaneTrion/modules/dynamics/compressor_tube.h"

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/dynamics/compressor2.h"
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
bool compressor_tube<T, Q>::setParameter(int32_t id, float f, int32_t, bool b)
{
    compressor_tubePreset& s = this->m_state;
    switch (id) {
    case compressor_tubeIds::kBassCut: {
        s.bassCut = b ? QVX_SWITCH_ON : 0;
        const T hz = T(b ? kBassCutHz : kFullRangeHz);
        if (hz != m_sideChain.m_frequency)
            m_sideChain.setFrequency(hz);
        return true;
    }
    case compressor_tubeIds::kCompression:
        m_compressor.setRatio(T(compressor2Slope(this->storeRaw(s.compression, f))));
        return true;
    case compressor_tubeIds::kThreshold:
        m_compressor.setThreshold(T(compressor2Threshold(this->storeRaw(s.thresholdDb, f))));
        return true;
    case compressor_tubeIds::kOutputLevel:
        m_outputGain = this->outputGain(compressor2OutputLevel(this->storeRaw(s.outputLevelDb, f)), -12.0f);
        return true;
    case compressor_tubeIds::kAttack:
        m_compressor.setAttack(T(this->storeRaw(s.attackMs, f)));
        return true;
    case compressor_tubeIds::kRelease:
        m_compressor.setRelease(T(this->storeRaw(s.releaseMs, f)));
        return true;
    case compressor_tubeIds::kSaturation: {
        // A saturation of -0.1 (only a damaged record holds one below the
        // knob's 0) would make the inverse drive infinite.
        const T drive = T(this->storeRaw(s.saturation, f)) + T(0.1f);
        m_drive = std::fabs(drive) < T(1e-3) ? T(1e-3) : drive;
        m_inverseDrive = T(1) / m_drive;
        return true;
    }
    default:
        return false;
    }
}

template <typename T, int Q>
bool compressor_tube<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool* b)
{
    const compressor_tubePreset& s = this->m_state;
    switch (id) {
    case compressor_tubeIds::kBassCut:
        *b = s.bassCut == QVX_SWITCH_ON;
        return true;
    case compressor_tubeIds::kCompression:
        *f = qvxSanitizedFloat(s.compression);
        return true;
    case compressor_tubeIds::kThreshold:
        *f = qvxSanitizedFloat(s.thresholdDb);
        return true;
    case compressor_tubeIds::kOutputLevel:
        *f = qvxSanitizedFloat(s.outputLevelDb);
        return true;
    case compressor_tubeIds::kAttack:
        *f = qvxSanitizedFloat(s.attackMs);
        return true;
    case compressor_tubeIds::kRelease:
        *f = qvxSanitizedFloat(s.releaseMs);
        return true;
    case compressor_tubeIds::kSaturation:
        *f = qvxSanitizedFloat(s.saturation);
        return true;
    case compressor_tubeIds::kGainReduction:
        // Written for the panel's meter, which ignores the answer.
        *f = float((T(1) / m_compressor.getRatio() - T(1)) * m_compressor.getEnvelope());
        return false;
    default:
        return false;
    }
}

// The stage's gain correction always comes from its own amplification
// factor, 8.656 ln(2 / mu), whatever the stored block holds there.
template <typename T, int Q>
void compressor_tube<T, Q>::prepareStage(qvxcTube3<T, Q>& stage, const qvxcTubeParams& stored)
{
    qvxcTubeParams copy = stored;
    const float ratio = 2.0f / qvxSanitizedFloat(copy.mu);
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
    m_sideChain.setupHP(T(this->getSampleRate()), T(kFullRangeHz), T(0.5f));
    m_sideChain.clearHistory();
    this->setParameterBool(compressor_tubeIds::kBassCut, s.bassCut == QVX_SWITCH_ON);
    this->setParameterFloat(compressor_tubeIds::kSaturation, qvxSanitizedFloat(s.saturation));
    m_compressor.setSampleRate(T(this->getSampleRate()));
    m_compressor.setAttack(T(qvxSanitizedFloat(s.attackMs)));
    m_compressor.setRelease(T(qvxSanitizedFloat(s.releaseMs)));
    m_compressor.setRatio(T(compressor2Slope(qvxSanitizedFloat(s.compression))));
    m_compressor.setThreshold(T(compressor2Threshold(s.thresholdDb)));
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
    const int channels = channelCount == 1 ? 1 : 2;
    T* x[2] = {buffers[0].data(), channels == 2 ? buffers[1].data() : nullptr};
    T unused = T(0);
    for (int32_t i = 0; i < count; ++i) {
        T s[2], key = T(0);
        for (int c = 0; c < channels; ++c) {
            s[c] = m_inputStage.processSample(x[c][i] * m_drive, T(1), c) * m_inverseDrive;
            const T k = m_sideChain.runFirstOrder(s[c], c);
            key += k * k;
        }
        if (channels == 1)
            key += key;  // one channel stands for both of a pair
        const T g = m_compressor.computeGain(key);
        for (int c = 0; c < channels; ++c) {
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

template class compressor_tube<float, 0>;
template class compressor_tube<double, 1>;
