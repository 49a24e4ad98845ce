/*
 * Plays audio through a speaker impulse read from a file, then through a distortion curve and two
 * shelving filters. OnPrepare checks the record, loads the impulse and sets the filters; process
 * then runs each block, optionally halving the rate around the convolution alone. A change of half
 * rate or resolution is built ahead in deriveParameter without holding the module's lock, and
 * reloadImpulse swaps the result in if everything it was built from still matches. If nothing
 * matches, reloadImpulse builds the convolver itself.
 */
#include "CorvaneTrion/modules/cabinets/convolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <utility>

#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxFile.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/soundfiles/qvxStoredPath.h"

namespace {
// reloadImpulse compares the threshold with the staged one by exact equality, so both places must
// pick from these same two constants.
constexpr float kThresholdLowDb = -32.0f;
constexpr float kThresholdHiResDb = -48.0f;

bool isFile(const std::string& path)
{
    // Passing an error code selects the overload that does not throw: a missing or unreachable
    // path simply answers false.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains its own search
    // text is not replaced again. The search text must not be empty: it would match at every
    // position and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A corner frequency no shelf can use comes back to its default.
void checkCorner(float& hz, float fallback)
{
    // The negated comparison also catches NaN, and the finite test catches infinity. A stored 5 Hz
    // or a zero becomes the default, while 10 Hz stays.
    if (!std::isfinite(hz) || !(hz >= 10.0f))
        hz = fallback;
}
}

// The 44100 is a starting value; applyFilters gives both filters the module's real rate during
// OnPrepare.
template <typename T, int Q>
convolver<T, Q>::convolver(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, convolverPreset>(engine),
      m_bassFilter(1, T(44100)),
      m_trebleFilter(1, T(44100))
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
convolver<T, Q>::~convolver() = default;

template <typename T, int Q>
void convolver<T, Q>::writeDefaults()
{
    convolverPreset& s = this->m_state;
    qvxStringToFixedBuffer("Default 4x12.ewav", s.impulseFile, int32_t(sizeof s.impulseFile));
    s.relativeToImpulses = QVX_SWITCH_ON;
    s.forceDownsampling = 0;
    s.hiRes = 0;
    s.bassAdjustDb = 0.0f;
    s.trebleAdjustDb = 0.0f;
    s.distortion = {1.2f, 2.4f};
    s.reserved1068 = 0;
    s.reserved1072 = 0;
    // These four corner values are repeated as fallbacks in OnPrepare; change them in both places.
    s.bassHz = 80.0f;
    s.trebleHz = 4150.0f;
    s.extraHz1 = 7000.0f;
    s.extraHz2 = 80.0f;
}

template <typename T, int Q>
std::string convolver<T, Q>::resolveImpulsePath()
{
    return resolveImpulsePath(this->m_state);
}

// Tries the stored name first, then the rename rows in table order, and the first existing file
// wins. The result can be a path with no file behind it, so a caller must not take it as proof
// that the file exists.
template <typename T, int Q>
std::string convolver<T, Q>::resolveImpulsePath(convolverPreset& s)
{
    const std::string name = qvxStringFromFixedBuffer(s.impulseFile, int32_t(sizeof s.impulseFile));
    const bool relative = s.relativeToImpulses == QVX_SWITCH_ON;
    const wxString folder = wxString::FromUTF8(qvxDataFolder() + "/impulses/");
    auto resolve = [&](const std::string& n) {
        return std::string(qvxResolveStoredPath(folder, wxString::FromUTF8(n), relative).utf8_str());
    };
    const std::string path = resolve(name);
    if (isFile(path))
        return path;
    // When resolving gave an empty path, folder and name are joined so that the message still says
    // what was looked for.
    QVX_LOG(QVX_LOG_WARNING, "Speaker IR file does not exist: %s",
            (path.empty() ? std::string(folder.utf8_str()) + name : path).c_str());
    // Each row from the unchanged name, and only the name: the folder the
    // data lives in is the user's and never redirects a load.
    for (const convolverRename& r : microphoneRenames) {
        // Renames are not combined: "u87_sm57" is tried as "u87_sx57" and as "ux87_sm57", but not
        // with both parts changed.
        const std::string renamed = replaceAll(name, r.from, r.to);
        // A row that changes nothing would repeat the lookup that has just failed.
        if (renamed == name)
            continue;
        const std::string candidate = resolve(renamed);
        if (isFile(candidate)) {
            QVX_LOG(QVX_LOG_WARNING, "Found file: %s", candidate.c_str());
            // Storing the new name lets the next load find the file at the first try. Here s may
            // be a caller's copy, in which case the caller has to carry the name back to the
            // module's record.
            qvxStringToFixedBuffer(renamed, s.impulseFile, int32_t(sizeof s.impulseFile));
            return candidate;
        }
    }
    // Nothing was found, so the stored name stays as it was and the original path is returned.
    return path;
}

template <typename T, int Q>
void convolver<T, Q>::reloadImpulse()
{
    convolverPreset& s = this->m_state;
    const float threshold = s.hiRes == QVX_SWITCH_ON ? kThresholdHiResDb : kThresholdLowDb;
    const float rate = m_halfRate ? this->getSampleRate() / 2 : this->getSampleRate();
    // Must be read before m_blockLongest is cleared below. If the longest block was 512,
    // m_blockLoaded keeps 512, and a second load with no audio in between still plans for 512
    // instead of the default.
    const int block = blockLength();
    m_blockLoaded = block;
    m_blockLongest = 0;
    const int period = convolverPeriod(block, m_halfRate);
    // One staged without the memory for its impulse is passed by: loaded
    // here, the old one goes first and leaves it the room.
    if (this->ownsDerived() && m_bStaged && m_pStaged && !m_pStaged->lackedMemory() &&
        threshold == m_stagedThreshold && rate == m_stagedRate &&
        period == m_stagedPeriod && s.relativeToImpulses == m_stagedRelative &&
        std::memcmp(s.impulseFile, m_stagedFile, sizeof s.impulseFile) == 0) {
        // The record takes the name the search found, as a search here
        // would have left it. The old convolver waits in the stage: freed by
        // the next setter, off the lock.
        std::memcpy(s.impulseFile, m_stagedRenamed, sizeof s.impulseFile);
        std::swap(m_pConvolver, m_pStaged);
        // The flag, not the pointer, says that a stage is ready: m_pStaged now holds the old
        // convolver, and leaving the flag set could let a later load swap it back in.
        m_bStaged = false;
        return;
    }
    const std::string path = resolveImpulsePath();
    // Freed before the new one is built, so the two impulses need not fit in memory together.
    // Should the construction throw, the pointer stays null and processLoop skips the convolution.
    m_pConvolver.reset();
    m_pConvolver = std::make_unique<qvxcConvolver<T, Q>>(wxString::FromUTF8(path), rate, threshold, period,
                                                         convolverPeriod(shortestBlock(), m_halfRate));
}

template <typename T, int Q>
int convolver<T, Q>::blockLength() const
{
    if (m_blockLongest > 0)
        return m_blockLongest;
    if (m_blockLoaded > 0)
        return m_blockLoaded;
    // In engine samples: the 64-bit engine runs at a multiple of the host rate.
    qvxcGenericNative<T, Q>* engine = this->getEngine();
    // A missing engine counts as a host rate of 0, which makes the ratio 1; the engine pointer is
    // therefore not followed when it is null.
    const float host = engine ? engine->getSampleRate() : 0.0f;
    const float ratio = host > 0.0f ? engine->getInternalSampleRate() / host : 1.0f;
    // With a host at 48000 and the engine running at 192000 the ratio is 4, so a default period of
    // 128 becomes 512. The clamp keeps an odd pair of rates from shrinking the period or raising
    // it more than sixteenfold.
    return int(std::lround(qvxcConvolver<T, Q>::kDefaultPeriod * std::clamp(ratio, 1.0f, 16.0f)));
}

template <typename T, int Q>
int convolver<T, Q>::shortestBlock() const
{
    qvxcGenericNative<T, Q>* engine = this->getEngine();
    const float host = engine ? engine->getSampleRate() : 0.0f;
    const float ratio = host > 0.0f ? engine->getInternalSampleRate() / host : 1.0f;
    // Scaled with the same ratio and limits as blockLength, so that the two lengths are in the
    // same unit when both go to the convolver.
    return int(std::lround(qvxPartitionedConvolver<T>::kMinBlock * std::clamp(ratio, 1.0f, 16.0f)));
}

template <typename T, int Q>
void convolver<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool b)
{
    if (id == convolverIds::kStressTypeA || id == convolverIds::kStressTypeB) {
        speaker_distParams current;
        T rate;
        {
            // Held just long enough to copy the values; the table is worked out afterwards from
            // the copies, so the lock is free during the slow part.
            qvxEngineLock lock(this);
            current = this->m_state.distortion;
            rate = T(this->getSampleRate());
        }
        m_stressStaging.derive(id, f, current, rate);
        return;
    }
    if (id != convolverIds::kForceDownsampling && id != convolverIds::kHiRes)
        return;
    // Everything the build needs is copied here, because the file search and the construction
    // below run without the lock.
    convolverPreset s;
    bool halfRate = false;
    float rate = 0.0f;
    int block = 0;
    int shortest = 0;
    {
        qvxEngineLock lock(this);
        s = this->m_state;
        halfRate = m_halfRate;
        rate = this->getSampleRate();
        block = blockLength();
        shortest = shortestBlock();
    }
    // The new switch value goes into the local copies, not the record, so the stage describes the
    // state the record will have once the parameter is set.
    if (id == convolverIds::kForceDownsampling)
        halfRate = b;
    else
        s.hiRes = b ? QVX_SWITCH_ON : 0;
    // Cleared before the build and set again as its last step, so an exception in between leaves
    // no half-made stage for reloadImpulse to take. The reset also frees an old convolver left by
    // an earlier take-over.
    m_bStaged = false;
    m_pStaged.reset();
    // Copied before the search, which may rewrite the name in s. This copy is the key
    // reloadImpulse compares with the record; m_stagedRenamed is the result it then stores.
    std::memcpy(m_stagedFile, s.impulseFile, sizeof s.impulseFile);
    m_stagedRelative = s.relativeToImpulses;
    const std::string path = resolveImpulsePath(s);
    std::memcpy(m_stagedRenamed, s.impulseFile, sizeof s.impulseFile);
    m_stagedThreshold = s.hiRes == QVX_SWITCH_ON ? kThresholdHiResDb : kThresholdLowDb;
    // Threshold, rate and period must be derived exactly as in reloadImpulse, or the comparison
    // fails and the work is done twice. At 48000 with half rate on and a block of 128, the stage
    // is built for 24000 and a period of 64.
    m_stagedRate = halfRate ? rate / 2 : rate;
    m_stagedPeriod = convolverPeriod(block, halfRate);
    m_pStaged = std::make_unique<qvxcConvolver<T, Q>>(wxString::FromUTF8(path), m_stagedRate, m_stagedThreshold,
                                                      m_stagedPeriod, convolverPeriod(shortest, halfRate));
    m_bStaged = true;
}

// The shelves run after the signal is back at full rate, so they take the undivided sample rate
// even in half-rate mode. The corners are set here alone; bassChanged and trebleChanged update
// just the gains.
template <typename T, int Q>
void convolver<T, Q>::applyFilters()
{
    const convolverPreset& s = this->m_state;
    const T rate = T(this->getSampleRate());
    m_bassFilter.setSampleRate(rate);
    m_bassFilter.setFrequency(T(qvxSanitizedFloat(s.bassHz)));
    m_bassFilter.setType(2);
    m_bassFilter.setQ(T(0.25f));
    m_bassFilter.setBandGainDB(T(qvxSanitizedFloat(s.bassAdjustDb)));
    m_trebleFilter.setSampleRate(rate);
    m_trebleFilter.setFrequency(T(qvxSanitizedFloat(s.trebleHz)));
    m_trebleFilter.setType(3);
    m_trebleFilter.setQ(T(0.25f));
    m_trebleFilter.setBandGainDB(T(qvxSanitizedFloat(s.trebleAdjustDb)));
}

template <typename T, int Q>
void convolver<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "convolver", "OnPrepare"));
    convolverPreset& s = this->m_state;
    // Has to be set before reloadImpulse, which derives the impulse's rate and period from it.
    m_halfRate = s.forceDownsampling == QVX_SWITCH_ON;
    for (int c = 0; c < 2; ++c) {
        // The two carries must start opposite. For two blocks of 3 samples the decimator then
        // makes 2 and 1 short samples, just what the interpolator uses; starting without a waiting
        // sample it would make 1 first, too few.
        m_downCarry[c] = true;
        m_downCarried[c] = 0;
        m_upCarry[c] = false;
        m_upCarried[c] = 0;
    }
    checkCorner(s.bassHz, 80.0f);
    checkCorner(s.trebleHz, 4150.0f);
    checkCorner(s.extraHz2, 80.0f);
    checkCorner(s.extraHz1, 7000.0f);
    reloadImpulse();
    // Played without its impulse, the program or rate would be taken with
    // the cabinet silent: the preparation fails instead, and what it was for
    // is refused.
    if (m_pConvolver && m_pConvolver->lackedMemory()) {
        // Releases the failed convolver and, if the derive lock is free, the stage as well before
        // the exception leaves.
        OnUnprepare();
        throw std::bad_alloc();
    }
    applyFilters();
    // Sends the stored amounts through the parameter path, whose stress rows lead to
    // stressChanged, so that the curves are set for the present rate.
    this->setParameterFloat(convolverIds::kStressTypeA, qvxSanitizedFloat(s.distortion.logAmount));
    this->setParameterFloat(convolverIds::kStressTypeB, qvxSanitizedFloat(s.distortion.atanAmount));
}

