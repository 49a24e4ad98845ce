/*
 * Runs up to two channels through the speaker model and then through a bass and a treble shelf, in
 * place. The record m_state holds the settings: OnPrepare builds the model, its lines, its
 * distortion curves and both shelves from it, and until that has happened the sample loop leaves
 * the buffers alone. Parameter rows tie the shelf gains and stress amounts to words of the record
 * and to the step that brings a change to the running filters. A stress amount takes a longer way:
 * deriveParameter works out its curve in m_stressStaging outside the engine lock, and
 * stressChanged then offers it to the live stage.
 */
#include "CorvaneTrion/modules/cabinets/speaker_01.h"

#include "base/core/qvxWideIsa.h"
#include "engine/core/qvxTweakBoard.h"

#include <climits>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/core/qvxEngineLock.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
speaker_01<T, Q>::speaker_01(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, speaker01Preset>(engine),
      m_bassFilter(1, T(44100)),
      m_trebleFilter(1, T(44100))
{
    // The 44100 given to both filters above is only a starting rate; OnPrepare replaces it with
    // the real one.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void speaker_01<T, Q>::writeDefaults()
{
    speaker01Preset& s = this->m_state;
    s.speakerType = 4;
    // Box measures are kept as fractions and multiplied by 100 in getParameter, so 0.55 here reads
    // as 55 on the panel.
    s.cabinet = {0.55f, 0.4f, 0.22f, 1};
    s.microphone = {0.15f, 0.05f, 0.0f, 1, 1};
    s.bassAdjustDb = 0.0f;
    s.trebleAdjustDb = 0.0f;
    s.distortion = {1.2f, 2.4f};
}

template <typename T, int Q>
void speaker_01<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "speaker_01", "OnPrepare"));
    speaker01Preset& s = this->m_state;
    const float rate = this->getSampleRate();
    m_bassFilter.setSampleRate(T(rate));
    m_bassFilter.setFrequency(T(80));
    m_bassFilter.setType(2);
    m_bassFilter.setQ(T(0.25f));
    // The gain is sanitized on its way to the filter; the record keeps the stored word as it was.
    // bassChanged and trebleChanged do the same, so a prepare and a live change give the same
    // shelf.
    m_bassFilter.setBandGainDB(T(qvxSanitizedFloat(s.bassAdjustDb)));
    m_trebleFilter.setSampleRate(T(rate));
    m_trebleFilter.setFrequency(T(4150));
    m_trebleFilter.setType(3);
    m_trebleFilter.setQ(T(0.25f));
    m_trebleFilter.setBandGainDB(T(qvxSanitizedFloat(s.trebleAdjustDb)));
    m_speakerModel.load(rate, s.speakerType);
    m_speakerModel.m_cabinet.prepare(rate, &s.cabinet);
    // The miking is worked out from the box as well as from the microphone, so a change to the box
    // record has to reach this call too, not just the cabinet's.
    m_speakerModel.m_miking.prepare(rate, &s.microphone, &s.cabinet);
    m_speakerModel.m_speakerDist.setLogStage(T(rate), &s.distortion);
    m_speakerModel.m_speakerDist.setAtanStage(T(rate), &s.distortion);
    // The stage's tables take their storage here, so that a stress amount's
    // derive, on whichever thread a controller sets it, refills them without
    // allocating; one deriving beside it now takes its own.
    std::unique_lock<std::recursive_mutex> deriving(this->m_deriveLock, std::try_to_lock);
    // With try_to_lock a prepare never waits behind a derive that is still filling tables. A set
    // waiting flag also leaves the stage alone, since refilling it from the stored amounts would
    // overwrite curves set up for a newer one.
    if (deriving.owns_lock() && !m_stressStaging.waiting) {
        m_stressStaging.stage.setLogStage(T(rate), &s.distortion);
        m_stressStaging.stage.setAtanStage(T(rate), &s.distortion);
    }
}

