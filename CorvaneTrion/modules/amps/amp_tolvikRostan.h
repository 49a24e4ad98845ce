// The whole Rostan combo as one rack module: the Rostan preamp's channels,
// spring and tone stack on a sagging supply, then the driver, the EL84
// push-pull pair and the transformer, whose secondary feeds back to the
// driver's input.
#pragma once

#include <algorithm>
#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikRostan.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "CorvaneTrion/params/ids/amp_tolvikRostanIds.h"

template <typename T, int Q>
class amp_tolvikRostan : public pre_tolvikRostan<T, Q> {
public:
    explicit amp_tolvikRostan(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_tolvikRostan"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        pre_tolvikRostan<T, Q>::OnRest();
        qvxRest(m_tubeV3B, m_outputStage, m_transformer, m_feedbackFilter);
        std::fill(std::begin(m_feedback), std::end(m_feedback), T(0));
    }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::Rostan); }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    // count samples of every channel from sample from of the block.
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

protected:
    void outputAdjustChanged(int32_t);

    static float& outputAdjustWord(tolvikRostanPreset& s, int32_t) { return s.outputAdjust; }

    // The amplifier's own output level; the preamp's setters answer the rest.
    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    qvxcTube3<T, Q> m_tubeV3B;      // driver
    qvxcTube3<T, Q> m_outputStage;  // push-pull pentodes
    qvxcTransformer<T, Q> m_transformer;
    qvxcGenfilter<T, Q> m_feedbackFilter;  // the loop's bass cut
    T m_feedback[2] = {T(0), T(0)};        // per channel, last sample's loop signal
    T m_feedbackGain = T(0);
};