template <typename T, int Q>
void convolver<T, Q>::OnUnprepare()
{
    // Not part of the stage, so it is released whether or not the derive lock can be had.
    m_pConvolver.reset();
    // What a setter staged, or the old convolver and tables a take-over left
    // in the stage; one deriving beside it now keeps its stage for itself.
    std::unique_lock<std::recursive_mutex> deriving(this->m_deriveLock, std::try_to_lock);
    // The lock is tried, not waited for, so unpreparing does not stall behind a build that is
    // reading a file.
    if (!deriving.owns_lock())
        return;
    m_pStaged.reset();
    m_bStaged = false;
    m_stressStaging.stage.m_logTable.freeTables();
    m_stressStaging.stage.m_atanTable.freeTables();
    m_stressStaging.waiting = false;
}

template <typename T, int Q>
void convolver<T, Q>::loadDefaultCabinet(const std::string& name)
{
    QVX_SCOPE(QVX_TNAME(Q, "convolver", "loadDefaultCabinet"));
    // The switch first: the name is resolved with it already set.
    this->setParameterBool(convolverIds::kRelative, true);
    // The relative switch has no derive step and loads nothing by itself; it is this name that
    // brings in the impulse.
    this->setParameterTextLocked(convolverIds::kImpulse, name);
    this->refreshGUI();
}