// The box's and the microphone's lines and the curves go; the prepare builds
// them again. The blocks meanwhile pass as they came.
template <typename T, int Q>
void speaker_01<T, Q>::OnUnprepare()
{
    speaker_model<T, Q>& model = m_speakerModel;
    // After these resets the line pointers are empty, which is why OnRest and getLatencySamples
    // test each one before using it.
    for (auto& pair : model.m_cabinet.m_lines)
        for (auto& line : pair)
            line.reset();
    for (auto& pair : model.m_miking.m_pathLines)
        for (auto& line : pair)
            line.reset();
    model.m_speakerDist.m_logTable.freeTables();
    model.m_speakerDist.m_atanTable.freeTables();
    std::unique_lock<std::recursive_mutex> deriving(this->m_deriveLock, std::try_to_lock);
    if (deriving.owns_lock()) {
        m_stressStaging.stage.m_logTable.freeTables();
        m_stressStaging.stage.m_atanTable.freeTables();
        // The flag is cleared together with the tables, so freed curves are not left marked as
        // waiting, and the next prepare may fill the stage again. If another thread holds the
        // lock, both stay as they are.
        m_stressStaging.waiting = false;
    }
}

template <typename T, int Q>
void speaker_01<T, Q>::OnRest()
{
    speaker_model<T, Q>& model = m_speakerModel;
    // A NaN that gets into a recursive filter or a delay line can keep coming back, so the parts
    // of the chain that hold past samples are put to rest here. A new stage with memory needs its
    // own entry.
    qvxRest(model.m_bands, model.m_post1, model.m_post2, model.m_speakerDist);
    cabinetBox<T, Q>& box = model.m_cabinet;
    for (auto& pair : box.m_lines)
        for (auto& line : pair)
            if (line)
                qvxRest(*line);
    qvxRest(box.m_directFilter, box.m_reflectionFilter, box.m_cabinetFilters);
    miking<T, Q>& mic = model.m_miking;
    for (auto& pair : mic.m_pathLines)
        for (auto& line : pair)
            if (line)
                qvxRest(*line);
    for (auto& stage : mic.m_micFilters)
        qvxRest(stage);
    qvxRest(mic.m_finalFilter, m_bassFilter, m_trebleFilter);
}

template <typename T, int Q>
int32_t speaker_01<T, Q>::getLatencySamples()
{
    const auto& miking = m_speakerModel.m_miking;
    if (miking.m_micOff || miking.m_pathCount <= 0)
        return 0;
    // INT32_MAX stands for no line found yet. Lines of 42 and 30 samples give 30, one figure for
    // both channels; when no line exists, as after OnUnprepare, the answer is 0 and not the
    // marker.
    int32_t nearest = INT32_MAX;
    for (int p = 0; p < miking.m_pathCount; ++p)
        for (int c = 0; c < 2; ++c)
            if (miking.m_pathLines[p][c])
                nearest = std::min(nearest, miking.m_pathLines[p][c]->m_length);
    return nearest == INT32_MAX ? 0 : nearest;
}

template <typename T, int Q>
void speaker_01<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void speaker_01<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    if (!this->isPrepared())
        return;
    // The model's lines come in pairs, one per channel, so channels past the second are left
    // untouched.
    const int channels = std::min(channelCount, int32_t(2));
    // Samples enter the model at a tenth of their value, 0.5 as 0.05, and this loop does not scale
    // the result back. The product is formed in T and narrowed to float afterwards.
    for (int c = 0; c < channels; ++c) {
        T* x = buffers[c].data();
        // The model takes a 32-bit sample in both engines.
        for (int32_t i = 0; i < count; ++i)
            x[i] = m_speakerModel.processSample(float(x[i] * T(0.1f)), c);
    }
    // The shelves run on the model's output as a second pass. The channel index goes along with
    // each sample because one filter object serves both channels.
    for (int c = 0; c < channels; ++c) {
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i)
            x[i] = m_trebleFilter.runFirstOrder(m_bassFilter.runFirstOrder(x[i], c), c);
    }
}

