// speaker_01: a modelled guitar cabinet picked up by a microphone per
// channel, then a bass and a treble shelf. Speaker type and count, box and
// microphone are edited on pages and take effect at the next prepare; the
// shelves and the two stress amounts act at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/speaker_01Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/cabinet/speaker_distStaging.h"
#include "dsp/cabinet/speaker_model.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct speaker01Preset {
    int32_t speakerType;  // speaker-model file number, 0..8 on the page
    uint8_t reserved4[16];
    cabinetBoxParams cabinet;  // the box, and its speaker count
    uint8_t reserved36[16];
    mikingParams microphone;
    uint8_t reserved72[16];
    float bassAdjustDb;
    float trebleAdjustDb;
    speaker_distParams distortion;  // the two stress amounts
    uint8_t reserved104[144];
};
#pragma pack(pop)
QVX_RECORD_SIZE(speaker01Preset, 248);
static_assert(offsetof(speaker01Preset, cabinet) == 20 && offsetof(speaker01Preset, microphone) == 52 &&
              offsetof(speaker01Preset, bassAdjustDb) == 88 && offsetof(speaker01Preset, distortion) == 96);

template <typename T, int Q>
class speaker_01 : public qvxcModuleFrame<T, Q, speaker01Preset> {
public:
    explicit speaker_01(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "speaker_01"; }
    int32_t getCategory() override { return QVX_CATEGORY_SPEAKERS; }
    // Stereo: each channel has its own microphone.
    int32_t getDefaultProcessChannels() override { return 2; }
    void OnPrepare() override;
    void OnUnprepare() override;
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    // The microphone's nearest path: the direct sound arrives that late.
    int32_t getLatencySamples() override;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // The stress curve's table for a new amount, off the lock.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;
    // The cabinet panel's three pages; the module takes their records up
    // when it is prepared again.
    bool fillCabinetBoxPage(qvxTweakEntry* entry, int32_t index) override;
    bool fillSpeakersPage(qvxTweakEntry* entry, int32_t index) override;
    bool fillMikingPage(qvxTweakEntry* entry, int32_t index) override;

    speaker_model<T, Q> m_speakerModel;
    qvxcGenfilter<T, Q> m_bassFilter;           // low shelf at 80 Hz, first-order form
    qvxcGenfilter<T, Q> m_trebleFilter;         // high shelf at 4150 Hz, first-order form
    speaker_distStaging<T, Q> m_stressStaging;  // stress stages set up off the lock

protected:
    void writeDefaults() override;

private:
    // A row's part: 0 for stress type A (the log stage), 1 for type B (the atan one).
    static float& stressWord(speaker01Preset& r, int32_t part)
    {
        return part ? r.distortion.atanAmount : r.distortion.logAmount;
    }
    void bassChanged(int32_t) { m_bassFilter.setBandGainDB(T(qvxSanitizedFloat(this->m_state.bassAdjustDb))); }
    void trebleChanged(int32_t) { m_trebleFilter.setBandGainDB(T(qvxSanitizedFloat(this->m_state.trebleAdjustDb))); }
    void stressChanged(int32_t part);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void speaker_01_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class speaker_01<float, 0>;
extern template class speaker_01<double, 1>;
