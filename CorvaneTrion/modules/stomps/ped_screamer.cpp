#include "CorvaneTrion/modules/stomps/ped_screamer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompLevel.h"
#include "CorvaneTrion/modules/stomps/stompMixGains.h"
#include "CorvaneTrion/modules/stomps/stompRampedBlock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxcHeldSteps.h"
#include "dsp/filters/qvxcTaper.h"

namespace {

// The level is held to the control's 32 dB either way (the silence level stays
// silence): a damaged record's level, held only at +96 dB, sounded far
// beyond anything the control gives.
constexpr float kMaxLevelDb = 32.0f;
// The drive knob's top; the volume falls as the drive rises.
constexpr float kMaxDrive = 10.0f;
// The band gains' range, -24 .. 24 dB, held as the mix is held to its knob
// (stompMixGains.h).
constexpr float kMaxBandDb = 24.0f;

// The tone knob's shelf, positions falling from 1 to 0: the shelf sweeps down
// to 36 Hz at the centre, where its gain is 0 dB, and back up.
constexpr iARRAY freqTone[] = {{1.0f, 3200.0f}, {0.95f, 700.0f}, {0.9f, 387.0f}, {0.8f, 224.0f},
                               {0.65f, 80.0f},  {0.5f, 36.0f},   {0.35f, 80.0f}, {0.2f, 224.0f},
                               {0.1f, 387.0f},  {0.05f, 700.0f}, {0.0f, 3200.0f}};
constexpr iARRAY dbTone[] = {{1.0f, 14.0f},  {0.95f, 5.0f},  {0.9f, 3.0f},    {0.8f, 1.4f},
                             {0.65f, 0.25f}, {0.5f, 0.0f},   {0.35f, -0.25f}, {0.2f, -1.4f},
                             {0.1f, -3.0f},  {0.05f, -5.0f}, {0.0f, -14.0f}};
constexpr int kToneRows = int(sizeof(freqTone) / sizeof(freqTone[0]));

// The panel's bass and mid knobs (0..10) span -8..+8 dB.
constexpr float kBandScale = 1.6f;
constexpr float kBandOffset = 8.0f;

// A band knob's position as the gain it stores, and back.
float bandKnobDb(float knob)
{
    return kBandScale * knob - kBandOffset;
}

float bandDbKnob(float dB)
{
    return (dB + kBandOffset) / kBandScale;
}

}  // namespace

template <typename T, int Q>
ped_screamer<T, Q>::ped_screamer(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_inputHighPass(1, T(44100)),
      m_clipperLowPass(1, T(44100)),
      m_toneShelf(1, T(44100)),
      m_bassShelf(1, T(44100)),
      m_midPeak(1, T(44100))
{
    // The bands by their dB ids: those store what they are sent, so the
    // last sub-block leaves exactly the setter's value.
    m_knobReplay.setKnobs({ped_screamerIds::kTone, ped_screamerIds::kBassDb, ped_screamerIds::kMidDb});
    this->pCheckGuardBytes00 = &m_guard00;
    this->pCheckGuardBytes01 = &m_guard01;
    this->pCheckGuardBytes02 = &m_guard02;
    this->pCheckGuardBytes03 = &m_guard03;
    OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
ped_screamer<T, Q>::~ped_screamer()
{
    this->checkGuardBytes("ctor");
}

// Null writes the seven defaults and leaves the spare words as they were.
template <typename T, int Q>
int32_t ped_screamer<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    if (data) {
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(ped_screamerPreset))));
        std::memcpy(static_cast<void*>(&m_state), data, n);
        return 1;
    }
    m_state.drive = 2.0f;
    m_state.tone = 5.0f;
    m_state.volume = 0.0f;
    m_state.germanium = 0;
    m_state.mix = 100.0f;
    m_state.bassDb = 0.0f;
    m_state.midDb = 0.0f;
    return 1;
}

