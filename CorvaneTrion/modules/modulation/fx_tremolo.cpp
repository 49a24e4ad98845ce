#include "CorvaneTrion/modules/modulation/fx_tremolo.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxSwitchWord.h"

template <typename T, int Q>
fx_tremolo<T, Q>::fx_tremolo(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, fx_tremoloPreset>(engine), m_pTremolo(new qvxcTremolo<T, Q>()),
      m_pIdle(new qvxcTremolo<T, Q>())
{
    this->OnSetPreset(nullptr, 0);
    applyRecord();
}

template <typename T, int Q>
void fx_tremolo<T, Q>::writeDefaults()
{
    qvxcTremoloParams& s = this->m_state.tremolo;
    s.rateHz = 6.0f;
    s.depth = 7.0f;
    s.speedUp = 0.0f;
    s.speedDown = 0.0f;
    s.tubeSwitch = QVX_SWITCH_ON;
}

template <typename T, int Q>
void fx_tremolo<T, Q>::applyRecord()
{
    const qvxcTremoloParams& s = this->m_state.tremolo;
    // stored floats are read as floats: a float denormal widened is no double denormal
    forBoth([&s](qvxcTremolo<T, Q>& t) {
        t.setRate(T(qvxSanitizedFloat(s.rateHz)));
        t.setDepth(T(qvxSanitizedFloat(s.depth)) * T(0.1f));
        t.setSpeedUp(T(qvxSanitizedFloat(s.speedUp)));
        t.setSpeedDown(T(qvxSanitizedFloat(s.speedDown)));
        t.setTubeMode(isSwitchOn(&s.tubeSwitch));
    });
}

template <typename T, int Q>
void fx_tremolo<T, Q>::applyKnob(int32_t id, T value)
{
    if (id == fx_tremoloIds::kTremoloSpeed) {
        forBoth([value](qvxcTremolo<T, Q>& t) { t.setRate(value); });
        return;
    }
    // The knob gives the swing a preparation reads from the record (every
    // load and resume), so what plays is what a saved program reloads.
    const T depth = value * T(0.1f);
    forBoth([depth](qvxcTremolo<T, Q>& t) { t.setDepth(depth); });
}

template <typename T, int Q>
bool fx_tremolo<T, Q>::setParameter(int32_t id, float f, int32_t, bool b)
{
    qvxcTremoloParams& s = this->m_state.tremolo;
    switch (id) {
    case fx_tremoloIds::kTremoloDepth:
        applyKnob(id, T(this->storeRaw(s.depth, f)));
        return true;
    case fx_tremoloIds::kTremoloSpeed:
        applyKnob(id, T(this->storeRaw(s.rateHz, f)));
        return true;
    case fx_tremoloIds::kTubeSwitch:
        s.tubeSwitch = b ? QVX_SWITCH_ON : 0;
        forBoth([b](qvxcTremolo<T, Q>& t) { t.setTubeMode(b); });
        return true;
    case fx_tremoloIds::kSpeedUp: {
        const T up = T(this->storeRaw(s.speedUp, f));
        forBoth([up](qvxcTremolo<T, Q>& t) { t.setSpeedUp(up); });
        return true;
    }
    case fx_tremoloIds::kSpeedDown: {
        const T down = T(this->storeRaw(s.speedDown, f));
        forBoth([down](qvxcTremolo<T, Q>& t) { t.setSpeedDown(down); });
        return true;
    }
    default:
        return false;
    }
}

template <typename T, int Q>
bool fx_tremolo<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool* b)
{
    const qvxcTremoloParams& s = this->m_state.tremolo;
    switch (id) {
    case fx_tremoloIds::kTremoloDepth:
        *f = qvxSanitizedFloat(s.depth);
        return true;
    case fx_tremoloIds::kTremoloSpeed:
        *f = qvxSanitizedFloat(s.rateHz);
        return true;
    case fx_tremoloIds::kTubeSwitch:
        *b = s.tubeSwitch == QVX_SWITCH_ON;
        return true;
    case fx_tremoloIds::kSpeedUp:
        *f = qvxSanitizedFloat(s.speedUp);
        return true;
    case fx_tremoloIds::kSpeedDown:
        *f = qvxSanitizedFloat(s.speedDown);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
void fx_tremolo<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_tremolo", "OnPrepare"));
    m_pTremolo.reset(); // the old stages go before the new ones are taken
    m_pIdle.reset();
    m_pTremolo.reset(new qvxcTremolo<T, Q>());
    m_pIdle.reset(new qvxcTremolo<T, Q>());
    m_prepared = m_pTremolo->prepare(this->getSampleRate(), &this->m_state.tremolo) &&
                 m_pIdle->prepare(this->getSampleRate(), &this->m_state.tremolo);
    if (!m_prepared)
        applyRecord(); // refused: the setters still answer for the record
    // The new tremolos start from the record: no knob moves toward it.
    m_knobReplay.setKnobs({fx_tremoloIds::kTremoloDepth, fx_tremoloIds::kTremoloSpeed});
}

template <typename T, int Q>
void fx_tremolo<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The replay moves the tremolos alone: the record keeps what the setter stored.
    const bool moving = m_knobReplay.begin(
        [this](int32_t id, float* value) {
            int32_t i = 0;
            bool b = false;
            return getParameter(id, value, &i, &b);
        },
        count);
    qvxRunInSubBlocks(
        count, moving,
        [&](int32_t last) { m_knobReplay.derive([this](int32_t id, float value) { applyKnob(id, T(value)); }, last); },
        [&](int32_t from, int32_t n) { qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); }); });
    m_knobReplay.end();
}

template <typename T, int Q>
void fx_tremolo<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count,
                                   int32_t channelCount)
{
    qvxcTremolo<T, Q>& tremolo = *m_pTremolo;
    // a rate the tremolo refused leaves the signal as it is
    if (!m_prepared)
        return;
    const int32_t channels = tremolo.syncChannels(std::min(channelCount, int32_t(2)));
    qvxcTremolo<T, Q>& idle = *m_pIdle;
    idle.syncChannels(channels);
    for (int c = 0; c < channels; ++c) {
        T* x = buffers[c].data() + from;
        for (int32_t i = 0; i < count; ++i)
            x[i] = tremolo.processSample(x[i], c) - idle.processSample(T(0), c);
    }
}

void fx_tremolo_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_tremolo", fx_tremolo, 5);
}

template class fx_tremolo<float, 0>;
template class fx_tremolo<double, 1>;
