// The whole Jorx head as one rack module: the Jorx circuit itself, under the
// amplifier's own name and default cabinet.
#pragma once

#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "CorvaneTrion/params/ids/amp_tolvikJorxIds.h"

template <typename T, int Q>
class amp_tolvikJorx : public pre_tolvikJorx<T, Q> {
public:
    explicit amp_tolvikJorx(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_tolvikJorx"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { pre_tolvikJorx<T, Q>::OnRest(); }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::Jorx); }
    void OnPrepare() override;

protected:
    void writeDefaults() override;
};
