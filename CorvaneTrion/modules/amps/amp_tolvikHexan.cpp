/*
 * Adds the presence and resonance knobs to the inherited Hexan circuit and lends it the network
 * for its feedback loop. There is no process here: the audio runs in the base class, which reaches
 * the network through m_feedbackNetwork. Both classes work on one record, m_state, and a parameter
 * this class has no row for goes on to the preamp's setters. OnPrepare sets up the network and its
 * knobs before it prepares the circuit.
 */
#include "CorvaneTrion/modules/amps/amp_tolvikHexan.h"

#include "CorvaneTrion/modules/poweramps/presenceNetwork.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/message/qvxLog.h"

void amp_tolvikHexan_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_tolvikHexan", amp_tolvikHexan, 4);
}

template <typename T, int Q>
amp_tolvikHexan<T, Q>::amp_tolvikHexan(qvxcGenericNative<T, Q>* engine) : pre_tolvikHexan<T, Q>(engine)
{
    // The base constructor runs before m_presence exists, so the link is made here, ahead of the
    // preset call below. The pointer leads into this same object; a copied or moved module would
    // still point at the old one's network.
    this->m_feedbackNetwork = &m_presence;
    using namespace amp_tolvikHexanIds;
    // Presence and resonance are replayed together with the preamp's tone and gain knobs, so a
    // change to them can take effect inside a block.
    this->m_knobReplay.setKnobs({kBass, kMid, kTreble, kLeadGain, kRhythmGain, kAmpPresence, kAmpResonance});
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void amp_tolvikHexan<T, Q>::writeDefaults()
{
    // Fills the whole record first; called after the line below, it could put the preamp's own
    // bias back.
    tolvikHexanWriteDefaults(this->m_state);
    // The whole amplifier runs its output pair nearer class A than the
    // preamp module's record asks.
    this->m_state.tube11.biasClass = 0.99f;
}

template <typename T, int Q>
const auto& amp_tolvikHexan<T, Q>::bindingTable()
{
    // Two rows are enough, because the words for presence and resonance are already in the
    // preamp's record and the remaining ids are answered by the base class.
    static constexpr qvxBinding<amp_tolvikHexan<T, Q>, tolvikHexanPreset> rows[] = {
        {.id = amp_tolvikHexanIds::kAmpPresence,
         .number = amp_tolvikHexan::presenceWord,
         .derive = &amp_tolvikHexan::presenceChanged},
        {.id = amp_tolvikHexanIds::kAmpResonance,
         .number = amp_tolvikHexan::resonanceWord,
         .derive = &amp_tolvikHexan::resonanceChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool amp_tolvikHexan<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    // The base setter is reached when no row here has the id; once a row answers, the || stops and
    // the preamp does not see the change.
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b) ||
        pre_tolvikHexan<T, Q>::setParameter(id, f, i, b);
}

template <typename T, int Q>
bool amp_tolvikHexan<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // Reads the stored word and not the network's field, so the caller gets the value before it
    // was sanitized for the network.
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b) || pre_tolvikHexan<T, Q>::getParameter(id, f, i, b);
}

template <typename T, int Q>
void amp_tolvikHexan<T, Q>::presenceChanged(int32_t)
{
    // The network has no link to the record, so the value is copied over, sanitized, and update()
    // is called to put it into effect.
    m_presence.presence = T(qvxSanitizedFloat(this->m_state.presence));
    m_presence.update();
}

template <typename T, int Q>
void amp_tolvikHexan<T, Q>::resonanceChanged(int32_t)
{
    // Resonance shares the network with presence; update() runs on both fields, whichever of the
    // two knobs moved.
    m_presence.resonance = T(qvxSanitizedFloat(this->m_state.resonance));
    m_presence.update();
}

template <typename T, int Q>
void amp_tolvikHexan<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_tolvikHexan", "OnPrepare"));
    // The network's parts: 4.7 k and 39 k, a 10 k presence pot with 133 nF,
    // a 1 M resonance pot with 10 nF. The settings follow from the record.
    setupPresenceNetwork(m_presence, T(this->getSampleRate()), T(4700), T(39000), T(1.33e-7f));
    // The setters lead to presenceChanged and resonanceChanged, so the network holds both stored
    // settings before the circuit is prepared. The sanitized values also go back into the record.
    this->setParameterFloat(amp_tolvikHexanIds::kAmpPresence, qvxSanitizedFloat(this->m_state.presence));
    this->setParameterFloat(amp_tolvikHexanIds::kAmpResonance, qvxSanitizedFloat(this->m_state.resonance));
    // Runs last, so the base class, which holds a pointer to the network, finds it set up and
    // tuned. Nothing above needs a gain factor from the tubes, so they need not be ready earlier.
    this->prepareCircuit();
}

template <typename T, int Q>
int32_t amp_tolvikHexan<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    tolvikHexanPreset& s = this->m_state;
    board->addTubeStage(&s.tube1, "Input stage (V1A)", &this->m_tube1, 0, 0);
    // Columns follow the signal from left to right. Stages that stand in for each other or work as
    // a pair share one: the two V1B versions, and further on the two LTP inputs.
    ++board->m_column;
    board->addTubeStage(&s.tube2, "Triode (V1B, small cap)", &this->m_tube2, 0, 0);
    board->addTubeStage(&s.tube3, "Triode (V1B, large cap)", &this->m_tube3, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube4, "Triode (V2A)", &this->m_tube4, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube5, "Triode (V2B)", &this->m_tube5, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube6, "Triode (V5B)", &this->m_tube6, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube7, "Triode (V5A)", &this->m_tube7, 0, 0);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    ++board->m_column;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tube8, "Triode (V3A)", &this->m_tube8, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube9, "LTP (Positive input)", &this->m_tube9, 0, 0);
    board->addTubeStage(&s.tube10, "LTP (Negative input)", &this->m_tube10, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube11, "Output stage", &this->m_tube11, 0, 0);
    ++board->m_column;
    board->addPowerSupply(&s.powerSupply, &this->m_powerSupply);
    board->addOutputTransformer(&s.transformer);
    board->addFeedbackLoop(&s.feedback);
    board->addSignalIO(&s.signalIO, &this->m_signalIO);
    return 1;
}

// Float goes with Q = 0 and double with Q = 1; these are the two combinations built here.
template class amp_tolvikHexan<float, 0>;
template class amp_tolvikHexan<double, 1>;
