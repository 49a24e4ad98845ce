// The audio road: the host's block into the scratch buffers, the skip
// convention and the switch fades around the chain, and the walk through the
// chain with splitter chains A and B and the merge.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/qvxThread.h"
#include "primitives/qvxAudioPlugin/qvxcGenericNative.h"
#include "primitives/qvxMessage/qvxLog.h"

namespace {

// The two ranges must not overlap, as memcpy requires.
template <typename T>
void copySamples(T* to, const T* from, int32_t n)
{
    std::memcpy(to, from, size_t(n) * sizeof(T));
}

template <typename T>
void mixToMono(qvxcSignalBlock<T>& block, int32_t n)
{
    // The average goes into the left buffer and the right one keeps its old samples. The block's
    // channel count is not changed here; the caller has to set it to 1.
    T* left = block.buffers[0].data();
    const T* right = block.buffers[1].data();
    for (int32_t i = 0; i < n; ++i)
        left[i] = (left[i] + right[i]) * T(0.5);
}

// Linear gain over the block: falling from 1 (out) or rising from 0 (in).
template <typename T>
void applyFade(qvxcSampleBuffer<T>* scratch, int32_t channels, int32_t n, bool in)
{
    // n must be above 0. For n = 4 the gains are 1, 0.75, 0.5, 0.25 going out and 0, 0.25, 0.5,
    // 0.75 coming in, so the far end of the ramp falls on the first sample after the block.
    const T step = T(1) / T(n);
    for (int32_t c = 0; c < channels; ++c) {
        T* x = scratch[c].data();
        for (int32_t i = 0; i < n; ++i)
            x[i] *= in ? T(i) * step : T(1) - T(i) * step;
    }
}

template <typename T>
float toDb(T x)
{
    // A level of 0.5 gives -0.693 * 4.328 * 2, about -6.0 dB. Zero, negative values and NaN all
    // fail the comparison and give QVX_DB_SILENCE.
    return x > T(0) ? float(std::log(x) * T(4.328) * T(2)) : QVX_DB_SILENCE;
}

}

// ---------------------------------------------------------------- host block

