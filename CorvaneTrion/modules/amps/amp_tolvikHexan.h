// The whole Hexan head as one rack module: the Hexan circuit with the
// presence and resonance network closing its feedback loop.
#pragma once

#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "dsp/circuit/qvxcPresence.h"

// The parameter ids amp_tolvikHexan answers; its panel and its tests name
// them from here. Presence and resonance are the amplifier's own; the others
// it hands to the Hexan preamp's setters unchanged. Tone and output level
// answer to two ids each: the stock row and the one the panel sends.
namespace amp_tolvikHexanIds {
inline constexpr int32_t kBass = 1;             // 0..10
inline constexpr int32_t kMid = 2;
inline constexpr int32_t kTreble = 3;
inline constexpr int32_t kLowInput = 4;         // bool; the panel's high input sends it inverted
inline constexpr int32_t kLeadPost = 23;        // 0..10
inline constexpr int32_t kOutputLevel = 28;     // dB, the host's "Output level" row
inline constexpr int32_t kLeadGain = 106;       // 0..10
inline constexpr int32_t kRhythmGain = 107;     // 0..10
inline constexpr int32_t kRhythmChannel = 180;  // bool; the panel's lead channel sends it inverted
inline constexpr int32_t kBright = 181;         // bool, the rhythm channel's
inline constexpr int32_t kCrunch = 182;         // bool, the rhythm channel's
inline constexpr int32_t kAmpBass = 244;        // the panel's tone knobs; the same words
inline constexpr int32_t kAmpMid = 245;
inline constexpr int32_t kAmpTreble = 246;
inline constexpr int32_t kAmpPresence = 247;    // 0..10
inline constexpr int32_t kOutputAdjust = 248;   // dB, the panel's knob; the same field
inline constexpr int32_t kRhythmPost = 250;     // 0..10
inline constexpr int32_t kAmpResonance = 261;   // 0..10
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
