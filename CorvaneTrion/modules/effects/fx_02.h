// fx_02: a rack reverb with an echo in front. Each channel keeps its dry
// signal and mixes in its reverb: pre-delay, the channel's plain tap network
// and three colouring filters. A feedback echo, low-passed in its loop, feeds
// the reverb's input only; it is never heard dry.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/effects/rackReverb.h"
#include "CorvaneTrion/params/ids/fx_02Ids.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "engine/core/qvxEngineTypes.h"

#pragma pack(push, 4)
struct fx_02Preset {
    float lengthMs;  // 0 .. 3000
    float amount;    // wet share in percent
    float preDelayMs;
    qvxcGenfilterSettings colour[3];  // "Character 1" .. "Character 3"
    float echoFeedback;               // 0 .. 10
    float echoDb;
    float echoMs;
    qvxcGenfilterSettings echoFilter;  // low pass in the echo loop
    uint8_t reserved[32];              // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_02Preset, 200);

template <typename T, int Q>
class fx_02 : public rackReverb<T, Q, fx_02Preset> {
public:
    explicit fx_02(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_02"; }
    void OnPrepare() override;
    void OnUnprepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // count samples of process's block from sample from, in the build of the
    // sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // The echo lines too are built again for a new echo time.
    bool needsMemoryToSet(int32_t id) override
    {
        return id == fx_02Ids::kEchoTime || rackReverb<T, Q, fx_02Preset>::needsMemoryToSet(id);
    }
    // Pre-delay, the echo loop and the reverberation down to -80 dB.
    int64_t getTailSamples() override;
    void OnResume() override;
    void OnRest() override;

    qvxcGenfilter<T, Q> m_echoFilter;   // in the echo loop
    qvxcDelayline<T, Q> m_echoLine[2];  // empty until prepared
    T m_echoState[2] = {T(0), T(0)};    // the echo's last filtered output x feedback
    T m_echoGain = T(0);
    T m_echoFeedback = T(0);

protected:
    void writeDefaults() override;

private:
    void lengthChanged(int32_t);
    void amountChanged(int32_t);
    void echoFeedbackChanged(int32_t);
    void echoAmountChanged(int32_t);
    void echoTimeChanged(int32_t);

    static float& echoFeedbackWord(fx_02Preset& s, int32_t) { return s.echoFeedback; }
    static float& echoAmountWord(fx_02Preset& s, int32_t) { return s.echoDb; }
    static float& echoTimeWord(fx_02Preset& s, int32_t) { return s.echoMs; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void fx_02_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_02<float, 0>;
extern template class fx_02<double, 1>;
