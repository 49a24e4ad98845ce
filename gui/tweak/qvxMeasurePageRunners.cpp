// The tweak dialog's runners of the measurement kinds: each page is built
// over the board, measures its module before it shows, runs modally and is
// destroyed when its loop ends.
#include "base/message/qvxLog.h"
#include "gui/tweak/qvxMeasurePages.h"
#include "gui/tweak/qvxTweakSupport.h"

namespace {

template <typename Page>
void runPage(wxWindow* parent, Xi_miscCoreAccess* module, const qvxTweakEntry&, const wxString& caption,
             wxWindowID id)
{
    if (!module) {
        QVX_LOG(QVX_LOG_STATUS, "A measurement page needs a module");
        return;
    }
    Page page(parent, id, caption, wxDefaultPosition, wxSize(400, 300), QVX_MEASURE_PAGE_STYLE);
    page.set(module);
    page.ShowModal();
}

}  // namespace

void qvxInstallMeasurePages()
{
    qvxSetTweakPageRunner(QVX_TWEAK_FREQUENCY_RESPONSE, &runPage<TweakModuleFrequencyResponse>);
    qvxSetTweakPageRunner(QVX_TWEAK_THD_ANALYSIS, &runPage<TweakModuleThdAnalysis>);
    qvxSetTweakPageRunner(QVX_TWEAK_OSCILLOSCOPE, &runPage<TweakModuleOscilloscope>);
    qvxSetTweakPageRunner(QVX_TWEAK_IMPULSE_RESPONSE, &runPage<TweakModuleIR>);
    qvxSetTweakPageRunner(QVX_TWEAK_TRANSIENT, &runPage<TweakModuleTransient>);
}
