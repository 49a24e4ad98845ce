/*
 * Amplifies the input in one triode, splits the result into a tube path and a diode path, and adds
 * the two again ahead of a shared tone stack and output gain. The knob methods only set target
 * gains; beginRamps aims a ramp at each target, channelLoop reads the ramps sample by sample, and
 * endRamps closes them. Both knobs also enter the output level's law, so turning either one
 * derives three things in a chain: its taper, the level and the output gain. OnPrepare must come
 * before processing, and within it the targets before the ramps that jump to them.
 */
#include "CorvaneTrion/modules/preamps/pre_02.h"

#include <algorithm>

#include "CorvaneTrion/modules/parts/genfilterRecord.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxcTaper.h"

namespace {

// Knob 0..10 to 0..1 on the five-fold log curve. Held to the knob's travel
// first: from 12 on the curve's logarithm would have no value.
template <typename T>
T taper(float knob)
{
    // A knob of 6 enters the curve at 0.6; 12 enters at 1.0 just as 10 does, and a negative knob
    // at 0.
    return getLogTaper5(T(std::clamp(knob * 0.1f, 0.0f, 1.0f)));
}

}  // namespace

template <typename T, int Q>
pre_02<T, Q>::pre_02(qvxcGenericNative<T, Q>* engine) : qvxcGenericPreamp<T, Q, pre_02Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void pre_02<T, Q>::writeDefaults()
{
    pre_02Preset& s = this->m_state;
    s.cleanKnob = 6.0f;
    s.driveKnob = 0.5f;
    s.outputLevel = 0.0f;
    s.tonestack.bass = 5.0f;
    s.tonestack.mid = 5.0f;
    s.tonestack.treble = 5.0f;
    s.tonestack.modelId = 1;

    // Each tube's type is loaded ahead of its own words, which then replace the loaded ones. Words
    // not set here, such as tube2's clipLimit, stay as the load left them.
    qvxcTubeTypes::loadTubeType(1, &s.tube0);
    s.tube0.attenuationDb = -12.0f;
    qvxcTubeTypes::loadTubeType(5, &s.tube1);
    s.tube1.clipLimit = 1.0f;
    s.tube1.clipSoftness = 0.1f;
    s.tube1.gridResistor = 2.0f;
    s.tube1.attenuationDb = -8.0f;
    qvxcTubeTypes::loadTubeType(5, &s.tube2);
    s.tube2.supplyVolt = 430.0f;
    s.tube2.clipSoftness = 1.0f;
    s.tube2.gridResistor = 2.0f;
    s.tube2.attenuationDb = -24.0f;

    // The last argument is the filter type: 5 for the high passes, 4 for the low passes and 2 for
    // the low shelf gf4.
    writeGenfilterRecord(s.gf0Settings, 145.0f, 0.0f, 0.7f, 0.0f, 5);
    writeGenfilterRecord(s.gf3Settings, 445.0f, 0.0f, 0.5f, 0.0f, 5);
    writeGenfilterRecord(s.gf5Settings, 245.0f, 0.0f, 0.7f, 0.0f, 5);
    writeGenfilterRecord(s.gf1Settings, 5645.0f, 0.0f, 0.7f, 0.0f, 4);
    writeGenfilterRecord(s.gf2Settings, 5745.0f, 0.0f, 0.7f, 0.0f, 4);
    writeGenfilterRecord(s.gf4Settings, 245.0f, 8.0f, 0.5f, 0.0f, 2);
}

// The 6 is made up of three tone rows and the three own rows below. The declaration in the class
// repeats it and has to change with it.
template <typename T, int Q>
const std::array<qvxBinding<pre_02<T, Q>, pre_02Preset>, 6>
    pre_02<T, Q>::kBindings = pre_02::template toneAndOwnRows<&pre_02Preset::tonestack>(
        &pre_02::toneStackChanged,
        {
            {.id = pre_02Ids::kOutputLevel, .number = pre_02::levelWord, .derive = &pre_02::levelChanged},
            {.id = pre_02Ids::kGain1, .number = pre_02::cleanWord, .derive = &pre_02::cleanChanged},
            {.id = pre_02Ids::kGain2, .number = pre_02::driveWord, .derive = &pre_02::driveChanged},
        });