template <typename T, int Q>
uint8_t* ped_screamer<T, Q>::OnGetPreset()
{
    uint8_t* copy = new uint8_t[sizeof(ped_screamerPreset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(ped_screamerPreset));
    return copy;
}

template <typename T, int Q>
void ped_screamer<T, Q>::diodeChanged(int32_t)
{
    if (this->ownsDerived() && m_bStaged && m_stagedGermanium == m_state.germanium) {
        m_diode.swapCurve(m_stagedDiode);
        m_bStaged = false;
        return;
    }
    qvxcDiodeParams params{};
    qvxcDiode<T, Q>::loadDiodeType(m_state.germanium == QVX_SWITCH_ON ? 2 : 1, &params);
    m_diode.setParameters(T(this->getSampleRate()), &params, true);
}

template <typename T, int Q>
void ped_screamer<T, Q>::deriveParameter(int32_t id, float, int32_t, bool b)
{
    if (id != ped_screamerIds::kGermanium)
        return;
    m_bStaged = false;
    m_stagedGermanium = b ? QVX_SWITCH_ON : 0;
    qvxcDiodeParams params{};
    qvxcDiode<T, Q>::loadDiodeType(m_stagedGermanium == QVX_SWITCH_ON ? 2 : 1, &params);
    // The curve does not depend on the rate.
    m_stagedDiode.setParameters(T(44100), &params, true);
    m_bStaged = true;
}

// The knob's position on the tables moves fast near the centre:
// 0.5 + 0.5 sign(b) ln(1000 |2b| + 1) / ln 1001, b = v / 10 - 1/2.
template <typename T, int Q>
void ped_screamer<T, Q>::toneChanged(int32_t)
{
    const double b = double(qvxSanitizedFloat(m_state.tone)) * 0.1 - 0.5;
    const double s = b > 0.0 ? 1.0 : -1.0;
    const float m = float(2.0 * std::fabs(b));
    const float pot = float(0.5 + 0.5 * s * std::log(1000.0 * double(m) + 1.0) / std::log(1001.0));
    m_toneShelf.setFrequency(T(interpolateTable(freqTone, kToneRows, pot)));
    m_toneShelf.setBandGainDB(T(interpolateTable(dbTone, kToneRows, pot)));
}

template <typename T, int Q>
const auto& ped_screamer<T, Q>::bindingTable()
{
    static constexpr qvxBinding<ped_screamer<T, Q>, ped_screamerPreset> rows[] = {
        {.id = ped_screamerIds::kDrive, .number = driveWord, .derive = &ped_screamer::driveChanged},
        {.id = ped_screamerIds::kDriveUnlisted, .number = driveWord, .derive = &ped_screamer::driveChanged},
        {.id = ped_screamerIds::kTone, .number = toneWord, .derive = &ped_screamer::toneChanged},
        {.id = ped_screamerIds::kToneUnlisted, .number = toneWord, .derive = &ped_screamer::toneChanged},
        {.id = ped_screamerIds::kVolume, .number = volumeWord, .derive = &ped_screamer::volumeChanged},
        {.id = ped_screamerIds::kVolumeUnlisted, .number = volumeWord, .derive = &ped_screamer::volumeChanged},
        {.id = ped_screamerIds::kGermanium, .onOff = germaniumWord, .derive = &ped_screamer::diodeChanged},
        {.id = ped_screamerIds::kMix, .number = mixWord, .derive = &ped_screamer::mixChanged},
        {.id = ped_screamerIds::kDryWetMix, .number = mixWord, .derive = &ped_screamer::mixChanged},
        {.id = ped_screamerIds::kBass,
         .number = bassWord,
         .toWord = bandKnobDb,
         .fromWord = bandDbKnob,
         .derive = &ped_screamer::bassChanged},
        {.id = ped_screamerIds::kBassDb, .number = bassWord, .derive = &ped_screamer::bassChanged},
        {.id = ped_screamerIds::kMid,
         .number = midWord,
         .toWord = bandKnobDb,
         .fromWord = bandDbKnob,
         .derive = &ped_screamer::midChanged},
        {.id = ped_screamerIds::kMidDb, .number = midWord, .derive = &ped_screamer::midChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool ped_screamer<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool ped_screamer<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void ped_screamer<T, Q>::driveChanged(int32_t)
{
    m_driveGain = (T(1) + T(qvxStoredInRange(m_state.drive, 0.0f, kMaxDrive))) * T(10);
    this->setParameterFloat(ped_screamerIds::kVolumeUnlisted, qvxSanitizedFloat(m_state.volume));
}

template <typename T, int Q>
void ped_screamer<T, Q>::volumeChanged(int32_t)
{
    const ped_screamerPreset& s = m_state;
    const T dB = T(qvxStoredLevelInRange(s.volume, -kMaxLevelDb, kMaxLevelDb)) - T(16) -
        T(0.25f) * T(qvxStoredInRange(s.drive, 0.0f, kMaxDrive));
    m_outputLevel = stompLevel(dB);
}

template <typename T, int Q>
void ped_screamer<T, Q>::mixChanged(int32_t)
{
    stompMixGains(m_state.mix, m_wetGain, m_dryGain);
}

template <typename T, int Q>
void ped_screamer<T, Q>::bassChanged(int32_t)
{
    m_bassShelf.setBandGainDB(T(qvxStoredInRange(m_state.bassDb, -kMaxBandDb, kMaxBandDb)));
}

template <typename T, int Q>
void ped_screamer<T, Q>::midChanged(int32_t)
{
    m_midPeak.setBandGainDB(T(qvxStoredInRange(m_state.midDb, -kMaxBandDb, kMaxBandDb)));
}

template <typename T, int Q>
void ped_screamer<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "ped_screamer", "OnPrepare"));
    const T r = T(this->getSampleRate());
    diodeChanged(0);
    this->setParameterFloat(ped_screamerIds::kDriveUnlisted, qvxSanitizedFloat(m_state.drive));
    m_inputHighPass.setupHP(r, T(720.484f), T(0.5f));
    m_clipperLowPass.setupLP(r, T(723.431f), T(0.5f));
    m_toneShelf.setSampleRate(r);
    m_toneShelf.setType(qvxcGenfilter<T, Q>::typeHighShelf);
    m_bassShelf.setupLS(r, T(190), T(0), T(0.5f));
    m_midPeak.setupEQ(r, T(450), T(0), T(0.5f));
    for (qvxcGenfilter<T, Q>* f : {&m_inputHighPass, &m_clipperLowPass, &m_toneShelf, &m_bassShelf, &m_midPeak})
        stompClearNonFiniteHistory(*f);
    this->setParameterFloat(ped_screamerIds::kToneUnlisted, qvxSanitizedFloat(m_state.tone));
    this->setParameterFloat(ped_screamerIds::kDryWetMix, qvxSanitizedFloat(m_state.mix));
    this->setParameterFloat(ped_screamerIds::kBassDb, qvxSanitizedFloat(m_state.bassDb));
    this->setParameterFloat(ped_screamerIds::kMidDb, qvxSanitizedFloat(m_state.midDb));
}

// The curves go; a setter deriving beside it keeps its stage, which the
// next setter or the module's end frees.
template <typename T, int Q>
void ped_screamer<T, Q>::OnUnprepare()
{
    m_diode.m_table.freeTables();
    std::unique_lock<std::recursive_mutex> deriving(this->m_deriveLock, std::try_to_lock);
    if (deriving.owns_lock()) {
        m_stagedDiode.m_table.freeTables();
        m_bStaged = false;
    }
}

template <typename T, int Q>
template <bool Moving>
void ped_screamer<T, Q>::runGains(T* __restrict x, int32_t n, int c)
{
    // Still gains are read once and the filters run on copies of their
    // coefficients and history: as locals the sample loop keeps them all in
    // registers, where the members would be stored and reloaded around
    // every write to x and every call to the diode.
    const T drive = m_driveFollow.at(m_rampStart), level = m_levelFollow.at(m_rampStart);
    const T wet = m_wetFollow.at(m_rampStart), dry = m_dryFollow.at(m_rampStart) * T(10);
    qvxcFirstOrderHeld<T> inputHighPass(m_inputHighPass, c), clipperLowPass(m_clipperLowPass, c);
    qvxcFirstOrderHeld<T> toneShelf(m_toneShelf, c), bassShelf(m_bassShelf, c);
    qvxcSecondOrderHeld<T> midPeak(m_midPeak.m_proc, c);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t at = m_rampStart + i;
        const T in = x[i];
        const T y1 = inputHighPass.run(in * (Moving ? m_driveFollow.at(at) : drive));
        // the clipped signal takes y1's sign and joins the unamplified input
        const T h = in + m_diode.processSymmetric(y1);
        const T y5 = midPeak.run(bassShelf.run(toneShelf.run(clipperLowPass.run(h))));
        const T d = Moving ? m_dryFollow.at(at) * T(10) : dry;
        x[i] = (y5 * (Moving ? m_wetFollow.at(at) : wet) + in * d) * (Moving ? m_levelFollow.at(at) : level);
    }
    inputHighPass.put(m_inputHighPass, c);
    clipperLowPass.put(m_clipperLowPass, c);
    toneShelf.put(m_toneShelf, c);
    bassShelf.put(m_bassShelf, c);
    midPeak.put(m_midPeak.m_proc, c);
}

template <typename T, int Q>
void ped_screamer<T, Q>::run(T* x, int32_t n, int c)
{
    if (m_driveFollow.moving() || m_levelFollow.moving() || m_wetFollow.moving() || m_dryFollow.moving())
        runGains<true>(x, n, c);
    else
        runGains<false>(x, n, c);
}

template <typename T, int Q>
void ped_screamer<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Without its curve (not prepared, or let go of) the block passes as it came.
    if (!m_diode.m_table.tables[0])
        return;
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void ped_screamer<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    stompRunRampedBlock(
        *this, m_knobReplay, m_rampStart, buffers, count, channelCount,
        [this](T* x, int32_t n, int c) { run(x, n, c); }, m_driveFollow, m_levelFollow, m_wetFollow, m_dryFollow);
}

void ped_screamer_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("ped_screamer", ped_screamer, 5);
}

template class ped_screamer<float, 0>;
template class ped_screamer<double, 1>;
