// The shell's group: companion paths, log and settings, CorvaneVst loaded
// from the ".bin" beside the module, the identity from the ".bax", and the
// two effect types (mono 'tkRT', stereo 'tkRU', plus the offset).
#pragma once

#include "platform/rtas/qvxRtasGroup.h"

class CCorvaneRtasGroup : public CEffectGroup {
public:
    static constexpr OSType MONO_TYPE = qvxRtasFourCC("tkRT");
    static constexpr OSType STEREO_TYPE = qvxRtasFourCC("tkRU");

    // A new group, or null when its construction throws.
    static CCorvaneRtasGroup* create();

    CCorvaneRtasGroup();
    ~CCorvaneRtasGroup() override;

    void initialize() override;
    void createEffectTypes() override;

private:
    void* m_pBuddy = nullptr;   // the loaded CorvaneVst library; null when loading failed
};
