#include "gui/hooks/qvxGuiHooks.h"

#include "engine/core/qvxDisplayMetrics.h"
#include "gui/hooks/qvxGuiMessageBox.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>

namespace {

// The screen as last read on the GUI thread; other threads (an engine made on
// a host thread) get this, as GTK may only be asked on the GUI thread.
std::atomic<int32_t> g_screenHeight{0};        // 0: not read
std::atomic<int32_t> g_verticalScrollbar{0};

bool onGuiThread()
{
    return wxTheApp && wxIsMainThread();
}

bool shiftKeyHeld()
{
    return onGuiThread() && wxGetKeyState(WXK_SHIFT);
}

bool readDisplayMetrics(qvxDisplayMetrics* metrics)
{
    if (onGuiThread()) {
        const int height = wxGetDisplaySize().GetHeight();
        if (height > 0) {
            g_screenHeight = height;
            g_verticalScrollbar = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X), 0);   // -1: unknown
        }
    }
    const int32_t height = g_screenHeight;
    if (height <= 0)
        return false;
    metrics->screenHeight = height;
    metrics->verticalScrollbar = g_verticalScrollbar;
    return true;
}

}  // namespace

void qvxInstallGuiHooks()
{
    qvxDisplayMetrics metrics;
    readDisplayMetrics(&metrics);   // for threads that ask before the GUI thread does again
    qvxSetDisplayMetricsProbe(&readDisplayMetrics);
    qvxSetShiftKeyProbe(&shiftKeyHeld);
    qvxAllowMessageBoxes();
    qvxMessageSetPresenter(&qvxGuiMessageBox);
}

void qvxRemoveGuiHooks()
{
    qvxMessageSetPresenter(nullptr);
    qvxForgetWaitingBoxes();
    qvxSetShiftKeyProbe(nullptr);
    qvxSetDisplayMetricsProbe(nullptr);
    g_screenHeight = 0;
    g_verticalScrollbar = 0;
}
