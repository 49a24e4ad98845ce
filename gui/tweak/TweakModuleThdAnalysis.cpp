/*
 * Measures harmonic distortion: it sends a sine through an audio module and graphs the harmonics
 * found in the output. The three lists set frequency, level and number of harmonics, kept in
 * static members. Their handlers just store a value, which the next call of set uses. That call
 * generates the sine, runs the module, analyses the left channel, then labels the harmonics and
 * draws the curve. The controls must exist before it gets a module, as it draws into the graph.
 */
#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxcSampleBuffer.h"
#include "widgets/graph/qvxGraph.h"
#include "base/message/qvxLog.h"
#include "gui/tweak/qvxMeasureControls.h"
#include "gui/tweak/qvxMeasurePages.h"
#include "gui/tweak/qvxMeasureRun.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleThdAnalysis, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleThdAnalysis, wxDialog)
    EVT_CHOICE(10035, TweakModuleThdAnalysis::OnFrequencySelected)
    EVT_CHOICE(10036, TweakModuleThdAnalysis::OnLevelSelected)
    EVT_CHOICE(10038, TweakModuleThdAnalysis::OnHarmonicsSelected)
    EVT_BUTTON(10033, TweakModuleThdAnalysis::OnRefreshClick)
wxEND_EVENT_TABLE()

float TweakModuleThdAnalysis::s_frequency = 150.0f;
// Static like the frequency, so the choices outlast a dialog and are shared by all its instances.
// The starting values 150 Hz, 0 dB and 6 harmonics each appear in their list.
float TweakModuleThdAnalysis::s_levelDb = 0.0f;
int32_t TweakModuleThdAnalysis::s_harmonicCount = 6;

namespace {

// The list items' values ride along as client data.
void fill(wxChoice* choice, std::initializer_list<int> values, const char* format, float setting,
          const char* singular = nullptr)
{
    // Each number is stored in the client data pointer itself, so there is nothing to free and it
    // must never be dereferenced. Going through intptr_t keeps negative levels such as -64 intact.
    for (int v : values) {
        const wxString text = singular && v == 1 ? wxString(singular) : wxString::Format(format, v);
        choice->Append(text, reinterpret_cast<void*>(intptr_t(v)));
    }
    // Selecting has to wait until the items have been added.
    qvxMeasureSelectValue(choice, setting);
}

}  // namespace

