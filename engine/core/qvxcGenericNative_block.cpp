// The audio road: the host's block into the scratch buffers (raised to four
// times its rate in the 64-bit engine), the skip convention, ramps, switch
// fades and anti-denormal noise around the chain, and processBlock: levels,
// meters, normalising, the walk through the chain with splitter chains A and
// B and the merge, and the output limiter.
//
// Real time: the room is reserved off the audio thread (at construction and
// whenever a host or stream announces a longer block), and host blocks
// longer than it run in pieces of it, so nothing here allocates or logs; the
// engine lock is the only lock, held from a piece's copy-in to its copy-out,
// and a block waits for it only while its holder does not skip, and while a
// host call is under way no longer than a slice of its period
// (lockUnlessSkipping).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/qvxFlushDenormals.h"
#include "platform/qvxThread.h"
#include "engine/core/qvxGUISink.h"
#include "base/core/qvxSampleUtil.h"
#include "engine/core/qvxcBlockPasses.h"
#include "engine/core/qvxcGenericNative.h"
#include "dsp/filters/qvxNonFinite.h"
#include "base/message/qvxLog.h"

namespace {

using qvxcBlockPasses::addSamples;
using qvxcBlockPasses::giveHostSamples;
using qvxcBlockPasses::peakAndScale;
using qvxcBlockPasses::peakOf;
using qvxcBlockPasses::scale;
using qvxcBlockPasses::scaleAndPeak;
using qvxcBlockPasses::takeHostSamples;

namespace {

// Louder than any sound a rack can mean, and far enough below float's range
// that the downsampler's overshoot and the host's floats stay finite.
constexpr double QVX_LOUDEST_OUTPUT = 1e30;

// The block as the host will get it: a module's finite but absurd output
// raised by a stored output level (up to +200 dB) can pass float's range, and
// a sample that is not a number or beyond the loudest becomes silence.
// Answers the block's peak afterwards. The peak alone may miss a NaN, which
// compares false with it, unless the block is known to hold none (finite).
template <typename T>
T silenceBeyondLoudest(T* x, int32_t n, T peak, bool finite)
{
    if (peak < T(QVX_LOUDEST_OUTPUT) && (finite || qvxAllFinite(x, n)))
        return peak;
    T kept = T(0);
    for (int32_t i = 0; i < n; ++i) {
        const T size = std::fabs(x[i]);
        if (size < T(QVX_LOUDEST_OUTPUT))
            kept = std::max(kept, size);
        else
            x[i] = T(0);
    }
    return kept;
}

}  // namespace

// The most room a host can ask for, in frames, so that four times a block
// length never overflows and a nonsense length cannot ask for unbounded
// memory.
constexpr int32_t QVX_MAX_HOST_PIECE = 1 << 16;

constexpr double QVX_PI = 3.14159265358979323846;

// Magnitudes above this are no audio: the chain is not run on them.
constexpr double QVX_ABSURD_INPUT = 100.0;

// The limiter's gain recovers by a factor of the previous gain; from 0 (left
// by an infinite output sample) it never would. From this floor it comes back
// at the limiter's own pace.
constexpr double QVX_LIMITER_FLOOR = 1e-6;

// A block kept from the engine lock by a holder that does not skip first
// yields this often, then naps this long between tries.
constexpr int32_t QVX_LOCK_YIELDS = 64;
constexpr int32_t QVX_LOCK_NAP_US = 20;

// The share of its own period a block tries the engine lock for while a host
// call holds it, before it is skipped: with the block's own work it stays
// well inside the quarter period that leaves a host room for the rest of
// its cycle.
constexpr double QVX_HOST_CALL_PATIENCE = 0.125;

template <typename T>
void copySamples(T* to, const T* from, int32_t n)
{
    std::memcpy(to, from, size_t(n) * sizeof(T));
}

// A host sample as the engine takes it: zero, denormals, infinities and NaN
// read as 0, so nothing non-finite ever enters a ramp, a meter or a filter.
template <typename T>
T hostSample(float x)
{
    return T(qvxFlushDenormal(x));
}

template <typename T>
void mixToMono(qvxcSignalBlock<T>& block, int32_t n)
{
    qvxcBlockPasses::mixToHalfSum(block.buffers[0].data(), block.buffers[1].data(), n);
}

// Linear gain over the block: falling from 1 (out) or rising from 0 (in).
template <typename T>
void applyFade(qvxcSampleBuffer<T>* scratch, int32_t channels, int32_t n, bool in)
{
    const T step = T(1) / T(n);
    for (int32_t c = 0; c < channels; ++c) {
        T* x = scratch[c].data();
        for (int32_t i = 0; i < n; ++i)
            x[i] *= in ? T(i) * step : T(1) - T(i) * step;
    }
}

// Raises a peak that the GUI thread may reset meanwhile; a reset is never lost.
template <typename T>
T raisePeak(std::atomic<T>& held, T peak)
{
    T h = held.load();
    while (peak > h) {
        if (held.compare_exchange_weak(h, peak))
            return peak;
    }
    return h;
}

template <typename T>
float toDb(T x)
{
    return x > T(0) ? float(std::log(x) * T(4.328) * T(2)) : QVX_DB_SILENCE;
}

}