// Each pair of inputs passes through the half-band filter and the mean of its two outputs is kept.
// Working in place is possible because the write position never runs ahead of the sample being
// read.
template <typename T, int Q>
int convolver<T, Q>::halfBandFilter(T* x, int count, int channel)
{
    const int c = channel != 0;
    qvxcHalfbandPair<T>& pair = this->m_halfband[0];
    bool waiting = m_downCarry[c];
    T pending = m_downCarried[c];
    int produced = 0;
    for (int i = 0; i < count; ++i) {
        if (!waiting) {
            pending = x[i];
            waiting = true;
        } else {
            // Kept in a local so that the earlier sample is filtered first: the filter carries
            // state, and C++ does not fix the order of two calls within one sum.
            const T a = pair.process(pending, c);
            x[produced++] = (a + pair.process(x[i], c)) * T(0.5);
            waiting = false;
        }
    }
    m_downCarry[c] = waiting;
    // An unpaired last input is kept for the next block, where it joins that block's first sample.
    m_downCarried[c] = waiting ? pending : T(0);
    return produced;
}

template <typename T, int Q>
void convolver<T, Q>::interpolate(T* x, int shortCount, int count, int channel)
{
    const int c = channel != 0;
    const bool carry = m_upCarry[c];
    const int offset = carry ? 1 : 0;
    // Saved now, since the loop below may overwrite this slot.
    const T last = shortCount > 0 ? x[shortCount - 1] : T(0);
    // Backwards: every output reads a short sample at or before its own slot.
    for (int k = count - 1; k >= offset; --k)
        x[k] = x[std::min((k - offset) / 2, std::max(shortCount - 1, 0))];
    // Written after the loop, which still reads the short sample in slot 0. With p owed and short
    // samples a and b, a count of 5 gives p a a b b.
    if (carry && count > 0)
        x[0] = m_upCarried[c];
    // An odd count flips the carry and an even one keeps it. In the example above the last pair is
    // complete, so nothing is owed afterwards.
    m_upCarry[c] = carry != ((count & 1) != 0);
    if (shortCount > 0)
        m_upCarried[c] = last;
    // The repeated samples form a staircase, which this filter smooths.
    qvxcHalfbandPair<T>& pair = this->m_halfband[1];
    for (int k = 0; k < count; ++k)
        x[k] = pair.process(x[k], c);
}

