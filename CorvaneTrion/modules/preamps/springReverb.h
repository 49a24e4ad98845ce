// The spring reverb's convolver of the Tolvik preamps: made on the first
// prepare and remade only when the impulse needs another order, its impulse
// read from the data folder's reverbs/. Without memory for a convolver or
// its impulse the prepare fails, and what it was for is refused.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "platform/qvxThread.h"
#include "engine/core/qvxEngineLock.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/convolver/Xi_fftconv.h"
#include "dsp/convolver/qvxcFFTConvolver.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcConvolverOrder.h"

// The spring's amount (0..100) is stored as its convolver's mix, a tenth of
// it; the binding rows of the preamps' amount store and read it so.
inline float springMixWord(float amount)
{
    return amount / 10.0f;
}

inline float springAmountFromMix(float mix)
{
    return mix * 10.0f;
}

// nameInReverbs: a stored name is read from reverbs/ whatever its switch says.
// Throws std::bad_alloc, the spring let go, when it cannot get its memory:
// played silent, the program or rate would be taken with the spring dry.
template <typename T, int Q>
void prepareSpringReverb(Xi_fftconv<T, Q>*& spring, const qvxcFFTConvolverParams& stored, float rate,
                         bool nameInReverbs)
{
    const int order = getFFTConvolverOrder(rate, stored.impulseFile);
    if (spring && spring->m_order != order) {
        delete spring;
        spring = nullptr;
    }
    if (!spring)
        spring = createFFTConvolver<T, Q>(order);
    qvxcFFTConvolverParams params = stored;
    if (nameInReverbs)
        params.relativePath = QVX_SWITCH_ON;
    spring->loadImpulse(rate, &params, wxString::FromUTF8(qvxInstallationFolder() + "/reverbs/"));
    if (spring->lackedMemory()) {
        delete spring;
        spring = nullptr;
        throw std::bad_alloc();
    }
}

// A clean spring made and loaded off the engine lock for the setter that
// switches the spring off. The playing spring then holds sound, and clearing
// every partition's history of it takes far longer than a block may wait for
// the lock; the setter trades it for this one instead, and the old one waits
// here until the next derivation frees it, off the lock.
template <typename T, int Q>
class springStage {
public:
    springStage() = default;
    ~springStage() { delete m_pSpring; }
    springStage(const springStage&) = delete;
    springStage& operator=(const springStage&) = delete;

    // Off the lock: a spring of the order given, loaded as prepareSpringReverb
    // loads one for the stored record at the rate. Without memory for it
    // or its impulse nothing is staged: a silent spring would be traded in.
    void derive(int order, const qvxcFFTConvolverParams& stored, float rate, bool nameInReverbs)
    {
        std::lock_guard<std::mutex> guard(m_hold);
        m_bStaged = false;
        delete m_pSpring;
        m_pSpring = nullptr;
        try {
            m_pSpring = createFFTConvolver<T, Q>(order);
        } catch (const std::bad_alloc&) {
            return;
        }
        qvxcFFTConvolverParams params = stored;
        if (nameInReverbs)
            params.relativePath = QVX_SWITCH_ON;
        m_pSpring->loadImpulse(rate, &params, wxString::FromUTF8(qvxInstallationFolder() + "/reverbs/"));
        if (m_pSpring->lackedMemory()) {
            delete m_pSpring;
            m_pSpring = nullptr;
            return;
        }
        m_pSpring->m_enabled = false;
        m_for = stored;
        m_rate = rate;
        m_bStaged = true;
    }

    // The off-lock step of the setter of the spring's amount: a spring that
    // has sounded and is switched off (mix at most 0.02) gets a clean one
    // staged. read, under module's lock (the engine's on the rack, its own
    // beside it, where the one taking it may hold it already and the engine
    // lock is taken only ever before it), gives the playing spring's order,
    // the stored record and the rate, or false when there is nothing to
    // trade. While the module is being prepared (its stored controls sent
    // again, whether or not blocks are skipped for it: one beside the rack
    // skips none) or blocks are skipped for an edit, the setter clears in
    // place; so it does on the audio thread (a host's automation), where a
    // spring made here would read a file and allocate.
    template <typename Engine, typename Read>
    void deriveForAmount(Engine* engine, Xi_miscCoreAccess* module, float mix, bool nameInReverbs, Read read)
    {
        if (engine->getSkipCounter() > 0 || qvxCurrentThreadId() == engine->getCriticalThreadId() ||
            qvxSanitizedFloat(mix) > 0.02f)
            return;
        qvxcFFTConvolverParams stored;
        int order = 0;
        float rate = 0.0f;
        {
            qvxEngineLock lock(module);
            if (!module->isPrepared() || !read(order, stored, rate))
                return;
        }
        stored.mix = mix;
        derive(order, stored, rate, nameInReverbs);
    }

    // Engine lock held, on the deriving thread: trades spring for the staged
    // one when that was made for its order, the stored record (compared as
    // stored) and the rate. The one taken plays nothing until switched on.
    bool takeInto(Xi_fftconv<T, Q>*& spring, const qvxcFFTConvolverParams& stored, float rate)
    {
        std::lock_guard<std::mutex> guard(m_hold);
        if (!m_bStaged || !m_pSpring || !spring || m_pSpring->m_order != spring->m_order || m_rate != rate ||
            std::memcmp(&m_for, &stored, sizeof stored) != 0)
            return false;
        std::swap(spring, m_pSpring);
        m_bStaged = false;
        return true;
    }

    // Unprepared: the spring held goes with the module's other memory. One
    // being made on a setter's thread just now is left to the next
    // derivation or the module's end, never waited for under the lock.
    void release()
    {
        std::unique_lock<std::mutex> guard(m_hold, std::try_to_lock);
        if (!guard.owns_lock())
            return;
        delete m_pSpring;
        m_pSpring = nullptr;
        m_bStaged = false;
    }

    Xi_fftconv<T, Q>* staged() const { return m_bStaged ? m_pSpring : nullptr; }
    Xi_fftconv<T, Q>* held() const { return m_pSpring; }

private:
    std::mutex m_hold;                      // the spring held, between a setter's thread and an unprepare
    Xi_fftconv<T, Q>* m_pSpring = nullptr;  // owned: staged, or the one traded out
    qvxcFFTConvolverParams m_for{};         // the stored record it was loaded for
    float m_rate = 0.0f;                    // and the rate
    bool m_bStaged = false;                 // m_pSpring waits to be taken
};

// How long the spring sounds after its input stops, in samples at the rate
// it is fed at: its impulse at the convolution's own rate (half of it in the
// half-rate mode), behind the convolver's delay, then what the triodes and
// filters after it take to fall silent. The convolver of the spring's block
// size tells its impulse's length; any other gets the bound the convolution
// reverb takes.
template <typename T, int Q>
inline int64_t springTail(Xi_fftconv<T, Q>* spring, double rate)
{
    using Spring = qvxcFFTConvolver<T, Q, 9, 512>;
    const int64_t after = int64_t(0.1 * rate);
    const auto* known = dynamic_cast<const Spring*>(spring);
    if (!known)
        return spring ? int64_t(10.0 * rate) + after : 0;
    const int64_t step = known->m_params.halfRate == QVX_SWITCH_ON ? 2 : 1;
    return step * (int64_t(known->m_partitionCount) * Spring::B + 3 * Spring::B) + after;
}
