#include "CorvaneTrion/modules/effects/reverb_3.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/qvxcGenericNative.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "dsp/soundfiles/qvxStoredPath.h"

template <typename T, int Q>
reverb_3<T, Q>::reverb_3(qvxcGenericNative<T, Q>* engine) : qvxcModuleCore<T, Q>(engine)
{
    OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
reverb_3<T, Q>::~reverb_3()
{
    delete m_pConvolver;
}

template <typename T, int Q>
int32_t reverb_3<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    reverb_3Preset& s = m_state;
    if (data) {
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(reverb_3Preset))));
        std::memcpy(static_cast<void*>(&s), data, n);
        return 1;
    }
    std::memset(s.impulse.impulseFile, 0, sizeof s.impulse.impulseFile);
    std::strcpy(s.impulse.impulseFile, "Default.ewav");
    s.impulse.relativePath = QVX_SWITCH_ON;
    s.impulse.halfRate = QVX_SWITCH_ON;
    s.impulse.mix = 1.0f;
    return 1;
}

template <typename T, int Q>
uint8_t* reverb_3<T, Q>::OnGetPreset()
{
    uint8_t* copy = new uint8_t[sizeof(reverb_3Preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(reverb_3Preset));
    return copy;
}

template <typename T, int Q>
bool reverb_3<T, Q>::ensureConvolver()
{
    if (m_pConvolver && m_convolverOrder == kOrder)
        return true;
    delete m_pConvolver;
    m_pConvolver = nullptr;
    m_convolverOrder = 0;
    try {
        m_pConvolver = new qvxFFTConvolverPlans<T, Q>(kOrder);
    } catch (const std::bad_alloc&) {
        QVX_LOG(QVX_LOG_ERROR, "Not enough memory for the convolution reverb: it passes the signal dry");
        return false;
    }
    m_convolverOrder = kOrder;
    return true;
}

template <typename T, int Q>
void reverb_3<T, Q>::loadImpulse()
{
    if (!ensureConvolver())
        return;
    const wxString folder = wxString::FromUTF8(qvxInstallationFolder() + "/reverbs/");
    // Opening a FIFO or a device for reading would wait for a writer while
    // the engine lock is held: only regular files are handed on.
    qvxcFFTConvolverParams& p = m_state.impulse;
    const std::string name(p.impulseFile, strnlen(p.impulseFile, sizeof p.impulseFile));
    const wxString path = qvxResolveStoredPath(folder, wxString::FromUTF8(name), p.relativePath == QVX_SWITCH_ON);
    struct stat st;
    if (!path.empty() && stat(path.utf8_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        qvxMessageNoWaitZone noWait;
        qvxMessage(QVX_MSG_OK, "Could not load file %s", static_cast<const char*>(path.utf8_str()));
        return;
    }
    // The engine's longest block as its stream sends them, at the rate the
    // module runs at (four times the host's in the 64-bit engine): the
    // convolver may take blocks as long.
    // Blocks shorter than the room reserved for them, once seen, tell the
    // period; before any has come, blocks may be shorter than the room, and
    // the convolver keeps a plan for those beside.
    int expected = 0;
    bool mayBeShorter = true;
    if (qvxcGenericNative<T, Q>* engine = this->getEngine()) {
        const float host = engine->getSampleRate();
        const long factor = host > 0.0f ? std::max(1L, std::lround(this->getSampleRate() / host)) : 1L;
        expected = int(engine->getExpectedHostPiece() * factor);
        mayBeShorter = engine->getExpectedHostPiece() >= engine->getHostPiece();
    }
    const float rate = this->getSampleRate();
    m_pConvolver->load(expected, mayBeShorter, [&](Xi_fftconv<T, Q>& plan) { plan.loadImpulse(rate, &p, folder); });
    m_mix = qvxSanitizedFloat(p.mix);  // as the load takes the record's amount
}

template <typename T, int Q>
void reverb_3<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "reverb_3", "OnPrepare"));
    loadImpulse();
    // Played dry, the program or rate would be taken with the reverb
    // silent: the preparation fails instead, and what it was for is refused.
    if (!m_pConvolver || m_pConvolver->mainPlan().lackedMemory()) {
        OnUnprepare();
        throw std::bad_alloc();
    }
}

template <typename T, int Q>
void reverb_3<T, Q>::OnUnprepare()
{
    delete m_pConvolver;
    m_pConvolver = nullptr;
    m_convolverOrder = 0;
}

