// The standalone program's host interface: it has no host to tell about
// automation, so the engines' notices go nowhere.
#pragma once

#include "engine/wrapper/qvxFormatWrapper.h"

class qvxFormatWrapperLive : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return "Live Host"; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
};
