/*
 * Replaces wxWidgets' process-wide assert handler with one that writes a line and returns, so
 * execution continues after the failed check.
 */
#include "gui/hooks/qvxAssertLogging.h"

#include "base/message/qvxLog.h"

#include <wx/debug.h>
#include <wx/string.h>

#include <cstdio>

namespace {

void logFailedCheck(const wxString& file, int line, const wxString& function, const wxString& condition,
                    const wxString& message)
{
    // Named locals keep the UTF-8 buffers alive for both printf-style calls below.
    const std::string where = file.utf8_string(), in = function.utf8_string();
    const std::string what = condition.utf8_string(), why = message.utf8_string();
    QVX_LOG(QVX_LOG_ERROR, "wxWidgets check failed: %s (%s) in %s at %s:%d", what.c_str(), why.c_str(), in.c_str(),
            where.c_str(), line);
    std::fprintf(stderr, "wxWidgets check failed: %s (%s) in %s at %s:%d\n", what.c_str(), why.c_str(), in.c_str(),
                 where.c_str(), line);
}

}  // namespace

void qvxInstallAssertLogging()
{
    // The previous handler, which this call returns, is not kept, so nothing here can restore it.
    wxSetAssertHandler(&logFailedCheck);
}
