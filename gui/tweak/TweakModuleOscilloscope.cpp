/*
 * Dialog page that sends a sine through a module, or through one tube stage, and draws the output
 * together with the input over time. The three lists only change static settings; set() turns
 * these into a sample count and a generator, which qvxScopeRun calls before it measures and draws.
 * The qvxScope helpers are shared with the transient page, and runTubeStage does the sample by
 * sample work when a stage is given.
 */
#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxcSampleBuffer.h"
#include "widgets/graph/qvxGraph.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTube3.h"
#include "gui/tweak/qvxMeasureControls.h"
#include "gui/tweak/qvxMeasurePages.h"
#include "gui/tweak/qvxMeasureRun.h"
#include "gui/tweak/qvxScopeRun.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleOscilloscope, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleOscilloscope, wxDialog)
    EVT_CHOICE(10035, TweakModuleOscilloscope::OnFrequencySelected)
    EVT_CHOICE(10036, TweakModuleOscilloscope::OnLevelSelected)
    EVT_CHOICE(10038, TweakModuleOscilloscope::OnPeriodsSelected)
    EVT_BUTTON(10033, TweakModuleOscilloscope::OnRefresh)
wxEND_EVENT_TABLE()

float TweakModuleOscilloscope::s_frequency = 300.0f;
// These settings belong to the class, so a page opened later starts with the last choices instead
// of the defaults.
float TweakModuleOscilloscope::s_levelDb = 0.0f;
float TweakModuleOscilloscope::s_periods = 4.0f;

// --- shared with the transient page ----------------------------------------------------

void qvxScopeFill(wxChoice* choice, const std::vector<std::pair<const char*, int>>& items, float setting)
{
    // The number itself travels in the client data pointer, which is never an address to follow or
    // free. Going through intptr_t keeps negative levels such as -24 intact.
    for (const auto& [text, value] : items)
        choice->Append(text, reinterpret_cast<void*>(intptr_t(value)));
    // Comes last because the entry to select must already be in the list.
    qvxMeasureSelectValue(choice, setting);
}

const std::vector<std::pair<const char*, int>>& qvxScopeFrequencies()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<std::pair<const char*, int>> items = {
        {"50 Hz", 50},     {"100 Hz", 100},   {"150 Hz", 150},   {"300 Hz", 300},  {"600 Hz", 600},
        {"1000 Hz", 1000}, {"1500 Hz", 1500}, {"2000 Hz", 2000}, {"5000 Hz", 5000}};
    return items;
}

const std::vector<std::pair<const char*, int>>& qvxScopeLevels()
{
    static const std::vector<std::pair<const char*, int>> items = {
        {"-24 dB", -24}, {"-12 dB", -12}, {"-9 dB", -9}, {"-6 dB", -6}, {"-3 dB", -3}, {"0 dB", 0}, {"3 dB", 3},
        {"6 dB", 6},     {"9 dB", 9},     {"12 dB", 12}, {"15 dB", 15}, {"18 dB", 18}, {"21 dB", 21},
        {"24 dB", 24},   {"32 dB", 32},   {"35 dB", 35}, {"38 dB", 38}, {"44 dB", 44}, {"50 dB", 50}};
    return items;
}

qvxGraph* qvxScopeGraph(wxWindow* parent, wxSizer* sizer)
{
    return qvxMeasureGraph(parent, sizer, wxSize(-1, 400), -1.0f, true);
}

// The negated test turns NaN into 0, and the cap keeps the cast within int32_t. Fractions are
// dropped: 3 periods of 5000 Hz at 44100 come to 26.46, so 26 samples.
int32_t qvxScopeSamples(float n)
{
    // Beyond any choice the lists offer: a nonsense rate measures nothing.
    if (!(n >= 1.0f))
        return 0;
    return int32_t(std::min(n, 1e8f));
}

// Measures n samples and redraws the graph. signal is called once and must fill n floats. With a
// stage the module is not run at all; without one, module must not be null.
void qvxScopeRun(qvxGraph* graph, Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage, float rate, int32_t n,
                 const std::function<void(float*)>& signal)
{
    // When a stage is measured the module stays out of it, so the skip gets null.
    qvxModuleSkip skip(stage ? nullptr : module);
    // Real time on the axis: N samples at the rate last 1000 N / R ms.
    graph->setXTitle("ms", 0);
    graph->setYTitle("V", 0);
    graph->setYTitle("V", 1);
    // 588 samples at 44100 span about 13.33 ms.
    graph->setXRange(0, 0.0f, 1000.0f * float(n) / rate);

    qvxcSampleBuffer<float> output, input, scratch;
    output.allocate(n);
    input.allocate(n);
    scratch.allocate(QVX_MEASURE_SILENCE);
    signal(output.data());
    // The copy must be taken now, since processing overwrites output in place and the input curve
    // needs the signal as it was.
    std::copy_n(output.data(), n, input.data());
    if (!stage) {
        // Held for the whole branch, so the three processing calls follow each other under one
        // lock.
        qvxModuleLock lock(module);
        float* quiet[1] = {scratch.data()};
        module->processFloatBuffers(quiet, QVX_MEASURE_SILENCE, 1);
        float* io[1] = {output.data()};
        if (n > 0)
            module->processFloatBuffers(io, n, 1);
        // The first call left the module's output in this buffer, so it is zeroed before being fed
        // in again.
        std::fill_n(scratch.data(), QVX_MEASURE_SILENCE, 0.0f);
        module->processFloatBuffers(quiet, QVX_MEASURE_SILENCE, 1);
    } else {
        // The call without a buffer settles the stage on 44100 zero samples and resets the high
        // pass; only then is the signal run.
        runTubeStage(stage, nullptr, 44100);
        runTubeStage(stage, output.data(), n);
    }
    float po = 0.0f, pi = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        po = std::max(po, std::fabs(output[i]));
        pi = std::max(pi, std::fabs(input[i]));
    }
    // Each curve is scaled to its own peak, with half as much again for margin: a peak of 2 gives
    // a range from -3 to 3. Compare input and output by their axis numbers, not by their height on
    // screen.
    graph->setYRange(0, -1.5f * po, 1.5f * po);
    graph->setYRange(1, -1.5f * pi, 1.5f * pi);
    graph->clear();
    graph->setCurveLabel(0.0f, 0.0f, "Output (Red)", false, -1);
    graph->setCurveLabel(0.0f, 0.0f, "Input (Blue)", false, -1);
    graph->setAxisColour(0, wxColour(128, 66, 66));
    graph->setAxisColour(1, wxColour(92, 92, 192));
    graph->setCurveFloat(output.data(), n, 0, 0, wxColour(128, 33, 33), 0);
    graph->setCurveFloat(input.data(), n, 1, 1, wxColour(66, 66, 192), 1);
}

