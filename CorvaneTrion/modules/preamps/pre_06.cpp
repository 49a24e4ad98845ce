/*
 * Runs a signal through three triodes with a pot after each of the first two, a diode clipping
 * stage before the third, and a tone stack at the end. A small share of a per-channel feedback
 * memory is mixed in ahead of the second triode. Parameter changes go through kBindings to
 * handlers that set ramp targets and pot positions. OnPrepare sets up the stages, re-sends both
 * gains and then lands the ramps; for a block the ramps are begun, derived from and ended around
 * channelLoop.
 */
#include "CorvaneTrion/modules/preamps/pre_06.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

// Knob 0..10 to pot travel 0.01..1: the pots never reach their bottom.
float position(float knob)
{
    // Knob 0 gives 0.01, knob 5 gives 0.1 * 5.05 = 0.505 and knob 10 gives 1.
    return 0.1f * (0.99f * knob + 0.1f);
}

}  // namespace

template <typename T, int Q>
pre_06<T, Q>::pre_06(qvxcGenericNative<T, Q>* engine) : qvxcGenericPreamp<T, Q, pre_06Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void pre_06<T, Q>::writeDefaults()
{
    pre_06Preset& s = this->m_state;
    s.gain1 = 5.0f;
    // Full travel: position() turns 10 into 1, so by default the second pot is wide open.
    s.gain2 = 10.0f;

    qvxcTubeParams& t0 = s.tube0;
    // The type has to be loaded before the fields are adjusted, above all for gridPlateCap, which
    // is added to and not replaced. The same goes for gridCathodeCap of the third tube.
    qvxcTubeTypes::loadTubeType(1, &t0);
    t0.couplingHz = 50.0f;
    t0.saggedSupplyFactor = 0.25f;
    t0.supplyVolt = 320.0f;
    t0.cathodeTrebleBoost = 0.5f;
    t0.clipSoftness = 1.0f;
    t0.cathodeResistor = 2.7f;
    t0.cathodeCapacitor = 0.68f;
    t0.plateLoad = 100.0f;
    t0.gridPlateCap += 2.2e-11f;  // 22 pF more Miller capacitance
    t0.gridResistor = 10.0f;

    qvxcTubeParams& t1 = s.tube1;
    qvxcTubeTypes::loadTubeType(1, &t1);
    t1.saggedSupplyFactor = 0.25f;
    t1.supplyVolt = 320.0f;
    t1.clipSoftness = 0.0f;
    t1.cathodeResistor = 1.7f;
    t1.plateLoad = 220.0f;
    t1.gridResistor = 100.0f;
    t1.attenuationDb = 0.0f;
    t1.cathodeUnbypassed = QVX_SWITCH_ON;

    qvxcTubeParams& t2 = s.tube2;
    qvxcTubeTypes::loadTubeType(1, &t2);
    t2.saggedSupplyFactor = 0.25f;
    t2.supplyVolt = 320.0f;
    t2.clipSoftness = 1.0f;
    t2.cathodeResistor = 1.5f;
    t2.plateLoad = 150.0f;
    t2.gridCathodeCap += 4.7e-11f;  // 47 pF across grid and cathode
    t2.gridResistor = 27.0f;
    t2.cathodeUnbypassed = QVX_SWITCH_ON;

    s.outputLevel = 0.0f;
    s.tonestack.bass = 5.0f;
    s.tonestack.mid = 5.0f;
    s.tonestack.treble = 5.0f;
    s.tonestack.control4 = 5.0f;
    s.tonestack.modelId = 10;
    s.diodeHeadroomDb = -9.0f;
    s.diodeFeedbackDb = -6.0f;
}