template <typename T, int Q>
void reverb_3<T, Q>::OnResume()
{
    delete m_pConvolver;
    m_pConvolver = nullptr;
    m_convolverOrder = 0;
    loadImpulse();
}

template <typename T, int Q>
void reverb_3<T, Q>::OnRest()
{
    if (m_pConvolver)
        m_pConvolver->reset();
}

template <typename T, int Q>
void reverb_3<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    m_mixFollow.beginBlock(count);
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
    m_mixFollow.endBlock();
}

template <typename T, int Q>
void reverb_3<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    if (!m_pConvolver || channelCount < 1)
        return;
    const int32_t channels = std::min(channelCount, int32_t(2));
    T* pointers[2] = {buffers[0].data(), channels > 1 ? buffers[1].data() : nullptr};
    Xi_fftconv<T, Q>& playing = m_pConvolver->beginBlock(pointers, int(count), int(channels));
    if (m_mixFollow.moving())
        mixWhileMoving(playing, pointers, count, channels);
    else
        playing.process(pointers, int(count), int(channels));
    m_pConvolver->endBlock(int(count));
}

// The convolver mixes by one pair of gains a block: a moving amount would
// step at the block rate. It gives the wet signal alone (a full amount) and
// the gains move per sample here, as the convolver's mix takes them.
template <typename T, int Q>
void reverb_3<T, Q>::mixWhileMoving(Xi_fftconv<T, Q>& playing, T** pointers, int32_t count, int32_t channels)
{
    playing.setMix(10.0f);
    for (int32_t from = 0; from < count; from += kMixChunk) {
        const int32_t n = std::min(kMixChunk, count - from);
        T* chunk[2] = {pointers[0] + from, channels > 1 ? pointers[1] + from : nullptr};
        for (int32_t c = 0; c < channels; ++c)
            std::copy(chunk[c], chunk[c] + n, m_dryCopy[c]);
        playing.process(chunk, int(n), int(channels));
        for (int32_t i = 0; i < n; ++i) {
            const float wet = float(double(m_mixFollow.at(from + i)) * double(0.1f));
            const T dry = T(float(1.0 - double(wet)));
            for (int32_t c = 0; c < channels; ++c)
                chunk[c][i] = chunk[c][i] * T(wet) + m_dryCopy[c][i] * dry;
        }
    }
    playing.setMix(m_mix);
}

template <typename T, int Q>
const auto& reverb_3<T, Q>::bindingTable()
{
    static constexpr qvxBinding<reverb_3<T, Q>, reverb_3Preset> rows[] = {
        {.id = reverb_3Ids::kRelative, .onOff = relativeWord},
        {.id = reverb_3Ids::kReverbAmount,
         .number = amountWord,
         .toWord = tenth,
         .fromWord = tenfold,
         .derive = &reverb_3::amountChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool reverb_3<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool reverb_3<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void reverb_3<T, Q>::amountChanged(int32_t)
{
    m_mix = qvxSanitizedFloat(m_state.impulse.mix);
    if (m_pConvolver)
        m_pConvolver->setMix(m_mix);
}

// Answers false like the base, loaded or not. A name that would not fit the
// record with its NUL is refused whole: a cut name would open another file.
template <typename T, int Q>
bool reverb_3<T, Q>::setParameterText(int32_t id, const std::string& text)
{
    if (id != reverb_3Ids::kImpulse)
        return false;
    const size_t n = strnlen(text.c_str(), text.size());
    if (n >= sizeof m_state.impulse.impulseFile) {
        QVX_LOG(QVX_LOG_STATUS, "Impulse name of %zu bytes refused; the reverb keeps its impulse", n);
        return false;
    }
    std::memcpy(m_state.impulse.impulseFile, text.c_str(), n + 1);
    // Unprepared, the reverb holds no convolver: the next prepare loads it.
    if (this->isPrepared())
        loadImpulse();
    return false;
}

template <typename T, int Q>
bool reverb_3<T, Q>::getParameterText(int32_t id, std::string* text)
{
    if (id == reverb_3Ids::kImpulse)
        *text = std::string(m_state.impulse.impulseFile,
                            strnlen(m_state.impulse.impulseFile, sizeof m_state.impulse.impulseFile));
    return false;
}

void reverb_3_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("reverb_3", reverb_3, 1);
}

template class reverb_3<float, 0>;
template class reverb_3<double, 1>;
