// The whole Jorx head as one rack module: the Jorx circuit itself, under the
// amplifier's own name and default cabinet.
#pragma once

#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"

// The parameter ids amp_tolvikJorx answers, all through the Jorx preamp's
// setters unchanged; its panel and its tests name them from here. Tone and
// output level answer to two ids each: the stock row and the one the panel
// sends. The three channels are radio bools, each chosen by switching it on.
namespace amp_tolvikJorxIds {
inline constexpr int32_t kBass = 1;            // 0..10
inline constexpr int32_t kMid = 2;
inline constexpr int32_t kTreble = 3;
inline constexpr int32_t kMaster = 23;         // "Power amp drive", 0..10
inline constexpr int32_t kOutputLevel = 28;    // dB, the host's "Output level" row
inline constexpr int32_t kFirstGain = 106;     // 0..10
inline constexpr int32_t kSecondGain = 107;    // 0..10, not on the clean channel
inline constexpr int32_t kUltra = 180;         // bool, "Type A"
inline constexpr int32_t kCrunch = 181;        // bool, "Type B"
inline constexpr int32_t kClean = 182;         // bool, "Type C"
inline constexpr int32_t kFat = 183;           // bool
inline constexpr int32_t kNoiseGate = 205;
inline constexpr int32_t kAmpBass = 244;       // the panel's tone knobs; the same words
inline constexpr int32_t kAmpMid = 245;
inline constexpr int32_t kAmpTreble = 246;
inline constexpr int32_t kAmpPresence = 247;   // 0..10
inline constexpr int32_t kOutputAdjust = 248;  // dB, the panel's knob; the same field
inline constexpr int32_t kAmpResonance = 261;  // 0..10
}  // namespace amp_tolvikJorxIds

template <typename T, int Q>
class amp_tolvikJorx : public pre_tolvikJorx<T, Q> {
public:
    explicit amp_tolvikJorx(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_tolvikJorx"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        pre_tolvikJorx<T, Q>::OnRest();
    }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::Jorx); }
    void OnPrepare() override;

protected:
    void writeDefaults() override;
};