template <typename T, int Q>
void convolver<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Noted for the next load, which plans its partitions from it; the convolver now playing is
    // not changed.
    m_blockLongest = std::max(m_blockLongest, count);
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void convolver<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    const int channels = std::min(channelCount, int32_t(2));
    if (count <= 0 || channels <= 0)
        return;
    // With no convolver or an empty impulse the signal still passes through the resampling, the
    // distortion and the shelves.
    const bool convolve = m_pConvolver && m_pConvolver->length() != 0;
    T* channel[2] = {buffers[0].data(), channels == 2 ? buffers[1].data() : nullptr};
    // At full rate these stay equal to count, so the convolver calls below serve both modes.
    int shortCount[2] = {count, count};
    for (int c = 0; c < channels; ++c)
        if (m_halfRate)
            shortCount[c] = halfBandFilter(channel[c], count, c);
    // Both channels side by side where they hold as many samples: always,
    // but after a mono block of odd length has moved one channel's carry.
    if (convolve && channels == 2 && shortCount[0] == shortCount[1])
        m_pConvolver->process(channel[0], channel[1], shortCount[0]);
    else if (convolve)
        for (int c = 0; c < channels; ++c)
            m_pConvolver->process(channel[c], shortCount[c], c);
    for (int c = 0; c < channels; ++c) {
        T* x = channel[c];
        if (m_halfRate)
            interpolate(x, shortCount[c], count, c);
        // From here on the channel holds count samples again, whichever rate the convolution ran
        // at.
        m_speakerDist.processBlock(x, count, c);
        qvxcFirstOrderHeld<T> bass(m_bassFilter, c), treble(m_trebleFilter, c);
        for (int i = 0; i < count; ++i)
            x[i] = treble.run(bass.run(x[i]));
        // The held copies do the filtering for the block; put hands their state back so that the
        // next block continues from it.
        bass.put(m_bassFilter, c);
        treble.put(m_trebleFilter, c);
    }
}