// Three rows stand here and toneAndOwnRows adds the tone stack's three, which makes the six of the
// array type. Both declarations carry that count.
template <typename T, int Q>
const std::array<qvxBinding<pre_06<T, Q>, pre_06Preset>, 6>
    pre_06<T, Q>::kBindings = pre_06::template toneAndOwnRows<&pre_06Preset::tonestack>(
        &pre_06::toneStackChanged,
        {
            {.id = pre_06Ids::kOutputLevel, .number = pre_06::levelWord, .derive = &pre_06::levelChanged},
            {.id = pre_06Ids::kGain1, .number = pre_06::gain1Word, .derive = &pre_06::gain1Changed},
            {.id = pre_06Ids::kGain2, .number = pre_06::gain2Word, .derive = &pre_06::gain2Changed},
        });

template <typename T, int Q>
bool pre_06<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool pre_06<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
void pre_06<T, Q>::levelChanged(int32_t)
{
    // The offset is a fixed 40 dB, so a stored level of 0 dB plays at -40 dB wherever the gain
    // knobs stand. The output ramp picks the new gain up in beginRamps.
    m_outputGain = this->levelGain(this->m_state.outputLevel, 40.0f);
}

// Either gain re-sends the level, though its law counts neither: the level
// stays stored sanitised after a gain, as programs have kept it.
template <typename T, int Q>
void pre_06<T, Q>::gain1Changed(int32_t)
{
    // The target is stored before the pot takes it, and OnPrepare relies on it as well: its jump
    // goes to whatever target this handler left.
    m_split1Ramp.setTarget(T(position(this->used(this->m_state.gain1))));
    m_split1.setPosition(m_split1Ramp.target());
    qvxResendLevel(*this, pre_06Ids::kPreampOutputLevel, this->m_state.outputLevel);
}

template <typename T, int Q>
void pre_06<T, Q>::gain2Changed(int32_t)
{
    m_split2Ramp.setTarget(T(position(this->used(this->m_state.gain2))));
    m_split2.setPosition(m_split2Ramp.target());
    qvxResendLevel(*this, pre_06Ids::kPreampOutputLevel, this->m_state.outputLevel);
}

template <typename T, int Q>
void pre_06<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_06", "OnPrepare"));
    pre_06Preset& s = this->m_state;
    const T fs = this->rate();
    m_tube0.prepare(fs, &s.tube0);
    m_tube1.prepare(fs, &s.tube1);
    m_tube2.prepare(fs, &s.tube2);
    m_tonestack.setup(fs, &s.tonestack);

    // Starts zeroed, so a field the diode type does not fill is 0 and not garbage.
    qvxcDiodeParams diode{};
    qvxcDiode<T, Q>::loadDiodeType(11, &diode);
    m_diode.setParameters(fs, &diode, true);

    m_headroomGain = qvxDbToLin(T(this->used(s.diodeHeadroomDb)));
    // Guards the division: a gain that comes out as 0 gets an inverse of 1 in place of infinity,
    // which would spread through the samples.
    m_headroomGainInv = m_headroomGain == T(0) ? T(1) : T(1) / m_headroomGain;

    // Both pots start from knob 1's plain tenth; the re-sent knobs below
    // put each where its own knob says.
    const T start = T(this->used(s.gain1)) * T(0.1f);
    m_split1.setup(fs, T(1000000), T(2.2e-10f), start, T(-1), true, 0);
    m_split2.setup(fs, T(1000000), T(2.2e-10f), start, T(-1), true, 0);
    // Has to come after both setups, which place the pots at the start value. With the default
    // gains of 5 and 10 both pots start at 0.5 and end at 0.505 and 1. These two calls also renew
    // the output level, the only place in this method where m_outputGain is refreshed before the
    // output ramp jumps to it.
    this->setParameterFloat(pre_06Ids::kGain1, this->used(s.gain1));
    this->setParameterFloat(pre_06Ids::kGain2, this->used(s.gain2));

    // One entry for each of two channels; clearing them keeps feedback from before the prepare out
    // of the new signal.
    m_feedbackMemory[0] = m_feedbackMemory[1] = T(0);
    m_feedbackGain = qvxDbToLin(T(this->used(s.diodeFeedbackDb)));
    // The re-sent gains have just set these targets, so the jump makes the first block start at
    // rest on them.
    m_split1Ramp.jumpTo(m_split1Ramp.target());
    m_split2Ramp.jumpTo(m_split2Ramp.target());
    m_outputRamp.jumpTo(m_outputGain);
    m_toneRamps.jump(m_tonestack);
}