template <typename T, int Q>
bool pre_02<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool pre_02<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    // Only the record is read, so the answer is the stored knob and not the gain a ramp has
    // reached.
    return qvxGetBound(this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
void pre_02<T, Q>::levelChanged(int32_t)
{
    const pre_02Preset& s = this->m_state;
    const float knobs = this->lawKnob(s.cleanKnob) + this->lawKnob(s.driveKnob);
    // The knobs' sum counts for a sixth. At the defaults, 6 and 0.5, that is 6.5 / 6 = 1.08, so
    // level 0 gives about -17.1 dB, a factor of 0.14. Both knobs at 10 lower the level by only 3.3
    // dB against both at 0.
    m_outputGain = this->levelGain(s.outputLevel, 16.0f + knobs / 6.0f);
}

// The output level's law counts both knobs: a new knob re-sends the level.
template <typename T, int Q>
void pre_02<T, Q>::cleanChanged(int32_t)
{
    // This is only the target; the sound reaches it through m_cleanRamp, which beginRamps points
    // at it.
    m_cleanGain = taper<T>(this->used(this->m_state.cleanKnob));
    qvxResendLevel(*this, pre_02Ids::kPreampOutputLevel, this->m_state.outputLevel);
}

template <typename T, int Q>
void pre_02<T, Q>::driveChanged(int32_t)
{
    m_driveGain = taper<T>(this->used(this->m_state.driveKnob));
    qvxResendLevel(*this, pre_02Ids::kPreampOutputLevel, this->m_state.outputLevel);
}

template <typename T, int Q>
void pre_02<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_02", "OnPrepare"));
    pre_02Preset& s = this->m_state;
    // These three calls derive m_cleanGain, m_driveGain and m_outputGain, so they must stay ahead
    // of the jumpTo calls that read them.
    this->setParameterFloat(pre_02Ids::kGain1, this->used(s.cleanKnob));
    this->setParameterFloat(pre_02Ids::kGain2, this->used(s.driveKnob));
    this->setParameterFloat(pre_02Ids::kPreampOutputLevel, this->used(s.outputLevel));
    const T fs = this->rate();
    m_tonestack.setup(fs, &s.tonestack);
    const std::pair<qvxcGenfilter<T, Q>*, const qvxcGenfilterSettings*> filters[] = {
        {&m_gf0, &s.gf0Settings}, {&m_gf3, &s.gf3Settings}, {&m_gf5, &s.gf5Settings},
        {&m_gf1, &s.gf1Settings}, {&m_gf2, &s.gf2Settings}, {&m_gf4, &s.gf4Settings}};
    for (auto [filter, settings] : filters) {
        // The rate goes in before the settings, because a corner frequency turns into filter
        // coefficients only relative to the sample rate.
        filter->setSampleRate(fs);
        filter->applySettings(settings);
    }
    m_tube0.prepare(fs, &s.tube0);
    m_tube1.prepare(fs, &s.tube1);
    m_tube2.prepare(fs, &s.tube2);
    // One local record serves both diodes in turn, so each load has to stay directly ahead of the
    // setParameters call that uses it. The types are fixed here and are not part of the preset.
    qvxcDiodeParams diode{};
    qvxcDiode<T, Q>::loadDiodeType(7, &diode);
    m_diode0.setParameters(fs, &diode, true);
    qvxcDiode<T, Q>::loadDiodeType(6, &diode);
    m_diode1.setParameters(fs, &diode, true);
    // Puts the ramps on their targets at once; otherwise the first block would glide from the
    // values of an earlier run or from the ramps' initial state.
    m_cleanRamp.jumpTo(m_cleanGain);
    m_driveRamp.jumpTo(m_driveGain);
    m_outputRamp.jumpTo(m_outputGain);
    m_toneRamps.jump(m_tonestack);
}

template <typename T, int Q>
bool pre_02<T, Q>::beginRamps(int32_t count)
{
    m_cleanRamp.follow(m_cleanGain, count);
    m_driveRamp.follow(m_driveGain, count);
    m_outputRamp.follow(m_outputGain, count);
    // Only the tone knobs decide the answer. The three gains are multiplied in sample by sample
    // and have nothing to work out in deriveRamps.
    return m_toneRamps.begin(m_tonestack, count);
}

