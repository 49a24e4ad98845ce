// reverb_3: the rack's convolution reverb. An impulse file from the data
// folder's reverbs/ (or any path the user loads) is convolved with the signal
// in blocks of 512 samples and mixed with the dry signal linearly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/convolver/Xi_fftconv.h"
#include "dsp/convolver/qvxFFTConvolverPlans.h"
#include "dsp/convolver/qvxcFFTConvolverParams.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/reverb_3Ids.h"

#pragma pack(push, 1)
struct reverb_3Preset {
    qvxcFFTConvolverParams impulse;  // name, relative switch, half rate, wet amount (the reverb amount / 10)
    uint8_t reserved[64];            // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(reverb_3Preset, 400);

template <typename T, int Q>
class reverb_3 : public qvxcModuleCore<T, Q> {
public:
    static constexpr int32_t kOrder = 9;  // 512-sample blocks whatever the impulse

    explicit reverb_3(qvxcGenericNative<T, Q>* engine);
    ~reverb_3() override;

    const char* getModuleName() override { return "reverb_3"; }
    // The registry lists it with the effects (1); the module itself has
    // always answered 3, and callers may rely on that.
    int32_t getCategory() override { return QVX_CATEGORY_SPEAKERS; }
    int32_t getStateSize() override { return int32_t(sizeof(reverb_3Preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    // Fails (std::bad_alloc) when the convolver or its impulse cannot get
    // its memory, holding nothing then.
    void OnPrepare() override;
    // Lets go of the convolver; the next prepare makes it again.
    void OnUnprepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    bool setParameterText(int32_t id, const std::string& text) override;
    bool getParameterText(int32_t id, std::string* text) override;
    // A convolver made afresh: its history, the blocks in flight and the
    // half-rate stage hold the sound before.
    void OnResume() override;
    void OnRest() override;
    // The convolver does not tell its impulse's length: a bound of 10 s,
    // as long as any impulse we ship and longer, and its block's delay.
    int64_t getTailSamples() override
    {
        return m_pConvolver ? int64_t(10.0 * double(this->getSampleRate())) + (int64_t(1) << kOrder) : 0;
    }

    const reverb_3Preset& state() const { return m_state; }

    reverb_3Preset m_state{};
    // Owned; from a prepare (or a resume) to the next unprepare. Its plan for blocks
    // shorter than the load expected plays while they come.
    qvxFFTConvolverPlans<T, Q>* m_pConvolver = nullptr;
    int32_t m_convolverOrder = 0;
    // The amount (0 .. 10) the convolver last mixed by, and as the blocks
    // move it. While it moves the convolver gives its wet signal alone and
    // the block mixes, from the dry copy, a chunk at a time.
    static constexpr int32_t kMixChunk = 256;
    float m_mix = 1.0f;
    qvxcFollowed<float, qvxRampShape::line> m_mixFollow{m_mix};
    T m_dryCopy[2][kMixChunk] = {};

private:
    bool ensureConvolver();
    void loadImpulse();
    void mixWhileMoving(Xi_fftconv<T, Q>& playing, T** pointers, int32_t count, int32_t channels);
    // The amount's step: the convolver mixes by the stored amount.
    void amountChanged(int32_t);

    // The switch takes effect at the next load, so its row derives nothing.
    static int32_t& relativeWord(reverb_3Preset& s, int32_t) { return s.impulse.relativePath; }
    static float& amountWord(reverb_3Preset& s, int32_t) { return s.impulse.mix; }
    // The amount in percent is stored as the convolver's tenth.
    static float tenth(float percent) { return 0.1f * percent; }
    static float tenfold(float stored) { return stored * 10.0f; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void reverb_3_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class reverb_3<float, 0>;
extern template class reverb_3<double, 1>;
