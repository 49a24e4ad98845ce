/*
 * Dialog page that draws a module's level and phase response and saves its impulse response as a
 * WAV file. set() keeps the module, measures it and draws the curves. Saving goes from
 * OnSaveClick, which asks for a path, through saveImpulseResponse to renderImpulseResponse, which
 * runs the module afresh instead of using the plotted data. The saved response is scaled to a peak
 * of 1 and loses its quiet start and end.
 */
#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "storage/fileselector/qvxFileSelectorInterface.h"
#include "widgets/graph/qvxGraph.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "widgets/controls/qvxSlider.h"
#include "gui/tweak/qvxMeasureControls.h"
#include "gui/tweak/qvxMeasurePages.h"
#include "gui/tweak/qvxMeasureRun.h"
#include "gui/tweak/qvxTweakSupport.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleIR, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleIR, wxDialog)
    EVT_BUTTON(10004, TweakModuleIR::OnSaveClick)
    EVT_BUTTON(10001, TweakModuleIR::OnRefreshClick)
    EVT_COMMAND_SCROLL(10000, TweakModuleIR::OnSliderScroll)
wxEND_EVENT_TABLE()

namespace {

constexpr int32_t kMessageFlags = QVX_MSG_OK | QVX_MSG_ICON_INFORMATION;

// A rate as a whole number of samples per second; nonsense reads 0.
int32_t wholeRate(float rate)
{
    // Written as a negated test so that NaN also ends up as 0.
    if (!(rate > 0.0f))
        return 0;
    // The cap keeps the value within int32_t before the cast, which drops the fraction: 44100.7
    // becomes 44100.
    return int32_t(std::min(rate, 1e7f));
}

}  // namespace

