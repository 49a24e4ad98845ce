// The tube-stage page's analyses. Each builds a private stage from the
// page's record and never touches the module's stage, the engine's lock or
// its skip counter, so the module plays on while a window is open. The
// private stage is prepared from a copy of the record: preparing repairs
// some fields in place, and an analysis leaves the record as it found it.
#include "gui/tweak/TweakModuleTubeV2.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "widgets/graph/qvxAutoGraph.h"
#include "widgets/graph/qvxGraph.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/measure/qvxBodeFlogger.h"
#include "gui/tweak/qvxBodePresenting.h"
#include "gui/tweak/qvxMeasurePages.h"
#include "gui/tweak/qvxShowBode.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The rate the tube stage is swept at, whatever the engine runs at: the
// recorded responses are streams at this rate.
constexpr float kSweepRate = 44100.0f;

qvxBodePresenterMaker g_bodePresenterMaker = nullptr;

float rate(Xi_miscCoreAccess* module)
{
    return module ? module->getSampleRate() : 44100.0f;
}

// The toolkit's key state, or the one a test gives the graph windows.
bool keyHeld(int key)
{
    return qvxAutoGraph::s_keyHeld ? qvxAutoGraph::s_keyHeld(key) : wxGetKeyState(static_cast<wxKeyCode>(key));
}

// The circuit simulator's exports the developer picks; none when the choice is cancelled.
std::vector<std::string> chooseProbeFiles(wxWindow* parent)
{
    wxFileDialog dialog(parent, wxGetTranslation("Probe files to compare with"), wxEmptyString, wxEmptyString,
                        "Circuit simulator exports (*.txt)|*.txt;*.TXT|All files|*",
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    std::vector<std::string> files;
    if (dialog.ShowModal() != wxID_OK)
        return files;
    wxArrayString paths;
    dialog.GetPaths(paths);
    for (const wxString& path : paths)
        files.push_back(path.utf8_string());
    return files;
}

// What the comparison dialog calls a recorded response.
std::string programCurveLabel(const qvxBodeCurve& curve)
{
    if (curve.id == -1)
        return "Reference";
    std::string label = wxString::Format("Probe at line: %d", int(curve.id)).utf8_string();
    if (!curve.label.empty() && curve.label != label)
        label += " (" + curve.label + ")";
    return label;
}

// Every recorded response and every probe file of the list in the developers'
// comparison dialog, run modally. False when the dialog could not be made.
bool presentBode(const qvxBodeFlogger<double, 1>& flogger, wxWindow* parent)
{
    qvxBodePresenting* presenter = g_bodePresenterMaker ? g_bodePresenterMaker(parent) : nullptr;
    if (!presenter)
        return false;
    for (const auto& curve : flogger.m_curves)
        presenter->addProgramCurve(curve->lastSweep.data, curve->lastSweep.count, kSweepRate,
                                   programCurveLabel(*curve), "Hz", kSweepRate / 2.0f);
    for (const std::string& path : flogger.m_probeFiles)
        presenter->loadProbeFile(path);
    presenter->runModal();
    return true;
}

}  // namespace

void qvxSetBodePresenterMaker(qvxBodePresenterMaker maker)
{
    g_bodePresenterMaker = maker;
}

qvxBodePresenterMaker qvxGetBodePresenterMaker()
{
    return g_bodePresenterMaker;
}

void qvxSweepTubeStage(const qvxcTubeParams& record, qvxBodeFlogger<double, 1>& flogger)
{
    qvxcTube3<double, 1> stage;
    qvxcTubeParams copy = record;
    stage.prepare(kSweepRate, &copy);
    const bool plateFollower = stage.m_params.configuration == 0;
    // A plate follower is measured with its whole grid chain, the top cut
    // included; Shift measures the chain the modules run, without it.
    const bool withTopCut = !keyHeld(WXK_SHIFT);
    // Sixteen sweeps of 8192 + 32768 samples: fifteen settle the level, the last is measured.
    const int32_t samples = 20 * flogger.m_points;
    for (int32_t i = 0; i < samples; ++i) {
        double x = 0.0;
        flogger.probe(&x, true, -1, "Frequency and phase response");
        if (!plateFollower) {
            x = stage.processPushPull(x, -x, 1.0, 0);
        } else if (withTopCut) {
            // the sweep's first samples are tiny: no denormal enters the filters
            if (std::fabs(x) < 0x1p-1021)
                x = 0.0;
            x = stage.processSampleFiltered(x, 1.0, 0);
        } else {
            x = stage.processSample(x, 1.0, 0);
        }
        flogger.probe(&x, true, 959, "Probe at line: 959");
    }
}