template <typename T, int Q>
const auto& speaker_01<T, Q>::bindingTable()
{
    // The two stress rows share their functions and differ by part. Type A leaves it at 0, so
    // stressWord returns logAmount; type B gives 1 and gets atanAmount, and the same part tells
    // stressChanged which curve moved.
    static constexpr qvxBinding<speaker_01<T, Q>, speaker01Preset> rows[] = {
        {.id = speaker_01Ids::kBassAdjust,
         .number = [](speaker01Preset& r, int32_t) -> float& { return r.bassAdjustDb; },
         .derive = &speaker_01::bassChanged},
        {.id = speaker_01Ids::kTrebleAdjust,
         .number = [](speaker01Preset& r, int32_t) -> float& { return r.trebleAdjustDb; },
         .derive = &speaker_01::trebleChanged},
        {.id = speaker_01Ids::kStressTypeA, .number = stressWord, .derive = &speaker_01::stressChanged},
        {.id = speaker_01Ids::kStressTypeB, .part = 1, .number = stressWord, .derive = &speaker_01::stressChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// Every value is taken, but the set answers false, as it always has: hosts
// and programs made since read the kind that way.
template <typename T, int Q>
bool speaker_01<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
    return false;
}

template <typename T, int Q>
void speaker_01<T, Q>::stressChanged(int32_t part)
{
    // The part is turned back into an id, because that is how deriveParameter names the curve when
    // it fills the staging.
    m_stressStaging.take(part ? speaker_01Ids::kStressTypeB : speaker_01Ids::kStressTypeA, this->ownsDerived(),
                         this->m_state.distortion, T(this->getSampleRate()), m_speakerModel.m_speakerDist);
}

template <typename T, int Q>
void speaker_01<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool)
{
    // Other ids need no work ahead of time: a shelf's change is a single setBandGainDB call.
    if (id != speaker_01Ids::kStressTypeA && id != speaker_01Ids::kStressTypeB)
        return;
    speaker_distParams current;
    T rate;
    {
        // The amounts and the rate are copied under the engine lock, so they belong together. The
        // inner scope releases it before derive, which would otherwise hold up the engine while it
        // works. The new amount comes in as f, and current supplies the stored one for the other
        // curve.
        qvxEngineLock lock(this->m_pEngine);
        current = this->m_state.distortion;
        rate = T(this->getSampleRate());
    }
    m_stressStaging.derive(id, f, current, rate);
}

// The cabinet's and the microphone's ids are read by the panel only; they
// answer false although they write their value, as the panel expects.
template <typename T, int Q>
bool speaker_01<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // The box's, the speakers' and the microphone's settings are written
    // for the panel but answered false; they are set through the tweak pages.
    const speaker01Preset& s = this->m_state;
    // Each case writes through the pointer of its own value type without testing it, so the caller
    // must pass that one. The microphone counts as on only when the word is exactly 1; a stored 2
    // reads as off.
    switch (id) {
    case speaker_01Ids::kSpeakers: *i = s.cabinet.speakers; return false;
    case speaker_01Ids::kMicrophone: *i = s.microphone.model; return false;
    case speaker_01Ids::kMicrophoneOn: *b = s.microphone.on == 1; return false;
    case speaker_01Ids::kCabinetWidth: *f = qvxSanitizedFloat(s.cabinet.width) * 100.0f; return false;
    case speaker_01Ids::kCabinetHeight: *f = qvxSanitizedFloat(s.cabinet.height) * 100.0f; return false;
    case speaker_01Ids::kCabinetDepth: *f = qvxSanitizedFloat(s.cabinet.depth) * 100.0f; return false;
    default: return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
    }
}

template <typename T, int Q>
bool speaker_01<T, Q>::fillCabinetBoxPage(qvxTweakEntry* entry, int32_t)
{
    if (!entry)
        return false;
    // The entry is given the address of the live record, not a copy, so the page's pointer is good
    // only as long as this module exists.
    qvxTweakBoard::pageEntry(entry, QVX_TWEAK_CABINET_BOX, &this->m_state.cabinet);
    return true;
}

template <typename T, int Q>
bool speaker_01<T, Q>::fillSpeakersPage(qvxTweakEntry* entry, int32_t)
{
    if (!entry)
        return false;
    // This page needs two addresses because the speaker count lives in the cabinet record while
    // the speaker type is a word of its own.
    qvxTweakBoard::pageEntry(entry, QVX_TWEAK_SPEAKERS, &this->m_state.cabinet, &this->m_state.speakerType);
    return true;
}

template <typename T, int Q>
bool speaker_01<T, Q>::fillMikingPage(qvxTweakEntry* entry, int32_t)
{
    if (!entry)
        return false;
    qvxTweakBoard::pageEntry(entry, QVX_TWEAK_MICROPHONE, &this->m_state.microphone);
    return true;
}

void speaker_01_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("speaker_01", speaker_01, 3);
}

// The member bodies are in this source file and the header declares these two instances extern, so
// another sample type or Q would need its own line here to link.
template class speaker_01<float, 0>;
template class speaker_01<double, 1>;