// ---------------------------------------------------------------- host block

template <typename T, int Q>
void qvxcGenericNative<T, Q>::processHostBlock(float** inputs, float** outputs, int32_t frames)
{
    if (frames <= 0 || !inputs || !outputs)
        return;
    qvxScopedFlushDenormals flushDenormals;
    const int32_t channels = inputs[1] ? 2 : inputs[0] ? 1 : 0;
    for (int32_t done = 0; done < frames;) {
        std::unique_lock<std::recursive_mutex> lock(m_lock, std::defer_lock);
        const bool run = m_iSkipCounter.load() <= 0 && lockUnlessSkipping(lock, frames);
        // Read under the lock: the room only grows while it is held.
        const int32_t n = std::min(frames - done, std::max(m_iHostPiece.load(), int32_t(1)));
        if (!run) {
            skippedBlock(n, channels, done == 0);
            for (int32_t c = 0; c < channels; ++c) {
                if (!outputs[c])
                    continue;
                float* out = outputs[c] + done;
                if (!isOversampling()) {
                    std::fill_n(out, n, 0.0f);
                    continue;
                }
                for (int32_t at = 0; at < n; at += QVX_SILENT_CHUNK) {
                    const int32_t k = std::min(n - at, QVX_SILENT_CHUNK);
                    const T* x = skippedResample(inputs[c] ? inputs[c] + done + at : nullptr, 1, c, k);
                    for (int32_t i = 0; i < k; ++i)
                        out[at + i] = float(x[i]);
                }
            }
            done += n;
            continue;
        }
        for (int32_t c = 0; c < channels; ++c) {
            T* x = m_scratch[c].data();
            if (!inputs[c]) {
                // A missing first channel beside a present second one is silence.
                std::fill_n(x, n, T(0));
                continue;
            }
            takeHostSamples(x, inputs[c] + done, n);
        }
        runHostBlock(n, channels, done == 0);
        for (int32_t c = 0; c < channels; ++c)
            if (outputs[c])
                giveHostSamples(outputs[c] + done, m_scratch[c].data(), n);
        done += n;
    }
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::processHostBlockInterleaved(float* buffer, int32_t frames, int32_t channels)
{
    if (!buffer || frames <= 0 || channels <= 0)
        return;
    qvxScopedFlushDenormals flushDenormals;
    const int32_t used = std::min(channels, int32_t(2));
    const size_t stride = size_t(channels);
    for (int32_t done = 0; done < frames;) {
        std::unique_lock<std::recursive_mutex> lock(m_lock, std::defer_lock);
        const bool run = m_iSkipCounter.load() <= 0 && lockUnlessSkipping(lock, frames);
        const int32_t n = std::min(frames - done, std::max(m_iHostPiece.load(), int32_t(1)));
        float* frame = buffer + size_t(done) * stride;
        if (!run) {
            skippedBlock(n, used, done == 0);
            for (int32_t c = 0; c < used; ++c) {
                for (int32_t at = 0; at < n; at += QVX_SILENT_CHUNK) {
                    const int32_t k = std::min(n - at, QVX_SILENT_CHUNK);
                    const T* x = isOversampling()
                                     ? skippedResample(frame + size_t(at) * stride + size_t(c), stride, c, k)
                                     : nullptr;
                    for (int32_t i = 0; i < k; ++i)
                        frame[size_t(at + i) * stride + size_t(c)] = x ? float(x[i]) : 0.0f;
                }
            }
            done += n;
            continue;
        }
        for (int32_t c = 0; c < used; ++c) {
            T* x = m_scratch[c].data();
            for (int32_t k = 0; k < n; ++k)
                x[k] = hostSample<T>(frame[size_t(k) * stride + size_t(c)]);
        }
        runHostBlock(n, used, done == 0);
        for (int32_t c = 0; c < used; ++c) {
            const T* x = m_scratch[c].data();
            for (int32_t k = 0; k < n; ++k)
                frame[size_t(k) * stride + size_t(c)] = float(x[k]);
        }
        done += n;
    }
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::reserveHostBlock(int32_t frames)
{
    const int32_t n = std::clamp(frames, int32_t(1), QVX_MAX_HOST_PIECE);
    // A stream is about to start or a host tells its blocks anew: the blocks
    // to come are not yet seen.
    m_iLongestHostFrames.store(0);
    if (n <= m_iHostPiece.load())
        return;
    const int32_t internal = isOversampling() ? qvxcOversampler<T, Q>::FACTOR * n : n;
    // A stream may be running: its blocks leave silent rather than wait for
    // the new room, and no block sees a buffer while it moves.
    qvxSkippingEdit skip(this);
    qvxEngineLock lock(m_lock);
    // New room is zeroed here, so its pages are touched off the audio thread.
    m_scratch[0].grow(internal);
    m_scratch[1].grow(internal);
    if (internal > m_noise.capacity())
        makeNoiseBuffer(internal);
    for (qvxcSignalBlock<T>* chain : {&m_chainA, &m_chainB}) {
        if (internal > chain->length) {
            chain->length = internal;
            chain->buffers[0].allocate(internal);
            chain->buffers[1].allocate(internal);
        }
    }
    m_iHostPiece.store(n);
    // Modules plan their blocks for the room: one prepared beside the rack
    // meanwhile is prepared again as it joins.
    m_iPrepareGeneration.fetch_add(1);
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::getExpectedHostPiece() const
{
    const int32_t piece = m_iHostPiece.load();
    const int32_t seen = m_iLongestHostFrames.load(std::memory_order_relaxed);
    return seen > 0 ? std::min(seen, piece) : piece;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::noteBlockFacts(int32_t frames, int32_t channels, bool firstPiece)
{
    // A resume asked for a fresh resampler; only this thread touches it.
    if (m_bResetResampler.exchange(false))
        m_oversampler = qvxcOversampler<T, Q>();
    m_iChannels.store(channels);
    if (firstPiece) {
        m_iBlocksRun.fetch_add(1);
        m_iLastHostFrames.store(frames);
        if (frames > m_iLongestHostFrames.load(std::memory_order_relaxed))
            m_iLongestHostFrames.store(frames, std::memory_order_relaxed);
    }
    // Told to the log by the next pass off the audio thread (reportBlockFacts).
    if (m_iCriticalThreadId.load() == QVX_NO_THREAD)
        m_iCriticalThreadId.store(qvxCurrentThreadId());
    // The rest of a host block taken in pieces is no new length.
    if (firstPiece)
        m_iBlockLength.store(isOversampling() ? qvxcOversampler<T, Q>::FACTOR * frames : frames);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::runHostBlock(int32_t frames, int32_t channels, bool firstPiece)
{
    // Sound may leave this block, whatever the blocks before it left: an
    // edit about to skip waits for this block's end (and the fade) rather
    // than trust a silence that was.
    m_bOutputSilent.store(false);
    noteBlockFacts(frames, channels, firstPiece);
    const int32_t n = isOversampling() ? upsampleBlock(frames, channels) : frames;

    // A restart asked for since the last block begins here. The ramps are
    // written back only when none was asked for while this block ran: it
    // wins, even over a block that began from the very values it asks for.
    const uint32_t restarts = m_iRampRestarts.load();
    if (restarts != m_iRampRestartsSeen) {
        m_iRampRestartsSeen = restarts;
        m_inputRamp.store(T(0));
        m_outputRamp.store(m_bNoDelay.load() ? T(0) : T(-1));
    }
    // The ramps count host time: the 64-bit engine climbs a quarter as far
    // per internal sample.
    const T perHostSample = isOversampling() ? T(1) / T(qvxcOversampler<T, Q>::FACTOR) : T(1);
    T inputRamp = m_inputRamp.load();
    if (inputRamp < T(1)) {
        const T step = T(QVX_INPUT_RAMP_STEP) * perHostSample;
        for (int32_t i = 0; i < n; ++i) {
            for (int32_t c = 0; c < channels; ++c)
                m_scratch[c].data()[i] *= inputRamp;
            inputRamp += step;
            if (inputRamp >= T(1)) {
                inputRamp = T(1);
                break;
            }
        }
        if (m_iRampRestarts.load() == restarts)
            m_inputRamp.store(inputRamp);
    }

    const bool fadeOut = m_bSwitchFadeOut.load();
    const bool fadeIn = m_bSwitchFadeIn.load();
    if (fadeOut)
        applyFade(m_scratch, channels, n, false);
    if (fadeIn)
        applyFade(m_scratch, channels, n, true);

    for (int32_t c = 0; c < channels; ++c)
        addSamples(m_scratch[c].data(), m_noise.data(), n);

    processBlock(n);

    if (fadeOut)
        applyFade(m_scratch, channels, n, false);
    if (fadeIn)
        applyFade(m_scratch, channels, n, true);
    // Only the fades this block applied are cleared; one set meanwhile
    // shapes the next block.
    if (fadeOut)
        m_bSwitchFadeOut.store(false);
    if (fadeIn)
        m_bSwitchFadeIn.store(false);

    T outputRamp = m_outputRamp.load();
    if (outputRamp < T(1)) {
        const T step = (m_bFastRamp.load() ? T(QVX_OUTPUT_RAMP_FAST_STEP) : T(QVX_OUTPUT_RAMP_STEP)) * perHostSample;
        bool finished = false;
        for (int32_t i = 0; i < n; ++i) {
            const T gain = std::max(T(0), outputRamp);
            for (int32_t c = 0; c < channels; ++c)
                m_scratch[c].data()[i] *= gain;
            outputRamp += step;
            if (outputRamp >= T(1)) {
                outputRamp = T(1);
                finished = true;
                break;
            }
        }
        if (m_iRampRestarts.load() == restarts) {
            m_outputRamp.store(outputRamp);
            if (finished) {
                m_bFastRamp.store(false);
                m_bNoDelay.store(false);
            }
        }
    }

    // Before the down-sampler, whose history would otherwise ring on at full
    // level into the skipped blocks.
    applySkipFade(n, channels);
    if (isOversampling())
        downsampleBlock(frames, channels);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::applySkipFade(int32_t n, int32_t channels)
{
    // Silence is wanted while an edit waits to skip and while a rack built
    // beside the chain is swapped in.
    const bool wanted = m_iSkipWaiters.load() > 0 || m_iSwapFades.load() > 0;
    // A half cosine: it leaves and reaches its ends flat, so that on music
    // above a hundred hertz or so no step exceeds the music's own.
    T position = m_skipFadePosition;
    if (wanted || position > T(0)) {
        const T step = T(1) / std::max(T(QVX_SKIP_FADE_SECONDS * getInternalSampleRate()), T(1));
        for (int32_t i = 0; i < n; ++i) {
            position = wanted ? std::min(position + step, T(1)) : std::max(position - step, T(0));
            const T gain = T(0.5) + T(0.5) * T(std::cos(T(QVX_PI) * position));
            for (int32_t c = 0; c < channels; ++c)
                m_scratch[c].data()[i] *= gain;
        }
        m_skipFadePosition = position;
    }
    m_bOutputSilent.store(position >= T(1));
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::lockUnlessSkipping(std::unique_lock<std::recursive_mutex>& lock, int32_t frames)
{
    // Editors raise the skip counter before they lock, and modules prepared
    // inside an edit raise it again, so a held lock with the counter above
    // zero means an edit this block must not wait for. A holder that does
    // not skip (a setter of the rack's own panels) is waited for, in short
    // naps rather than one blocking wait, so that an edit it hands the lock
    // to is seen. While a host call is under way the block tries the lock
    // only for its patience and is skipped past it: a host calls when it
    // likes, and its audio thread must never wait for its other threads.
    // An edit waiting for this thread's fade stops waiting meanwhile: it may
    // be the holder.
    if (!lock.try_lock()) {
        using Clock = std::chrono::steady_clock;
        m_bAudioWaitsForLock.store(true);
        const auto begin = Clock::now();
        const auto patience = std::chrono::duration<double>(QVX_HOST_CALL_PATIENCE * double(frames) /
                                                            std::max(double(m_fSampleRate.load()), 1.0));
        for (int32_t attempt = 0; !lock.try_lock(); ++attempt) {
            if (m_iSkipCounter.load() > 0) {
                m_bAudioWaitsForLock.store(false);
                return false;
            }
            const bool hostCall = m_iHostCalls.load() > 0;
            if (hostCall && Clock::now() - begin >= patience) {
                m_bAudioWaitsForLock.store(false);
                m_iHostCallSkips.fetch_add(1);
                // Nothing in the rack changed, so nothing needs the ramps'
                // pause and slow climb: the skipped block is silence, as if
                // the skip fade had gone all the way out at once, and the
                // fade brings the sound back as after a swap. Faded out
                // already (a swap under way), the silence simply goes on.
                m_skipFadePosition = T(1);
                m_bQuietSkip = true;
                return false;
            }
            // The naps also let a holder this thread took the processor
            // from run again (a yield gives way to no thread of lower
            // priority).
            if (attempt < QVX_LOCK_YIELDS)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(QVX_LOCK_NAP_US));
        }
        m_bAudioWaitsForLock.store(false);
    }
    // An edit that raised the counter while this block waited goes first.
    if (m_iSkipCounter.load() > 0) {
        lock.unlock();
        return false;
    }
    return true;
}

template <typename T, int Q>
const T* qvxcGenericNative<T, Q>::skippedResample(const float* in, size_t stride, int32_t channel, int32_t frames)
{
    // The resampler hears a skipped block as it would a processed one: the
    // input goes up, the chain's silence comes down, so that both histories
    // stay those of the stream.
    T* x = m_silentPiece.data();
    for (int32_t i = 0; i < frames; ++i)
        x[i] = in ? hostSample<T>(in[size_t(i) * stride]) : T(0);
    m_oversampler.upsample(x, frames, channel);
    std::fill_n(x, qvxcOversampler<T, Q>::FACTOR * frames, T(0));
    m_oversampler.downsample(x, frames, channel);
    return x;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::skippedBlock(int32_t frames, int32_t channels, bool firstPiece)
{
    noteBlockFacts(frames, channels, firstPiece);
    m_bChainRan.store(false);
    m_bOutputSilent.store(true);
    if (m_bQuietSkip) {
        m_bQuietSkip = false;
        return;
    }
    // The ramps, not the fade, bring the sound back.
    m_skipFadePosition = T(0);
    // Restarted here: every restart asked for so far is served.
    m_iRampRestartsSeen = m_iRampRestarts.load();
    m_inputRamp.store(T(0));
    m_outputRamp.store(m_bNoDelay.load() ? T(0) : T(-1));
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::reportBlockFacts()
{
    const uint32_t thread = m_iCriticalThreadId.load();
    if (thread != QVX_NO_THREAD && m_iReportedThreadId.exchange(thread) != thread)
        QVX_LOG(QVX_LOG_STATUS, "Our critical thread id is %d", int(thread));
    const int32_t length = m_iBlockLength.load();
    if (length > 0 && m_iReportedBlockLength.exchange(length) != length)
        QVX_LOG(QVX_LOG_TEXTDUMP, "Chunk size is now %d samples", length);
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::upsampleBlock(int32_t n, int32_t channels)
{
    channels = std::clamp(channels, int32_t(0), int32_t(2));
    if (channels == 2)
        m_oversampler.upsample(m_scratch[0].data(), m_scratch[1].data(), n);
    else if (channels == 1)
        m_oversampler.upsample(m_scratch[0].data(), n, 0);
    return qvxcOversampler<T, Q>::FACTOR * n;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::downsampleBlock(int32_t n, int32_t channels)
{
    channels = std::clamp(channels, int32_t(0), int32_t(2));
    const auto holds = [&](int32_t c) { return m_scratch[c].capacity() >= qvxcOversampler<T, Q>::FACTOR * n; };
    if (channels == 2 && holds(0) && holds(1)) {
        m_oversampler.downsample(m_scratch[0].data(), m_scratch[1].data(), n);
        return n;
    }
    for (int32_t c = 0; c < channels; ++c)
        if (holds(c))
            m_oversampler.downsample(m_scratch[c].data(), n, c);
    return n;
}

// ---------------------------------------------------------------- the chain

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::processBlock(int32_t n)
{
    qvxEngineLock lock(m_lock);
    const int32_t c = std::clamp(m_iChannels.load(), int32_t(0), int32_t(2));
    if (c == 0)
        return true;
    // Never beyond what the scratch buffers hold.
    n = std::min({n, m_scratch[0].capacity(), m_chainA.length, m_chainB.length});
    if (c == 2)
        n = std::min(n, m_scratch[1].capacity());
    if (n <= 0)
        return true;
    T* s0 = m_scratch[0].data();
    T* s1 = m_scratch[1].data();

    if (n != m_iDecayLength) {
        m_iDecayLength = n;
        m_decay = T(std::pow(T(0.99), T(n / 64 + 1)));
    }

    // Without the input auto level the gain is known before the peak, and
    // one pass finds the peak and applies the gain.
    const bool autoLevel = m_bInputAutoLevel.load();
    const T knownGain = m_inputGain;
    T peak = autoLevel ? peakOf(s0, n, T(0)) : peakAndScale(s0, n, knownGain, T(0));
    if (c == 2)
        peak = autoLevel ? peakOf(s1, n, peak) : peakAndScale(s1, n, knownGain, peak);
    // Absurd input leaves as silence rather than unprocessed at up to +16 dB,
    // and touches neither the held peak nor the meters; the upsampler forgets
    // it so that its echo does not follow into the next blocks.
    if (!(peak <= T(QVX_ABSURD_INPUT))) {
        std::fill_n(s0, n, T(0));
        if (c == 2)
            std::fill_n(s1, n, T(0));
        if (isOversampling())
            m_oversampler.resetUpsampler();
        return true;
    }

    if (autoLevel) {
        normalizeLevel(m_heldInputPeak, peak, false);
        scale(s0, n, m_inputGain);
        if (c == 2)
            scale(s1, n, m_inputGain);
    }
    const T inputGain = m_inputGain;

    m_inputMeter.store(T(0.1) * peak + T(0.9) * m_inputMeter.load());
    m_inputMeterAfterGain.store(T(0.1) * peak * inputGain + T(0.9) * m_inputMeterAfterGain.load());
    const T meter = m_outputMeter.load();
    if (!std::isnormal(meter) && meter != T(0))
        m_outputMeter.store(T(0));
    // On silence the chain runs on for as long as its delay lines and
    // reverberation still sound and its modules' start ramps run, then idles.
    if (peak * inputGain < m_silenceThreshold && m_outputMeter.load() < m_silenceThreshold) {
        if (m_llTailLeft <= 0 && !areStartRampsActive()) {
            m_bChainRan.store(false);
            return true;
        }
        m_llTailLeft -= n;
    } else {
        m_llTailLeft = chainTail();
    }
    m_bChainRan.store(true);

    m_mainBlock.length = n;
    m_mainBlock.channels = c;
    m_mainBlock.buffers[0].view(s0, n);
    m_mainBlock.buffers[1].view(s1, n);
    if (m_bMono && m_mainBlock.channels == 2) {
        mixToMono(m_mainBlock, n);
        m_mainBlock.channels = 1;
    }

    // Whether the main block's channels, and those of the splitter chain
    // being walked, passed a module's NaN check unchanged since: the next
    // module, or the output's pass, need not look for NaN again. The chain's
    // own input (the host's, raised to the chain rate) and a merge's sum are
    // looked at.
    bool mainFinite = false;
    bool chainFinite = false;
    qvxcSignalBlock<T>* current = &m_mainBlock;
    bool* currentFinite = &mainFinite;
    for (Xi_miscCoreAccess* entry : m_chain) {
        if (!entry->isActive())
            continue;
        Module* module = core(entry);
        const int32_t role = module->getSplitterRole();
        if (role == QVX_SPLITTER_A || role == QVX_SPLITTER_B) {
            qvxcSignalBlock<T>& chain = role == QVX_SPLITTER_A ? m_chainA : m_chainB;
            chain.channels = m_mainBlock.channels;
            for (int32_t k = 0; k < 2; ++k)
                if (m_mainBlock.buffers[k].capacity() > 0)
                    copySamples(chain.buffers[k].data(), m_mainBlock.buffers[k].data(), n);
            current = &chain;
            currentFinite = &chainFinite;
            chainFinite = runModule(module, chain, n, c, mainFinite);
        } else if (role == QVX_SPLITTER_MERGE) {
            current = &m_mainBlock;
            currentFinite = &mainFinite;
            mergeChains(module, n, c);
            mainFinite = false;
        } else {
            *currentFinite = runModule(module, *current, n, c, *currentFinite);
        }
    }
    // Without a merge after a splitter the output is the main block as it
    // stood at the split; whichever block the walk ended in, the host gets
    // the main block, so a mono main block is what both channels carry.
    if (m_mainBlock.channels == 1 && c == 2)
        copySamples(s1, s0, n);

    m_mainBlock.buffers[0].release();
    m_mainBlock.buffers[1].release();

    if (m_bOutputAutoLevel.load()) {
        T outPeak = peakOf(s0, n, T(0));
        if (c == 2)
            outPeak = peakOf(s1, n, outPeak);
        normalizeLevel(m_heldOutputPeak, outPeak, true);
    }
    const T outputGain = m_outputGain;
    // A block the chain's last module passed finite, scaled by a finite
    // gain, can only overflow, which its peak shows: a NaN would need a NaN
    // or an infinity to come from.
    const bool finite = mainFinite && qvxIsFinite(outputGain);
    T outPeak = silenceBeyondLoudest(s0, n, scaleAndPeak(s0, n, outputGain, T(0)), finite);
    if (c == 2)
        outPeak = std::max(outPeak, silenceBeyondLoudest(s1, n, scaleAndPeak(s1, n, outputGain, T(0)), finite));
    m_outputMeter.store(T(0.1) * outPeak + T(0.9) * m_outputMeter.load());

    if (m_bLimiter.load()) {
        limitOutput(n, c, outPeak);
    } else {
        m_limiterLamp.store(T(0));
        m_limiterGain = T(1);
    }
    return true;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::areStartRampsActive()
{
    // A merge only sums its chains and never runs its start ramps: counting
    // them would keep a chain with a merge from ever idling.
    for (Xi_miscCoreAccess* entry : m_chain)
        if (entry->isActive() && core(entry)->getSplitterRole() != QVX_SPLITTER_MERGE &&
            core(entry)->areStartRampsActive())
            return true;
    return false;
}

template <typename T, int Q>
int64_t qvxcGenericNative<T, Q>::chainTail()
{
    // Modules in a row add their tails; the sum also bounds the splitter
    // chains, whose longer one is all the merge needs.
    int64_t tail = 0;
    for (Xi_miscCoreAccess* entry : m_chain)
        if (entry->isActive())
            tail += std::max(core(entry)->getTailSamples(), int64_t(0));
    return tail;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::normalizeLevel(std::atomic<T>& heldPeak, T peak, bool output)
{
    const T held = raisePeak(heldPeak, peak);
    if (!(held > T(1e-5)))
        return;
    const T peakDb = std::log(held) * T(4.328) * T(2);
    const T level = output ? m_outputLevelDb : m_inputLevelDb;
    const T target = std::min(T(0.1) * (T(-3) - peakDb) + T(0.9) * level, T(16));
    // The lock is held: processBlock took it.
    setLevelDB(target, output);
    // The chain header shows the level; once it has settled nothing is posted.
    if ((output ? m_outputLevelDb : m_inputLevelDb) != level)
        if (qvxGUISink* gui = m_pGUI.load())
            gui->reflectChainHeader(false);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::limitOutput(int32_t n, int32_t c, T peak)
{
    T* s0 = m_scratch[0].data();
    T* s1 = c >= 2 ? m_scratch[1].data() : nullptr;
    const T d = m_decay;
    const T g0 = std::max(m_limiterGain, T(QVX_LIMITER_FLOOR));
    int32_t k = 0;
    T h = T(0);
    if (peak > T(0.75)) {
        m_limiterLamp.store(T(1));
        while (k < n - 1 && std::max(std::fabs(s0[k]), s1 ? std::fabs(s1[k]) : T(0)) != peak)
            ++k;
        h = peak;
    } else {
        m_limiterLamp.store(m_limiterLamp.load() * d);
        if (g0 >= T(1)) {
            m_limiterGain = T(1);
            return;
        }
        k = n - 1;
        h = T(0.7425);
    }
    const T m = T(0.75) / g0;
    if (m > h)
        h = h * (T(1) - d) + m * d;
    const T gt = std::min(T(0.75) / h, T(1));

    // A half-cosine from the previous gain to the target, reached at the
    // peak: cos(i x step) turned out by rotating a unit vector, in double so
    // that even a block of a quarter million samples stays on the curve.
    const double step = k > 0 ? 3.1415 / double(k) : 0.0;
    const double turnCos = std::cos(step);
    const double turnSin = std::sin(step);
    double cosine = 1.0;
    double sine = 0.0;
    T gain = gt;
    for (int32_t i = 0; i < n; ++i) {
        if (i < k) {
            const T y = T((cosine + 1.0) * 0.5);
            const double turned = cosine * turnCos - sine * turnSin;
            sine = sine * turnCos + cosine * turnSin;
            cosine = turned;
            gain = y * g0 + (T(1) - y) * gt;
        } else {
            gain = gt;
        }
        s0[i] *= gain;
        if (s1)
            s1[i] *= gain;
    }
    m_limiterGain = gain;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::runModule(Module* module, qvxcSignalBlock<T>& block, int32_t n, int32_t c,
                                        bool inputFinite)
{
    int32_t ch = std::clamp(module->getProcessChannels(), int32_t(1), int32_t(2));
    if (m_bMono || c == 1)
        ch = 1;
    // The mono mix's sum of two finite samples can overflow; a copy cannot.
    if (ch == 1 && block.channels == 2) {
        mixToMono(block, n);
        inputFinite = false;
    } else if (ch == 2 && block.channels == 1) {
        copySamples(block.buffers[1].data(), block.buffers[0].data(), n);
    }
    // A start ramp only scales by a gain below 1, but one derived from an
    // unusual rate is not trusted: while ramps run, both checks are made.
    const bool ramping = module->areStartRampsActive();
    module->applyStartRamps(block.buffers, n, ch, true);
    module->processChecked(block.buffers, n, ch, inputFinite && !ramping);
    module->applyStartRamps(block.buffers, n, ch, false);
    block.channels = ch;
    return !ramping;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::mergeChains(Module* merge, int32_t n, int32_t c)
{
    int32_t mch = 2;
    if (m_bMono || c == 1) {
        for (qvxcSignalBlock<T>* chain : {&m_chainA, &m_chainB})
            if (chain->channels == 2)
                mixToMono(*chain, n);
        mch = 1;
    } else {
        for (qvxcSignalBlock<T>* chain : {&m_chainA, &m_chainB})
            if (chain->channels == 1)
                copySamples(chain->buffers[1].data(), chain->buffers[0].data(), n);
    }
    m_chainA.channels = 2;
    m_chainB.channels = 2;
    merge->processMerge(m_chainA.buffers, m_chainB.buffers, m_mainBlock.buffers, n, mch);
    m_mainBlock.channels = mch;
}

// ---------------------------------------------------------------- meters

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getInputLevelDb()
{
    return toDb(m_inputMeter.load());
}

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getInputLevelAfterGainDb()
{
    return toDb(m_inputMeterAfterGain.load());
}

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getOutputLevelDb()
{
    // The chain header polls the meters: the audio thread's news is logged here.
    reportBlockFacts();
    const T meter = std::clamp(m_outputMeter.load(), T(-1000), T(1000));
    m_outputMeter.store(meter);
    return toDb(meter);
}

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getLimiterLamp()
{
    const T lamp = m_limiterLamp.load();
    if (std::fabs(lamp) < T(1e-20)) {
        m_limiterLamp.store(T(0));
        return 0.0f;
    }
    return float(lamp);
}

#define QVX_INSTANTIATE_BLOCK(T, Q)                                                                         \
    template void qvxcGenericNative<T, Q>::processHostBlock(float**, float**, int32_t);                     \
    template void qvxcGenericNative<T, Q>::processHostBlockInterleaved(float*, int32_t, int32_t);           \
    template void qvxcGenericNative<T, Q>::reserveHostBlock(int32_t);                                       \
    template int32_t qvxcGenericNative<T, Q>::getExpectedHostPiece() const;                                 \
    template void qvxcGenericNative<T, Q>::runHostBlock(int32_t, int32_t, bool);                            \
    template bool qvxcGenericNative<T, Q>::lockUnlessSkipping(std::unique_lock<std::recursive_mutex>&, int32_t);      \
    template void qvxcGenericNative<T, Q>::skippedBlock(int32_t, int32_t, bool);                            \
    template void qvxcGenericNative<T, Q>::applySkipFade(int32_t, int32_t);                                 \
    template const T* qvxcGenericNative<T, Q>::skippedResample(const float*, size_t, int32_t, int32_t);     \
    template void qvxcGenericNative<T, Q>::noteBlockFacts(int32_t, int32_t, bool);                          \
    template void qvxcGenericNative<T, Q>::reportBlockFacts();                                              \
    template int32_t qvxcGenericNative<T, Q>::upsampleBlock(int32_t, int32_t);                              \
    template int32_t qvxcGenericNative<T, Q>::downsampleBlock(int32_t, int32_t);                            \
    template bool qvxcGenericNative<T, Q>::processBlock(int32_t);                                           \
    template void qvxcGenericNative<T, Q>::normalizeLevel(std::atomic<T>&, T, bool);                        \
    template int64_t qvxcGenericNative<T, Q>::chainTail();                                                  \
    template bool qvxcGenericNative<T, Q>::areStartRampsActive();                                           \
    template void qvxcGenericNative<T, Q>::limitOutput(int32_t, int32_t, T);                                \
    template bool qvxcGenericNative<T, Q>::runModule(Module*, qvxcSignalBlock<T>&, int32_t, int32_t, bool); \
    template void qvxcGenericNative<T, Q>::mergeChains(Module*, int32_t, int32_t);                          \
    template float qvxcGenericNative<T, Q>::getInputLevelDb();                                              \
    template float qvxcGenericNative<T, Q>::getInputLevelAfterGainDb();                                     \
    template float qvxcGenericNative<T, Q>::getOutputLevelDb();                                             \
    template float qvxcGenericNative<T, Q>::getLimiterLamp();

QVX_INSTANTIATE_BLOCK(float, 0)
QVX_INSTANTIATE_BLOCK(double, 1)
