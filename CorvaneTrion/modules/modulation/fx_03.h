// fx_03: the phaser. Six allpass sections swept between two frequencies by a
// sine, or two groups of three on a rising ramp, with feedback, a colouring
// filter on the wet signal and a dry/wet mix. Stereo by default; the second
// channel's oscillator lags by the stereo width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/fx_03Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/modulation/qvxcPhaser.h"

#pragma pack(push, 4)
struct fx_03Preset {
    qvxcPhaserSettings phaser;  // the colouring filter at 36
    uint8_t reserved104[16];
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_03Preset, 120);
static_assert(offsetof(fx_03Preset, phaser.filterSettings) == 36);

template <typename T, int Q>
class fx_03 : public qvxcModuleFrame<T, Q, fx_03Preset> {
public:
    explicit fx_03(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_03"; }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t getDefaultProcessChannels() override { return 2; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    // The sweep's table for a new limit or shape, filled off the lock.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    qvxcPhaser<T, Q> m_phaser;
    bool m_prepared = false;  // the last prepare succeeded; audio passes unchanged otherwise

protected:
    void writeDefaults() override;

private:
    using Phaser = qvxcPhaser<T, Q>;

    // Under the lock, the sweep just set: the table this thread filled for
    // it goes in, or the table is filled here when none fits.
    void takeOrRebuildSweep();

    // Derive steps: the phaser to the stored word, sanitised; a limit of the
    // sweep takes its table as takeOrRebuildSweep does.
    void fromFrequencyChanged(int32_t);
    void toFrequencyChanged(int32_t);
    void rateChanged(int32_t) { setPhaser(&Phaser::setRate, this->m_state.phaser.rateHz); }
    void feedbackChanged(int32_t) { setPhaser(&Phaser::setFeedback, this->m_state.phaser.feedbackAmount); }
    void depthChanged(int32_t) { setPhaser(&Phaser::setDepth, this->m_state.phaser.depthAmount); }
    void stereoWidthChanged(int32_t) { setPhaser(&Phaser::setStereoWidth, this->m_state.phaser.stereoWidth); }
    void filterAmountChanged(int32_t)
    {
        setPhaser(&Phaser::setFilterAmount, this->m_state.phaser.filterSettings.bandGainDb);
    }
    void setPhaser(void (Phaser::*set)(T), float word) { (m_phaser.*set)(T(qvxSanitizedFloat(word))); }

    static float& fromFrequencyWord(fx_03Preset& s, int32_t) { return s.phaser.fromFrequencyHz; }
    static float& toFrequencyWord(fx_03Preset& s, int32_t) { return s.phaser.toFrequencyHz; }
    static float& rateWord(fx_03Preset& s, int32_t) { return s.phaser.rateHz; }
    static float& feedbackWord(fx_03Preset& s, int32_t) { return s.phaser.feedbackAmount; }
    static float& depthWord(fx_03Preset& s, int32_t) { return s.phaser.depthAmount; }
    static float& stereoWidthWord(fx_03Preset& s, int32_t) { return s.phaser.stereoWidth; }
    static float& filterAmountWord(fx_03Preset& s, int32_t) { return s.phaser.filterSettings.bandGainDb; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void fx_03_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_03<float, 0>;
extern template class fx_03<double, 1>;