bool TweakModuleThdAnalysis::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                    const wxSize& size, long style)
{
    // Cleared before the helper receives the callback that fills them; clearing them afterwards
    // could wipe the new pointers.
    m_pFrequencyChoice = m_pLevelChoice = m_pHarmonicsChoice = nullptr;
    m_pGraph = nullptr;
    return qvxCreatePageDialog(this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void TweakModuleThdAnalysis::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // The lists are taken in the order of the ids given here: frequency, level, harmonics. The ids
    // must match the event table.
    const std::vector<wxChoice*> choices = qvxMeasureChoiceRow(this, top, {10035, 10036, 10038}, 10033);
    m_pFrequencyChoice = choices[0];
    m_pLevelChoice = choices[1];
    m_pHarmonicsChoice = choices[2];
    m_pGraph = qvxMeasureGraph(this, top, wxSize(-1, 400), 5.0f);

    fill(m_pFrequencyChoice, {50, 100, 150, 300, 600, 1000, 1500, 2000, 5000}, "%d Hz", s_frequency);
    fill(m_pLevelChoice, {-64, -48, -16, -8, -3, 0, 3, 8, 16, 48, 64}, "%d dB", s_levelDb);
    fill(m_pHarmonicsChoice, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "%d harmonics", float(s_harmonicCount),
         "1 harmonic");
}

// The choice handlers: nothing selected reads 0.
void TweakModuleThdAnalysis::OnFrequencySelected(wxCommandEvent&)
{
    s_frequency = qvxMeasureSelected(m_pFrequencyChoice, 0.0f);
}

// Stores the level without measuring again, so the graph keeps showing the earlier run.
void TweakModuleThdAnalysis::OnLevelSelected(wxCommandEvent&)
{
    s_levelDb = qvxMeasureSelected(m_pLevelChoice, 0.0f);
}

void TweakModuleThdAnalysis::OnHarmonicsSelected(wxCommandEvent&)
{
    // The values are small whole numbers, so the trip through float loses nothing.
    s_harmonicCount = int32_t(qvxMeasureSelected(m_pHarmonicsChoice, 0.0f));
}

// Runs one complete measurement and redraws the graph. A null module is stored and ends the call
// before anything is drawn.
void TweakModuleThdAnalysis::set(Xi_miscCoreAccess* module)
{
    QVX_SCOPE("TweakModuleThdAnalysis::set");
    m_pModule = module;
    if (!module)
        return;
    constexpr int32_t n = QVX_MEASURE_FRAMES;
    qvxModuleSkip skip(module);
    const float f = s_frequency;
    // Each harmonic gets a label, so the number is limited to what the graph can hold.
    const int32_t harmonics = std::clamp(s_harmonicCount, int32_t(0), int32_t(qvxGraph::kLabels));

    // The natural logarithm of half the sample rate over the test frequency, so lower tones give a
    // larger value. At 44100 Hz, 150 Hz gives ln(147), about 4.99, while 5000 Hz gives 1.48 and is
    // raised to 2. The negated test also turns NaN into 2.
    float a = std::log(module->getSampleRate() * 0.5f) - std::log(f);
    if (!(a > 2.0f))
        a = 2.0f;
    m_pGraph->setXTitle("Hz", 0);
    m_pGraph->setYTitle("dB", 0);
    m_pGraph->setYRange(0, -124.0f, 0.0f);
    m_pGraph->setXRange(0, 0.0f, module->getSampleRate() * 0.5f);
    m_pGraph->setXLinearity(0, a);
    // Clears the previous run before the new labels are added.
    m_pGraph->clear();

    qvxcSampleBuffer<float> left, right;
    left.allocate(n);
    right.allocate(n);
    // Phase advance per frame in radians: 150 Hz at 44100 Hz gives about 0.0214.
    const float step = 2.0f * f * 3.1415927f / module->getSampleRate();
    const float amplitude = qvxDbToLin(s_levelDb);
    float phase = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        // Both channels carry the same sine, so the module gets identical input on each side.
        left[i] = right[i] = float(double(amplitude) * std::sin(double(phase)));
        phase += step;
    }
    // Works in place: the buffers go in holding the sine and are read afterwards as the module's
    // output.
    qvxMeasureModule(module, left.data(), right.data(), n, n);

    // Half as many values as measured frames. The analysis receives just the pointer, so this size
    // must fit what it writes.
    std::vector<float> level(QVX_MEASURE_FRAMES / 2);
    const std::vector<qvxMeasureHarmonic> found =
        qvxAnalyseHarmonics(left.data(), f, module->getSampleRate(), harmonics, level.data());
    for (const qvxMeasureHarmonic& h : found) {
        const int d = int(h.order);
        // Limited before the conversion, because a float beyond the range of int has no defined
        // result; 1e9 still fits.
        const int whole = int(std::clamp(h.hz, 0.0f, 1e9f));
        const char* parity = d % 2 ? "odd" : "even";
        const double peak = double(h.level);
        wxString text;
        // The first three orders need their own wording; from 4 on "th" fits, up to the 12 the
        // list offers.
        if (d == 1)
            text = wxString::Format("Fundamental (%d Hz) %.1f dB", whole, peak);
        else if (d == 2)
            text = wxString::Format("2nd, %s, (%d Hz) %.1f dB", parity, whole, peak);
        else if (d == 3)
            text = wxString::Format("3rd, %s,  (%d Hz) %.1f dB", parity, whole, peak);
        else
            text = wxString::Format("%dth, %s, (%d Hz) %.1f dB", d, parity, whole, peak);
        // The label is anchored at the harmonic's own frequency and level, so it sits at its peak.
        m_pGraph->setCurveLabel(h.hz, h.level, text, false, 0);
    }
    m_pGraph->setCurveFloat(level.data(), int(level.size()), 1, 0, wxColour(0, 0, 0), 0);
    skip.finish();
}