// --- the tube stage's own steps --------------------------------------------------------

void runTubeStage(qvxcTube3<float, 0>* stage, float* buffer, int32_t count)
{
    // One high pass for every page and stage. Each settling sets it up for
    // the stage's rate and empties it: at 30 Hz a float section fed the
    // stage's large idle output never settles to one state, and what an
    // earlier measurement left in it would show in this one.
    static qvxcGenfilter<float, 0> highPass(1, 44100.0f);
    if (!stage)
        return;
    if (!buffer) {
        highPass.setupHP(stage->m_sampleRate, 30.0f, 0.5f);
        highPass.clearHistory();
    }
    // Configuration 0 takes the sample alone. 2 and 3 take it together with its negative, so 0.5
    // goes in as 0.5 and -0.5, and 3 also passes the result through the high pass. For other
    // values the input comes out unchanged.
    const int32_t mode = stage->m_configuration;
    for (int32_t i = 0; i < count; ++i) {
        const float x = buffer ? buffer[i] : 0.0f;
        float y;
        switch (mode) {
        case 0: y = stage->processSample(x, 1.0f, 0); break;
        case 2: y = stage->processPushPull(x, -x, 1.0f, 0); break;
        case 3: y = highPass.runSecondOrder(stage->processPushPull(x, -x, 1.0f, 0), 0); break;
        default: y = x; break;
        }
        if (buffer)
            buffer[i] = y;
    }
}

// --- the page --------------------------------------------------------------------------

bool TweakModuleOscilloscope::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    // Cleared before the call below, whose callback creates the controls and stores them in these
    // members.
    m_pFrequencyChoice = m_pLevelChoice = m_pPeriodsChoice = nullptr;
    m_pGraph = nullptr;
    return qvxCreatePageDialog(this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void TweakModuleOscilloscope::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // The ids are given in the order frequency, level, periods, and the returned lists are read in
    // that same order; the event table ties the same ids to their handlers.
    const std::vector<wxChoice*> choices = qvxMeasureChoiceRow(this, top, {10035, 10036, 10038}, 10033);
    m_pFrequencyChoice = choices[0];
    m_pLevelChoice = choices[1];
    m_pPeriodsChoice = choices[2];
    m_pGraph = qvxScopeGraph(this, top);

    qvxScopeFill(m_pFrequencyChoice, qvxScopeFrequencies(), s_frequency);
    qvxScopeFill(m_pLevelChoice, qvxScopeLevels(), s_levelDb);
    qvxScopeFill(m_pPeriodsChoice,
                 {{"1 period", 1},
                  {"2 periods", 2},
                  {"3 periods", 3},
                  {"4 periods", 4},
                  {"5 periods", 5},
                  {"6 periods", 6},
                  {"7 periods", 7},
                  {"8 periods", 8},
                  {"9 periods", 9},
                  {"10 periods", 10}},
                 s_periods);
    m_pStage = nullptr;
}

// Like the other two list handlers, this only stores the setting; the curve changes the next time
// set() runs.
void TweakModuleOscilloscope::OnFrequencySelected(wxCommandEvent&)
{
    s_frequency = qvxMeasureSelected(m_pFrequencyChoice, s_frequency);
}

void TweakModuleOscilloscope::OnLevelSelected(wxCommandEvent&)
{
    s_levelDb = qvxMeasureSelected(m_pLevelChoice, s_levelDb);
}

void TweakModuleOscilloscope::OnPeriodsSelected(wxCommandEvent&)
{
    s_periods = qvxMeasureSelected(m_pPeriodsChoice, s_periods);
}

// A null module ends the call even if a stage is given, because the sample rate comes from the
// module in both cases.
void TweakModuleOscilloscope::set(Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage)
{
    QVX_SCOPE("TweakModuleOscilloscope::set");
    m_pModule = module;
    m_pStage = stage;
    if (!module)
        return;
    const float rate = module->getSampleRate();
    const float frequency = s_frequency;
    // 4 periods of 300 Hz at a rate of 44100 make 588 samples.
    const int32_t n = qvxScopeSamples(s_periods * rate / frequency);
    // Phase advance per sample in radians, about 0.0427 for 300 Hz at 44100.
    const float step = frequency * 2.0f * 3.1415927f / rate;
    const float amplitude = qvxDbToLin(s_levelDb);
    // The lambda refers to locals of this call, which is sound because qvxScopeRun uses it before
    // returning and does not keep it.
    qvxScopeRun(m_pGraph, module, stage, rate, n, [&](float* out) {
        // The phase starts at zero on each run, so the input trace begins at a rising zero
        // crossing.
        float phase = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            out[i] = std::sin(phase) * amplitude;
            phase += step;
        }
    });
}
