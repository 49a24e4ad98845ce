// The whole Hexan head as one rack module: the Hexan circuit with the
// presence and resonance network closing its feedback loop.
#pragma once

#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/feedbackPowerSection.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "dsp/circuit/qvxcPresence.h"

// The parameter ids amp_tolvikHexan answers; its panel and its tests name
// them from here. Presence and resonance are the amplifier's own, on the
// same record words and ids as the Hexan power section's; the others it
// hands to the Hexan preamp's setters unchanged, so their numbers are the
// preamp's. Tone and output level answer to two ids each: the stock row and
// the one the panel sends.
namespace amp_tolvikHexanIds {
inline constexpr int32_t kBass = pre_tolvikHexanIds::kBass;                    // 0..10
inline constexpr int32_t kMid = pre_tolvikHexanIds::kMid;
inline constexpr int32_t kTreble = pre_tolvikHexanIds::kTreble;
// bool; the panel's high input sends it inverted
inline constexpr int32_t kLowInput = pre_tolvikHexanIds::kLowInput;
inline constexpr int32_t kLeadPost = pre_tolvikHexanIds::kLeadPost;            // 0..10
inline constexpr int32_t kOutputLevel = pre_tolvikHexanIds::kOutputLevel;      // dB, the host's "Output level" row
inline constexpr int32_t kLeadGain = pre_tolvikHexanIds::kLeadGain;            // 0..10
inline constexpr int32_t kRhythmGain = pre_tolvikHexanIds::kRhythmGain;        // 0..10
// bool; the panel's lead channel sends it inverted
inline constexpr int32_t kRhythmChannel = pre_tolvikHexanIds::kRhythmChannel;
inline constexpr int32_t kBright = pre_tolvikHexanIds::kBright;                // bool, the rhythm channel's
inline constexpr int32_t kCrunch = pre_tolvikHexanIds::kCrunch;                // bool, the rhythm channel's
inline constexpr int32_t kAmpBass = pre_tolvikHexanIds::kAmpBass;              // the panel's tone knobs; the same words
inline constexpr int32_t kAmpMid = pre_tolvikHexanIds::kAmpMid;
inline constexpr int32_t kAmpTreble = pre_tolvikHexanIds::kAmpTreble;
inline constexpr int32_t kAmpPresence = feedbackPowerSectionIds::kAmpPresence;    // 0..10
// dB, the panel's knob; the same field
inline constexpr int32_t kOutputAdjust = pre_tolvikHexanIds::kPowerampOutputLevel;
inline constexpr int32_t kRhythmPost = pre_tolvikHexanIds::kRhythmPost;        // 0..10
inline constexpr int32_t kAmpResonance = feedbackPowerSectionIds::kAmpResonance;  // 0..10
}  // namespace amp_tolvikHexanIds

template <typename T, int Q>
class amp_tolvikHexan : public pre_tolvikHexan<T, Q> {
public:
    explicit amp_tolvikHexan(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_tolvikHexan"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        pre_tolvikHexan<T, Q>::OnRest();
        qvxRest(m_presence);
    }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::HexanA); }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

protected:
    void writeDefaults() override;

    qvxcPresence<T, Q> m_presence;
};