template <typename T, int Q>
bool convolver<T, Q>::setParameterText(int32_t id, const std::string& text)
{
    if (id != convolverIds::kImpulse)
        return false;
    convolverPreset& s = this->m_state;
    qvxStringToFixedBuffer(text, s.impulseFile, int32_t(sizeof s.impulseFile));
    // Loads at once, and the rename search may replace the text just stored, so getParameterText
    // can return a different name from the one set.
    reloadImpulse();
    return true;
}

template <typename T, int Q>
bool convolver<T, Q>::getParameterText(int32_t id, std::string* text)
{
    if (id != convolverIds::kImpulse || !text)
        return false;
    const convolverPreset& s = this->m_state;
    *text = qvxStringFromFixedBuffer(s.impulseFile, int32_t(sizeof s.impulseFile));
    return true;
}

template <typename T, int Q>
const auto& convolver<T, Q>::bindingTable()
{
    // The derive functions read their new value from the record, so they depend on the word being
    // written before they are called.
    static constexpr qvxBinding<convolver<T, Q>, convolverPreset> rows[] = {
        {.id = convolverIds::kForceDownsampling,
         .onOff = [](convolverPreset& r, int32_t) -> int32_t& { return r.forceDownsampling; },
         .derive = &convolver::halfRateChanged},
        // Read where an impulse's name is resolved, at its next load.
        {.id = convolverIds::kRelative,
         .onOff = [](convolverPreset& r, int32_t) -> int32_t& { return r.relativeToImpulses; }},
        {.id = convolverIds::kHiRes,
         .onOff = [](convolverPreset& r, int32_t) -> int32_t& { return r.hiRes; },
         .derive = &convolver::impulseFormChanged},
        {.id = convolverIds::kBassAdjust,
         .number = [](convolverPreset& r, int32_t) -> float& { return r.bassAdjustDb; },
         .derive = &convolver::bassChanged},
        {.id = convolverIds::kTrebleAdjust,
         .number = [](convolverPreset& r, int32_t) -> float& { return r.trebleAdjustDb; },
         .derive = &convolver::trebleChanged},
        {.id = convolverIds::kStressTypeA, .number = stressWord, .derive = &convolver::stressChanged},
        {.id = convolverIds::kStressTypeB, .part = 1, .number = stressWord, .derive = &convolver::stressChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool convolver<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void convolver<T, Q>::stressChanged(int32_t part)
{
    // Part 0 selects the log amount and part 1 the atan amount, matching stressWord. ownsDerived
    // tells the staging whether this caller may use what deriveParameter prepared.
    m_stressStaging.take(part ? convolverIds::kStressTypeB : convolverIds::kStressTypeA, this->ownsDerived(),
                         this->m_state.distortion, T(this->getSampleRate()), m_speakerDist);
}

template <typename T, int Q>
bool convolver<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

void convolver_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("convolver", convolver, 3);
}

// The member definitions live in this file and the header declares these two instances extern, so
// a further combination of sample type and Q needs a line in both places.
template class convolver<float, 0>;
template class convolver<double, 1>;
