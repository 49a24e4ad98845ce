// The entry alone in its file: a driver that links this library for its
// classes never pulls it in (it needs the plug-in's group factory).
#include "platform/rtas/qvxRtasGroup.h"

extern "C" CEffectGroup* NewPlugIn(const qvxRtasHostHooks* host)
{
    qvxRtasSetHostHooks(host);
    CEffectGroup* group = nullptr;
    try {
        group = qvxRtasCreateGroup();
        if (!group)
            return nullptr;
        group->initialize();
        group->createEffectTypes();
    } catch (...) {
        delete group;
        return nullptr;
    }
    return group;
}
