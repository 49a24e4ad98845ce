// The host a bench's engine reports to: nobody listens to its automation,
// and it names itself as the bench asks.
#pragma once

#include "engine/wrapper/qvxFormatWrapper.h"

#include <string>
#include <utility>

class qvxSilentHost : public qvxFormatWrapper {
public:
    explicit qvxSilentHost(std::string name = "Bench") : m_name(std::move(name)) {}
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return m_name; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}

private:
    std::string m_name;   // the host format name the engine is told
};
