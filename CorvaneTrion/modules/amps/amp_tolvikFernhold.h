// The whole Fernhold head as one rack module: the Fernhold preamp's clean
// and lead channels and spring on a sagging supply, then two triodes, the
// push-pull pair and the transformer, whose secondary feeds back through the
// presence and resonance network.
#pragma once

#include <algorithm>
#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/feedbackPowerSection.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "dsp/circuit/qvxcPresence.h"
#include "CorvaneTrion/params/ids/amp_tolvikFernholdIds.h"

template <typename T, int Q>
class amp_tolvikFernhold : public pre_tolvikFernhold<T, Q> {
public:
    explicit amp_tolvikFernhold(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_tolvikFernhold"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        pre_tolvikFernhold<T, Q>::OnRest();
        qvxRest(m_stageV1A, m_presence, m_powerShelf);
        std::fill(std::begin(m_feedback), std::end(m_feedback), T(0));
    }
    int32_t getCategory() override { return QVX_CATEGORY_AMPS; }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::Fernhold); }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    // count samples of every channel from sample from of the block.
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

protected:
    void writeDefaults() override;
    void prepareInputStage(qvxcTubeParams* record) override;

    // Derive steps of the table's rows.
    void outputLevelChanged(int32_t);
    void presenceChanged(int32_t);
    void resonanceChanged(int32_t);

    static float& outputLevelWord(tolvikFernholdPreset& s, int32_t) { return s.outputLevel; }
    static float& presenceWord(tolvikFernholdPreset& s, int32_t) { return s.presence; }
    static float& resonanceWord(tolvikFernholdPreset& s, int32_t) { return s.resonance; }

    // The amplifier's own output level and knobs; the preamp's setters
    // answer the rest.
    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    // The input triode in double precision in both engines: its grid sees
    // the guitar directly, where the float rounding of its bias loop is heard.
    qvxcTube3<double, 1> m_stageV1A;
    qvxcPresence<T, Q> m_presence;        // in the feedback loop
    qvxcGenfilter<T, Q> m_powerShelf[2];  // behind the second power triode
    T m_feedback[2] = {T(0), T(0)};       // per channel, last sample's loop signal
    T m_feedbackGain = T(0);
};
