// wah: one resonant section (low, band or high pass) swept between two corner
// frequencies and qualities, the position coming from a triangle oscillator
// (BPM), a set position (MIDI), an oscillator the playing level drives
// (SMART) or an envelope follower (AUTO). A band pass an octave above,
// saturated by an arc tangent, adds the overtones. The sweep reads two
// 1000-step coefficient tables built outside the audio path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/wahIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct wahPreset {
    float lowerFrequency;  // Hz at position 0
    float lowerQuality;    // 0..10
    float upperFrequency;  // Hz at position 1
    float upperQuality;    // 0..10
    int32_t mode;          // 0 BPM, 1 MIDI, 2 SMART, 3 AUTO
    int32_t shape;         // 0 low pass, 1 band pass, 2 high pass
    float amount[4];       // each mode's Amount
    float overtones;       // 0..10
    float mix;             // percent wet
    uint8_t reserved48[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(wahPreset, 112);

template <typename T, int Q>
class wah : public qvxcModuleFrame<T, Q, wahPreset> {
public:
    static constexpr int32_t kSteps = 1000;  // table entries over the sweep
    using Coefficients = std::array<T, 5>;   // b0, b1, b2, a1, a2, normalised

    explicit wah(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "wah"; }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    void OnPrepare() override;
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // The sweep tables for a new corner, quality or shape, off the lock.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;

    // Engine lock held: the sweep tables for the state, designed in place,
    // or the ones a setter derived for it taken over.
    void updateSweepTables();

    T m_overtoneLevel = T(0);            // overtones x 0.1
    qvxcGenfilter<T, Q> m_main;          // designs table A; its history runs the sweep
    qvxcGenfilter<T, Q> m_overtone;      // designs table B, an octave up
    std::vector<Coefficients> m_tableA;  // kSteps entries, sized at construction
    std::vector<Coefficients> m_tableB;
    T m_position[2] = {};             // sweep position per channel, 0..1
    T m_step = T(0);                  // BPM position change per sample
    T m_direction[2] = {T(1), T(1)};  // +1 up, -1 down
    T m_smartSensitivity = T(0);
    T m_autoSensitivity = T(0);
    qvxcGenfilter<T, Q> m_envelope;  // 10 Hz low pass: one-pole for SMART, biquad for AUTO
    T m_target = T(0);               // MIDI position
    T m_dry = T(0);
    T m_wet = T(1);
    // The amount's settings and the mix as the blocks move them: each moves
    // per sample through the block after a setter's change.
    qvxcFollowed<T, qvxRampShape::line> m_stepFollow{m_step};
    qvxcFollowed<T, qvxRampShape::line> m_targetFollow{m_target};
    qvxcFollowed<T, qvxRampShape::line> m_smartFollow{m_smartSensitivity};
    qvxcFollowed<T, qvxRampShape::line> m_autoFollow{m_autoSensitivity};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dry};
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wet};
    T m_sampleRate = T(44100);            // of the last prepare; the setters' before it
    std::vector<Coefficients> m_stagedA;  // kSteps entries derived off the lock, for m_stagedFor
    std::vector<Coefficients> m_stagedB;
    qvxcGenfilter<T, Q> m_stageMain;  // design the staged tables
    qvxcGenfilter<T, Q> m_stageOvertone;
    wahPreset m_stagedFor{};  // the state the staged tables are for
    T m_stagedRate = T(0);    // and its rate
    bool m_bStaged = false;   // staged tables wait to be taken over

protected:
    void writeDefaults() override;

private:
    // The stored mode's amount: the mode's speed, position or sensitivity.
    void setAmount(float f);

    // Derive steps. A new mode starts its sweep and takes its own amount.
    void sweepChanged(int32_t) { updateSweepTables(); }
    void mixChanged(int32_t);
    void overtonesChanged(int32_t);
    void modeChanged(int32_t);

    static float& lowerFrequencyWord(wahPreset& s, int32_t) { return s.lowerFrequency; }
    static float& lowerQualityWord(wahPreset& s, int32_t) { return s.lowerQuality; }
    static int32_t& shapeWord(wahPreset& s, int32_t) { return s.shape; }
    static float& upperFrequencyWord(wahPreset& s, int32_t) { return s.upperFrequency; }
    static float& upperQualityWord(wahPreset& s, int32_t) { return s.upperQuality; }
    static float& mixWord(wahPreset& s, int32_t) { return s.mix; }
    static float& overtonesWord(wahPreset& s, int32_t) { return s.overtones; }
    static int32_t& modeWord(wahPreset& s, int32_t) { return s.mode; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    // Both tables for a state and rate, designed by the two sections given.
    static void designSweepTables(const wahPreset& s, T rate, qvxcGenfilter<T, Q>& mainSection,
                                  qvxcGenfilter<T, Q>& overtoneSection, std::vector<Coefficients>& tableA,
                                  std::vector<Coefficients>& tableB);
};

void wah_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class wah<float, 0>;
extern template class wah<double, 1>;
