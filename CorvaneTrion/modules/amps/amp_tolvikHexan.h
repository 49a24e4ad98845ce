// The whole Hexan head as one rack module: the Hexan circuit with the
// presence and resonance network closing its feedback loop.
#pragma once

#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/feedbackPowerSection.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "dsp/circuit/qvxcPresence.h"
#include "CorvaneTrion/params/ids/amp_tolvikHexanIds.h"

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

    // Derive steps of the table's rows.
    void presenceChanged(int32_t);
    void resonanceChanged(int32_t);

    static float& presenceWord(tolvikHexanPreset& s, int32_t) { return s.presence; }
    static float& resonanceWord(tolvikHexanPreset& s, int32_t) { return s.resonance; }

    // The amplifier's own knobs; the preamp's setters answer the rest.
    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    qvxcPresence<T, Q> m_presence;
};