template <typename T, int Q>
void qvxcGenericNative<T, Q>::processHostBlock(float** inputs, float** outputs, int32_t frames)
{
    if (frames <= 0 || !inputs || !outputs)
        return;
    // All input is copied into the scratch buffers before any output is written, so the host may
    // pass the same buffers for both.
    m_scratch[0].grow(frames);
    m_scratch[1].grow(frames);
    int32_t channels = 0;
    for (int32_t c = 0; c < 2; ++c) {
        if (!inputs[c])
            continue;
        T* x = m_scratch[c].data();
        for (int32_t i = 0; i < frames; ++i)
            x[i] = T(inputs[c][i]);
        // Just inputs[0] gives 1 channel, both inputs give 2.
        channels = c + 1;
    }
    runHostBlock(frames, channels);
    for (int32_t c = 0; c < channels; ++c) {
        if (!outputs[c])
            continue;
        const T* x = m_scratch[c].data();
        for (int32_t i = 0; i < frames; ++i)
            outputs[c][i] = float(x[i]);
    }
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::processHostBlockInterleaved(float* buffer, int32_t frames, int32_t channels)
{
    if (!buffer || frames <= 0 || channels <= 0)
        return;
    // Channels beyond the second are neither read nor written. Sample k of channel c sits at k *
    // channels + c: with 6 channels, frame 2 of channel 1 is element 13. The product is formed in
    // size_t so that a long buffer does not overflow int32_t.
    const int32_t used = std::min(channels, int32_t(2));
    m_scratch[0].grow(frames);
    m_scratch[1].grow(frames);
    for (int32_t c = 0; c < used; ++c) {
        T* x = m_scratch[c].data();
        for (int32_t k = 0; k < frames; ++k)
            x[k] = T(buffer[size_t(k) * size_t(channels) + size_t(c)]);
    }
    runHostBlock(frames, used);
    for (int32_t c = 0; c < used; ++c) {
        const T* x = m_scratch[c].data();
        for (int32_t k = 0; k < frames; ++k)
            buffer[size_t(k) * size_t(channels) + size_t(c)] = float(x[k]);
    }
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::runHostBlock(int32_t frames, int32_t channels)
{
    m_iChannels.store(channels);
    // The first thread to deliver a block is recorded; later blocks leave the id alone while it is
    // set.
    if (m_iCriticalThreadId.load() == QVX_NO_THREAD) {
        m_iCriticalThreadId.store(qvxCurrentThreadId());
        QVX_LOG(QVX_LOG_STATUS, "Our critical thread id is %d", int(m_iCriticalThreadId.load()));
    }
    if (frames != m_iBlockLength) {
        m_iBlockLength = frames;
        QVX_LOG(QVX_LOG_TEXTDUMP, "Chunk size is now %d samples", frames);
    }

    // While the counter is above 0 the chain is not run and the zeroed scratch buffers reach the
    // host as silence. The counter is only read here. The fade flags are left standing, so a
    // requested fade is applied to the next block that is processed.
    if (m_iSkipCounter.load() > 0) {
        for (qvxcSampleBuffer<T>& s : m_scratch)
            std::fill_n(s.data(), s.capacity(), T(0));
        m_inputRamp.store(T(0));
        m_outputRamp.store(m_bNoDelay.load() ? T(0) : T(-1));
        return;
    }
    // Read once, so the fades before and after the chain agree even if a flag changes meanwhile.
    // The input fade shapes what the modules receive; the output fade also covers what they still
    // ring out by themselves. Through a chain of unity gain both multiply: halfway through the
    // block the gain is 0.5 * 0.5 = 0.25.
    const bool fadeOut = m_bSwitchFadeOut.load();
    const bool fadeIn = m_bSwitchFadeIn.load();
    if (fadeOut)
        applyFade(m_scratch, channels, frames, false);
    if (fadeIn)
        applyFade(m_scratch, channels, frames, true);
    {
        qvxEngineLock lock(m_lock);
        processBlock(frames);
    }
    if (fadeOut)
        applyFade(m_scratch, channels, frames, false);
    if (fadeIn)
        applyFade(m_scratch, channels, frames, true);
    m_bSwitchFadeOut.store(false);
    m_bSwitchFadeIn.store(false);
}

// ---------------------------------------------------------------- the chain

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::processBlock(int32_t n)
{
    // runHostBlock already holds this lock; the mutex is recursive, so taking it again on the same
    // thread does not block.
    qvxEngineLock lock(m_lock);
    const int32_t c = std::clamp(m_iChannels.load(), int32_t(0), int32_t(2));
    if (c == 0 || n <= 0)
        return true;

    m_mainBlock.length = n;
    m_mainBlock.channels = c;
    // The block looks straight at the scratch buffers, so the modules work in place and the result
    // is where the host block code reads it.
    m_mainBlock.buffers[0].view(m_scratch[0].data(), n);
    m_mainBlock.buffers[1].view(m_scratch[1].data(), n);
    for (qvxcSignalBlock<T>* chain : {&m_chainA, &m_chainB}) {
        // The splitter buffers only grow: length is the largest block so far, and a shorter one
        // reuses the memory.
        if (n > chain->length) {
            chain->length = n;
            chain->buffers[0].allocate(n);
            chain->buffers[1].allocate(n);
        }
    }

    if (m_bMono && m_mainBlock.channels == 2) {
        mixToMono(m_mainBlock, n);
        m_mainBlock.channels = 1;
    }

    qvxcSignalBlock<T>* current = &m_mainBlock;
    for (Xi_miscCoreAccess* entry : m_chain) {
        if (!entry->isActive())
            continue;
        Module* module = core(entry);
        const int32_t role = module->getSplitterRole();
        // Role 1 starts chain A and role 2 chain B, each from a copy of the main block. Modules
        // after a splitter work on that copy, so the main block still holds the signal from the
        // split point when chain B starts. Role 3 merges both chains into the main block and goes
        // on there.
        if (role == 1 || role == 2) {
            qvxcSignalBlock<T>& chain = role == 1 ? m_chainA : m_chainB;
            chain.channels = m_mainBlock.channels;
            for (int32_t k = 0; k < 2; ++k)
                if (m_mainBlock.buffers[k].capacity() > 0)
                    copySamples(chain.buffers[k].data(), m_mainBlock.buffers[k].data(), n);
            current = &chain;
            runModule(module, chain, n);
        } else if (role == 3) {
            current = &m_mainBlock;
            mergeChains(module, n);
        } else {
            runModule(module, *current, n);
        }
    }
    // The modules ended in mono but the host expects two channels, so the left result is copied to
    // the right.
    if (current->channels == 1 && c == 2)
        copySamples(current->buffers[1].data(), current->buffers[0].data(), n);

    // The views are dropped because the scratch buffers may grow, and so move, before the next
    // block.
    m_mainBlock.buffers[0].release();
    m_mainBlock.buffers[1].release();
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::runModule(Module* module, qvxcSignalBlock<T>& block, int32_t n)
{
    int32_t ch = std::clamp(module->getProcessChannels(), int32_t(1), int32_t(2));
    // The mono switch or a one-channel host overrides what the module asks for.
    if (m_bMono || m_iChannels.load() == 1)
        ch = 1;
    // Fits the block to the module: two channels are averaged into one, or one is doubled. A
    // one-channel module between two stereo ones therefore leaves both sides equal from there on.
    if (ch == 1 && block.channels == 2)
        mixToMono(block, n);
    else if (ch == 2 && block.channels == 1)
        copySamples(block.buffers[1].data(), block.buffers[0].data(), n);
    module->applyStartRamps(block.buffers, n, ch, true);
    module->process(block.buffers, n, ch);
    module->applyStartRamps(block.buffers, n, ch, false);
    // The next module fits the block from this count, so it must match what was just processed.
    block.channels = ch;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::mergeChains(Module* merge, int32_t n)
{
    int32_t mch = 2;
    if (m_bMono || m_iChannels.load() == 1) {
        // Both chains need the same layout before processMerge, though their last modules may have
        // left different channel counts. In mono each is brought down to its left buffer;
        // otherwise a one-channel chain gets its left copied to the right.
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
    // The modules after the merge read their channel count from here.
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
    // The bounded value is stored back, so an infinite meter does not stay infinite. At the upper
    // bound of 1000 the reading is about 59.8 dB; a negative meter reads as silence.
    const T meter = std::clamp(m_outputMeter.load(), T(-1000), T(1000));
    m_outputMeter.store(meter);
    return toDb(meter);
}

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getLimiterLamp()
{
    const T lamp = m_limiterLamp.load();
    // Residues below 1e-20 are set to zero in the stored lamp as well, so it does not linger at
    // tiny values. The result is linear, unlike the dB readings above.
    if (std::fabs(lamp) < T(1e-20)) {
        m_limiterLamp.store(T(0));
        return 0.0f;
    }
    return float(lamp);
}

// The template bodies are in this .cpp, so other files can link only to what is instantiated here.
// A method added above that is called from elsewhere needs a line in this list.
#define QVX_INSTANTIATE_BLOCK(T, Q)                                                                         \
    template void qvxcGenericNative<T, Q>::processHostBlock(float**, float**, int32_t);                     \
    template void qvxcGenericNative<T, Q>::processHostBlockInterleaved(float*, int32_t, int32_t);           \
    template void qvxcGenericNative<T, Q>::runHostBlock(int32_t, int32_t);                                  \
    template bool qvxcGenericNative<T, Q>::processBlock(int32_t);                                           \
    template void qvxcGenericNative<T, Q>::runModule(Module*, qvxcSignalBlock<T>&, int32_t);                \
    template void qvxcGenericNative<T, Q>::mergeChains(Module*, int32_t);                                   \
    template float qvxcGenericNative<T, Q>::getInputLevelDb();                                              \
    template float qvxcGenericNative<T, Q>::getInputLevelAfterGainDb();                                     \
    template float qvxcGenericNative<T, Q>::getOutputLevelDb();                                             \
    template float qvxcGenericNative<T, Q>::getLimiterLamp();

// These two pairs of sample type and Q are the ones built; another pair needs its own line.
QVX_INSTANTIATE_BLOCK(float, 0)
QVX_INSTANTIATE_BLOCK(double, 1)