template <typename T, int Q>
void pre_02<T, Q>::deriveRamps(int32_t last)
{
    m_toneRamps.derive(m_tonestack, last);
}

template <typename T, int Q>
void pre_02<T, Q>::endRamps()
{
    // Closes the same four ramps that beginRamps started; a ramp added there needs its call here
    // too.
    m_cleanRamp.endBlock();
    m_driveRamp.endBlock();
    m_outputRamp.endBlock();
    m_toneRamps.end();
}

template <typename T, int Q>
void pre_02<T, Q>::processChannel(T* x, int32_t count, int c)
{
    // The whole block is handed over, so the build of the loop is chosen once per call and not per
    // sample.
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void pre_02<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    // The ramps count from m_rampStart, so a call that begins inside a ramp continues it and does
    // not start it over.
    const int32_t at = this->m_rampStart;
    for (int32_t j = 0; j < count; ++j) {
        // With the knobs fully up the taper is 1, which leaves factors of 0.3 for the clean path
        // and 10 for the drive path.
        const T clean = T(0.3f) * m_cleanRamp.at(at + j);
        const T drive = T(10) * m_driveRamp.at(at + j);
        // The input stage runs once per sample and y0 feeds both paths. It carries state for
        // channel c, so a second call would advance that state twice.
        const T y0 = m_tube0.processSample(T(8) * x[j], T(1), c);
        T a = m_gf0.runFirstOrderCarried(clean * y0, c);
        // The inner call runs first: tube1 feeds tube2.
        a = m_tube2.processSample(m_tube1.processSample(a, T(1), c), T(1), c);
        const T z1 = m_gf1.runSecondOrderCarried(a, c);
        // The drive gain acts ahead of the diodes, so it sets how deeply they clip and not merely
        // how loud the path is.
        T b = diodeStage(m_gf3.runSecondOrderCarried(drive * y0, c));
        const T z2 = m_gf2.runSecondOrderCarried(m_gf4.runSecondOrderCarried(b, c), c);
        // The clean path joins at 0.3 against the drive path's 1. Tone stack and output gain come
        // after the sum and so act on both alike.
        x[j] = m_tonestack.processFilterChainSample(T(0.3f) * z1 + z2, c) * m_outputRamp.at(at + j);
    }
}

template <typename T, int Q>
int32_t pre_02<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    // Columns pair a clean-path entry with the drive-path entry at the same
    // point of the flow.
    pre_02Preset& s = this->m_state;
    board->addTubeStage(&s.tube0, "Input stage", &m_tube0, 0, 0);
    board->m_column++;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    board->addGenfilter(&s.gf0Settings, &m_gf0, 1, "Pre shape filter", 0);
    board->addGenfilter(&s.gf3Settings, &m_gf3, 1, "Pre shape filter", 0);
    board->m_column++;
    board->addTubeStage(&s.tube1, "Gain stage", &m_tube1, 0, 0);
    // An image only, since the diode types come from OnPrepare and the preset holds no record to
    // edit.
    board->addImage("tweak_diode.png", "Diode clipping circuit", -1, -1);
    board->m_column++;
    board->addTubeStage(&s.tube2, "Gain stage", &m_tube2, 0, 0);
    // Belongs to the drive path, where it follows the diodes; it shares a column with tube2 but is
    // not fed by it.
    board->addGenfilter(&s.gf4Settings, &m_gf4, 1, "Post shape filter", 0);
    board->m_column++;
    board->addGenfilter(&s.gf1Settings, &m_gf1, 1, "Post shape filter", 0);
    board->addGenfilter(&s.gf2Settings, &m_gf2, 1, "Post shape filter", 0);
    board->m_column++;
    board->addImage("tweak_add_2.png", "Signal merge", -1, -1);
    board->m_column++;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    board->m_column++;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    return 1;
}

// These match the extern template lines in the header. The bodies are in this .cpp, so code using
// any other pair would not link.
template class pre_02<float, 0>;
template class pre_02<double, 1>;

void pre_02_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_02", pre_02, 0);
}