void TweakModuleTubeV2::OnBodeClick(wxCommandEvent&)
{
    QVX_SCOPE("TweakModuleTubeV2::OnBodeClick");
    storeCharacter();
    if (!m_pParams)
        return;
    // Ctrl: the curves go to the developers' comparison dialog, beside the
    // circuit simulator's exports of the same stage, where the program has it.
    const bool compare = g_bodePresenterMaker && keyHeld(WXK_CONTROL);
    qvxBodeFlogger<double, 1> flogger;
    if (compare)
        flogger.m_probeFiles = chooseProbeFiles(this);
    {
        wxBusyCursor busy;
        qvxSweepTubeStage(*m_pParams, flogger);
    }
    if (!compare || !presentBode(flogger, this))
        qvxShowBode(flogger, this, wxGetTranslation("Bode (frequency response)"));
}

void TweakModuleTubeV2::OnTransferClick(wxCommandEvent&)
{
    QVX_SCOPE("TweakModuleTubeV2::OnTransferClick");
    storeCharacter();
    if (!m_pParams)
        return;
    qvxcTube3<float, 0> stage;
    qvxcTubeParams record = *m_pParams;
    stage.prepare(rate(m_pModule), &record);

    qvxAutoGraph window(this, wxID_ANY, wxGetTranslation("Tube transfer function"), wxDefaultPosition,
                        wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    const float biasPoint = qvxTweakChecked(stage.m_params.biasAdjust) + stage.m_idleGrid;
    const float atBias = stage.m_table.lookup(biasPoint, 0);
    const float idle = stage.m_idleCurrent;
    const float* row = stage.m_table.tables[0];
    const auto [lowest, highest] = std::minmax_element(row, row + qvxcTube3<float, 0>::tableSize);
    const float minimum = *lowest, maximum = *highest;
    const float margin = 0.1f * (maximum - minimum);

    qvxGraph& g = *window.m_pGraph;
    const bool logging = wxLog::IsEnabled();
    g.setXTitle("V", 0);
    g.setYTitle(qvxcTube3<float, 0>::isTriode(stage.m_params.tubeType) ? "V (rel)" : logging ? "A" : " ", 0);
    g.setXRange(0, stage.m_table.low, stage.m_table.high);
    g.setYRange(0, minimum - margin, maximum + margin);
    g.setXLinearity(0, -1.0f);

    const wxString biasLine = wxString::Format("Bias: %.2f Volt, Idle current: %.3f mA", double(biasPoint),
                                               double(idle * 1000.0f));
    const float mu = qvxTweakChecked(m_pParams->mu);
    if (m_pParams->configuration == 0) {
        const float gain = stage.m_maxGain;
        const float gainDb = gain > 0.0f ? std::log(gain) * 4.328f * 2.0f : -3.4028235e38f;
        const float supply = qvxTweakChecked(m_pParams->supplyVolt);
        const float plateLoad = qvxTweakChecked(m_pParams->plateLoad);
        const float plateVolt = supply - plateLoad * 1000.0f * idle;
        window.addLabel(biasPoint, atBias, biasLine, false, 0);
        window.addLabel(0, 0, wxString::Format("Voltage gain: %.2f (%.2f dB)", double(gain), double(gainDb)), false,
                        -1);
        window.addLabel(0, 0, wxString::Format("Tube has MU: %.2f", double(mu)), false, -1);
        window.addLabel(0, 0,
                        wxString::Format("VPP: %.2f Volt, Plate voltage: %.2f Volt", double(supply),
                                         double(plateVolt)),
                        false, -1);
    } else {
        if (logging)
            window.addLabel(biasPoint, atBias, biasLine, false, 0);
        window.addLabel(0, 0, wxString::Format("Tube has MU: %.2f", double(mu)), false, -1);
    }
    g.setCurveFloat(row, qvxcTube3<float, 0>::tableSize, 2, 0, wxColour(0, 0, 0), 0);
    window.ShowModal();
}

void TweakModuleTubeV2::OnSineClick(wxCommandEvent&)
{
    // The characteristic last stored is measured, not the one the list may show.
    if (!m_pParams)
        return;
    qvxcTube3<float, 0> stage;
    qvxcTubeParams record = *m_pParams;
    stage.prepare(rate(m_pModule), &record);
    qvxRunStageOscilloscope(this, m_pModule, &stage);
}

void TweakModuleTubeV2::OnTransientClick(wxCommandEvent&)
{
    if (!m_pParams)
        return;
    qvxcTube3<float, 0> stage;
    qvxcTubeParams record = *m_pParams;
    stage.prepare(rate(m_pModule), &record);
    qvxRunStageTransient(this, m_pModule, &stage);
}
