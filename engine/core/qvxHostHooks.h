// What an engine tells its host: automated parameter changes, edit gestures,
// the name of the host's plug-in format, its latency and that a program or
// bank load changed everything at once. The host side's wrapper
// implements it (qvxFormatWrapper), so the engine never depends on the
// layer that holds it.
#pragma once

#include <cstdint>
#include <string>

class qvxHostHooks {
public:
    virtual ~qvxHostHooks() = default;

    // The host is told a parameter changed (automatable index, value in
    // parameter units and the parameter's bounds).
    virtual void setParameterAutomatedBool(int32_t index, bool value) = 0;
    virtual void setParameterAutomatedInt(int32_t index, int32_t value, int32_t minimum, int32_t maximum) = 0;
    virtual void setParameterAutomatedFloat(int32_t index, float value, float minimum, float maximum) = 0;
    // "VST", "Live Host" ...; a name beginning with "AU" marks an AU host.
    virtual std::string getHostFormatName() = 0;
    // A user gesture on the parameter begins or ends.
    virtual void beginEdit(int32_t index) = 0;
    virtual void endEdit(int32_t index) = 0;
    // Off the audio thread, after an edit: the engine now delays its sound
    // by this many samples at the host's rate. Hosts that compensate
    // latency take it; the others ignore it.
    virtual void reportLatency(int32_t) {}
    // Off the audio thread, after a program or a bank was loaded: every
    // parameter and program name may have changed at once, which no
    // automated change tells. Hosts that show them read them again.
    virtual void parametersChangedAsAWhole() {}
};