template <typename T, int Q>
bool pre_06<T, Q>::beginRamps(int32_t count)
{
    m_outputRamp.follow(m_outputGain, count);
    const bool tone = m_toneRamps.begin(m_tonestack, count);
    const bool split1 = m_split1Ramp.beginBlock(count);
    // beginBlock stands first in the expression so that it is called every time; placed after
    // split1 or tone it would be skipped whenever one of those is true.
    return m_split2Ramp.beginBlock(count) || split1 || tone;
}

template <typename T, int Q>
void pre_06<T, Q>::deriveRamps(int32_t last)
{
    // Moving a pot is worth the work only while its ramp travels. At rest it already stands on the
    // target its handler set.
    if (m_split1Ramp.moving())
        m_split1.setPosition(m_split1Ramp.at(last));
    if (m_split2Ramp.moving())
        m_split2.setPosition(m_split2Ramp.at(last));
    m_toneRamps.derive(m_tonestack, last);
}

// Counterpart of beginRamps: each ramp opened there is closed here, whether it moved or not.
template <typename T, int Q>
void pre_06<T, Q>::endRamps()
{
    m_split1Ramp.endBlock();
    m_split2Ramp.endBlock();
    m_outputRamp.endBlock();
    m_toneRamps.end();
}

template <typename T, int Q>
void pre_06<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void pre_06<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    // Worked out once, as the gain is the same for the whole call. At the default -6 dB the gain
    // is about 0.5, so roughly 0.01 of the memory is fed back.
    const T feedback = T(0.02f) * m_feedbackGain;
    for (int32_t j = 0; j < count; ++j) {
        const T y0 = m_tube0.processSample(x[j] * T(0.125f), T(1), c);
        // The pot's filter is not part of this path: only its ratio.
        const T v = y0 * m_split1.m_mix + feedback * m_feedbackMemory[c];
        // Unlike the first pot, this one runs its full filter, so its history in channel c
        // advances with every sample.
        const T s = m_split2.filterSample(m_tube1.processSample(v, T(1), c), c);
        // The diodes clip what the second pot lets through, so that knob sets how hard they are
        // driven, and the third triode receives the clipped signal.
        const T y2 = m_tube2.processSample(diodeStage(s, c), T(1), c);
        x[j] = m_tonestack.processFilterChainSample(y2, c) * m_outputRamp.at(this->m_rampStart + j);
    }
}

template <typename T, int Q>
int32_t pre_06<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    pre_06Preset& s = this->m_state;
    board->addTubeStage(&s.tube0, "Triode", &m_tube0, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.tube1, "Triode", &m_tube1, 0, 0);
    board->m_column++;
    // The board gets both the gain and its inverse because the two must change together. The
    // feedback entry further down has no inverse, and its null is cast to T* to give the argument
    // a pointer type.
    board->addDB(&s.diodeHeadroomDb, &m_headroomGain, &m_headroomGainInv, 1,
                 "Clipping diode headroom. Greater value = less clipping.");
    board->m_column++;
    board->addImage("tweak_jcm900diodes.png", "Diode clipping circuit", -1, -1);
    board->m_column++;
    board->addDB(&s.diodeFeedbackDb, &m_feedbackGain, static_cast<T*>(nullptr), 1, "Diode negative feedback.");
    board->m_column++;
    board->addTubeStage(&s.tube2, "Triode", &m_tube2, 0, 0);
    board->m_column++;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    board->m_column++;
    return 1;
}

// The header's users link against these two instantiations, as the member bodies are defined only
// here.
template class pre_06<float, 0>;
template class pre_06<double, 1>;

void pre_06_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_06", pre_06, 0);
}