bool TweakModuleIR::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    // Cleared first, because the callback given to qvxCreatePageDialog creates these controls and
    // stores them here.
    m_pAudioText = nullptr;
    m_pGraph = nullptr;
    m_pAlinearitySlider = nullptr;
    return qvxCreatePageDialog(this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void TweakModuleIR::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_RIGHT, 5);
    m_pAudioText = new wxStaticText(this, wxID_STATIC, wxGetTranslation("Audio properties"));
    row->Add(m_pAudioText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* save = new wxButton(this, 10004, wxGetTranslation("Save!"));
    save->SetDefault();
    row->Add(save, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_pGraph = qvxMeasureGraph(this, top, wxSize(400, 300), 5.0f);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    top->Add(bottom, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    bottom->Add(new wxButton(this, 10001, wxGetTranslation("Refresh")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pAlinearitySlider = qvxMeasureAlinearitySlider(this, 10000);
    bottom->Add(m_pAlinearitySlider, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    Layout();
}

// A null module is remembered too; saving then does nothing, and the graph stays as it was.
void TweakModuleIR::set(Xi_miscCoreAccess* module)
{
    QVX_SCOPE("TweakModuleIR::set");
    m_pModule = module;
    if (!module)
        return;
    qvxModuleSkip skip(module);
    qvxMeasureResponseAxes(m_pGraph, m_pAlinearitySlider, module->getSampleRate());
    // The level range can stay fixed because the curve is shifted below until its peak is at 0 dB.
    // The phase range is only a start and is replaced once the curve has been measured.
    m_pGraph->setYRange(0, -64.0f, 6.0f);
    m_pGraph->setYRange(1, -10.0f, 10.0f);

    std::vector<float> level(QVX_MEASURE_FRAMES / 2), phase(QVX_MEASURE_FRAMES / 2);
    qvxMeasureCurves curves;
    {
        QVX_SCOPE("TweakModuleIR::set");
        curves = qvxMeasureImpulse(module, level.data(), phase.data());
    }
    // A response above 0 dB is drawn with its peak at 0 dB.
    for (float& l : level)
        l -= curves.levelMax;
    m_pGraph->setYRange(1, curves.phaseMin - 1.0f, curves.phaseMax + 1.0f);
    qvxMeasureResponseCurves(m_pGraph, level, phase);
    skip.finish();

    m_pAudioText->SetLabel(wxString::Format("%d Hz, Stereo, 32 bit float.", int(wholeRate(module->getSampleRate()))));
    // The new text may be wider than the old, so the row is arranged again and the dialog resized
    // to suit.
    Layout();
    Fit();
}

void TweakModuleIR::OnSliderScroll(wxScrollEvent&)
{
    qvxMeasureAlinearityScrolled(m_pGraph, m_pAlinearitySlider);
}

// Returns interleaved stereo samples. The vector keeps its untrimmed length, so only the first 2 *
// *frames values belong to the response. *frames is 0 when there is no module, the rate is
// unusable or the output is silent.
std::vector<float> TweakModuleIR::renderImpulseResponse(int32_t* frames, int32_t* channels)
{
    QVX_SCOPE("TweakModuleIR::renderImpulseResponse");
    *channels = 2;
    *frames = 0;
    if (!m_pModule)
        return {};
    const int32_t r = wholeRate(m_pModule->getSampleRate());
    // Rounds up to whole blocks covering at least one second. With a block of 1000 samples, a rate
    // of 44100 would give 45 blocks and 45000 samples; a rate of 0 gives no blocks, and the loops
    // below do nothing.
    const int32_t blocks = (r + QVX_MEASURE_SILENCE - 1) / QVX_MEASURE_SILENCE;
    const int32_t n = blocks * QVX_MEASURE_SILENCE;
    std::vector<float> out(size_t(2) * size_t(n));
    std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    {
        // The lock is left before the skip: a block that starts in between
        // sees the skip and stays silent instead of waiting.
        qvxModuleLock lock(m_pModule, qvxModuleLock::skipFirst);
        // At least a second of silence at the processing rate, then the impulse.
        for (int pass = 0; pass < 2; ++pass) {
            // The module works in place, so after the first pass these buffers hold its output and
            // must be emptied before the impulse goes in.
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            // The test on n keeps index 100 inside the buffers.
            if (pass == 1 && n > 100)
                left[100] = right[100] = 1.0f;
            for (int32_t k = 0; k < blocks; ++k) {
                float* io[2] = {left.data() + k * QVX_MEASURE_SILENCE, right.data() + k * QVX_MEASURE_SILENCE};
                m_pModule->processFloatBuffers(io, QVX_MEASURE_SILENCE, 2);
            }
        }
    }
    float peak = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        out[size_t(2 * i)] = left[size_t(i)];
        out[size_t(2 * i + 1)] = right[size_t(i)];
        peak = std::max({peak, std::fabs(left[size_t(i)]), std::fabs(right[size_t(i)])});
    }
    // Silent output is left at zero, which avoids dividing by zero; no frame then passes the
    // threshold and the count ends at 0.
    if (peak != 0.0f) {
        const float g = 1.0f / peak;
        for (float& v : out)
            v *= g;
    }
    // About 0.0039, measured against a peak that is now 1.
    const float t = float(std::exp(-48.0 / 8.656));
    // Compares the size of the two channels' mean: 0.006 on the left and 0.002 on the right
    // average 0.004, which is just loud enough.
    auto loud = [&](int32_t i) { return std::fabs(out[size_t(2 * i)] + out[size_t(2 * i + 1)]) * 0.5f >= t; };
    int32_t s = 0;
    while (s < n && !loud(s))
        ++s;
    // Moves the kept frames to the front, so from here on loud() counts from the new start. Of
    // 45000 frames with 100 quiet ones in front, 44900 remain for the trim at the end. If none is
    // loud, s reaches n and the count is 0.
    std::copy(out.begin() + 2 * ptrdiff_t(s), out.end(), out.begin());
    int32_t count = n - s;
    while (count > 0 && !loud(count - 1))
        --count;
    *frames = count;
    return out;
}

// Returns true only once the finished file bears its final name. The extension is forced, so both
// "take" and "take.flac" are saved as "take.wav".
bool TweakModuleIR::saveImpulseResponse(const wxString& chosen)
{
    wxFileName name(chosen);
    name.SetExt("wav");
    const wxString path = name.GetFullPath();
    int32_t frames = 0, channels = 2;
    const std::vector<float> samples = renderImpulseResponse(&frames, &channels);
    // Also catches a missing module, for which the render reports 0 frames, so m_pModule can be
    // used further down.
    if (frames <= 0) {
        qvxMessage(kMessageFlags, "Nothing to save: the impulse response is silent.");
        return false;
    }
    // Written beside the target and renamed over it once complete, so a
    // failed save leaves no partial file and keeps the one it replaces.
    const wxString temporary = path + wxString::Format(".%lu.tmp", (unsigned long)wxGetProcessId());
    bool written = false;
    {
        // The inner block destroys the file object before the rename or removal below touches the
        // file.
        qvxmmFileHandling file(temporary, qvxmmFileHandling::MODE_RIFF, true);
        if (!file.isOpen()) {
            qvxMessage(kMessageFlags, "Could not create %s", static_cast<const char*>(path.utf8_str()));
            if (wxFileExists(temporary))
                wxRemoveFile(temporary);
            return false;
        }
        written = file.writeWave(samples.data(), frames, channels, wholeRate(m_pModule->getSampleRate()));
    }
    if (written && wxRenameFile(temporary, path, true))
        return true;
    wxRemoveFile(temporary);
    qvxMessage(kMessageFlags, "Could not save file.");
    return false;
}

// The dialog closes only after a successful save; a cancelled choice or a failed save leaves it
// open for another try.
void TweakModuleIR::OnSaveClick(wxCommandEvent&)
{
    if (!m_pModule)
        return;
    std::string chosen;
    {
        // The block destroys the selector before saving begins and may show messages of its own.
        std::unique_ptr<qvxFileSelectorInterface> selector =
            qvxMakeFileSelector(nullptr, std::string(wxGetTranslation("File Selector").utf8_str()));
        selector->showSave("/", std::string(wxGetHomeDir().utf8_str()), {"wav"}, "Save Impulse Response");
        selector->ShowModal();
        chosen = selector->getPath();
    }
    if (chosen.empty())
        return;
    if (saveImpulseResponse(wxString::FromUTF8(chosen))) {
        // EndModal() is valid only for a dialog shown modally; otherwise only the return code is
        // set.
        if (IsModal())
            EndModal(1);
        else
            SetReturnCode(1);
    }
}
