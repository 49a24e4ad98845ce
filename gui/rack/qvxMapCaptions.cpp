/*
 * Resolves parameter captions through one replaceable function pointer that all callers share.
 */
#include "gui/rack/qvxMapCaptions.h"

namespace {

qvxCaptionFinder g_finder = nullptr;

}  // namespace

void qvxSetCaptionFinder(qvxCaptionFinder finder)
{
    g_finder = finder;
}

wxString qvxParameterCaption(const std::string& kind, int32_t parameter, const wxString& stockName)
{
    // Without a finder the caption stays empty, so the next line falls back to stockName.
    const wxString caption = g_finder ? g_finder(kind, parameter) : wxString();
    return caption.empty() ? stockName : caption;
}
