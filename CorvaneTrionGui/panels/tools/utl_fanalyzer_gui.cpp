/*
 * Draws a spectrum that a repeating timer keeps fresh. Each tick enters spectrumTick, which counts
 * down and, when the count runs out, lets computeSpectrum turn the module's samples into dB values
 * in m_pDisplay. The live curve and the holds both take their data from that buffer, and the
 * running mean is written into it as well. The mean, slow and live buttons are polled during a
 * tick, so they take effect there and not in a handler.
 */
#include "CorvaneTrionGui/panels/tools/utl_fanalyzer_gui.h"

#include "CorvaneTrion/params/ids/utl_fanalyzerIds.h"
#include "engine/core/Xi_miscCoreAccess.h"
#include "base/core/qvxSampleUtil.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/graph/qvxGraph.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// True for both zeros and for subnormals: the mask keeps the eight exponent bits of an IEEE
// single, and only those values have them all clear.
bool exponentBitsZero(float v)
{
    return (std::bit_cast<uint32_t>(v) & 0x7f800000u) == 0;
}

// The samples' check before the transform: denormals become 0, what is no
// finite number 0.5, each replacement logged.
float checkedSample(float x)
{
    const uint32_t exponent = std::bit_cast<uint32_t>(x) & 0x7f800000u;
    // Zero has a clear exponent too, so it leaves here first and is not logged as a denormal.
    // Negative zero compares equal and passes unchanged.
    if (x == 0.0f)
        return x;
    if (exponent == 0) {
        if (qvxLogIsOn())
            qvxLog("qvxCrackers", __LINE__, QVX_LOG_BUG, "Number was denormal");
        return 0.0f;
    }
    // All exponent bits set means an infinity or a NaN. A single one would spread through the
    // transform into every bin.
    if (exponent == 0x7f800000u) {
        if (qvxLogIsOn())
            qvxLog("qvxCrackers", __LINE__, QVX_LOG_BUG, "Number was not finite");
        return 0.5f;
    }
    return x;
}

const wxColour kLiveColour(0, 0, 0);
const wxColour kHoldColour1(22, 22, 122);
const wxColour kHoldColour2(122, 22, 22);
const wxColour kHoldColour3(22, 122, 22);

}  // namespace

// IDS_REALTIME has no entry because spectrumTick reads that button's state itself.
wxBEGIN_EVENT_TABLE(utl_fanalyzer_gui, qvxModulePanel)
    EVT_TIMER(utl_fanalyzer_gui::kTimerId, utl_fanalyzer_gui::OnTimerSpectrum)
    EVT_COMMAND_SCROLL(XRCID("IDS_ALINEARITY"), utl_fanalyzer_gui::OnKnobAlinearity)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB_OFFSET"), utl_fanalyzer_gui::OnKnobDbOffset)
    EVT_BUTTON(XRCID("IDS_HOLD1"), utl_fanalyzer_gui::OnButtonHold1)
    EVT_BUTTON(XRCID("IDS_HOLD2"), utl_fanalyzer_gui::OnButtonHold2)
    EVT_BUTTON(XRCID("IDS_HOLD3"), utl_fanalyzer_gui::OnButtonHold3)
    EVT_BUTTON(XRCID("IDS_BUILD_MEAN"), utl_fanalyzer_gui::OnButtonBuildMean)
    EVT_BUTTON(XRCID("IDS_SLOW"), utl_fanalyzer_gui::OnButtonSlow)
wxEND_EVENT_TABLE()

utl_fanalyzer_gui::utl_fanalyzer_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                                     const wxPoint& position)
    : qvxPanelFrame(parent, module, engine, position),
      m_pFFT(std::make_unique<FFTReal<float>>(kLength)),
      m_pWindow(std::make_unique<qvxFFTWork<float>>(kLength, qvxFFTWork<float>::kindHann)),
      m_pInput(new float[kInputSize]()),
      m_pDisplay(new float[kBins]),
      m_pMeanSum(new float[kBins]())
{
    // A hold pressed before the first computation copies the floor.
    std::fill(m_pDisplay.get(), m_pDisplay.get() + kBins, kFloorDb);
}

// Deleting the timer stops it. This body runs before the buffers and the base window are released,
// so no tick can reach them half destroyed.
utl_fanalyzer_gui::~utl_fanalyzer_gui()
{
    delete m_pTimer;
    m_pTimer = nullptr;
}

// The lambda writes through a reference to the local, which keeps its 0 if the lambda is not
// called.
float utl_fanalyzer_gui::moduleRate()
{
    float rate = 0.0f;
    callModuleLocked([&rate](Xi_miscCoreAccess* module) { rate = module->getSampleRate(); });
    return rate;
}

bool utl_fanalyzer_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_UTL_FANALYZER_GUI");
    m_pGraph = lookUp<qvxGraph>("IDS_GRAPH");
    if (m_pGraph) {
        m_pGraph->setXTitle("Hz", 0);
        m_pGraph->setYTitle("dB", 0);
        // The right edge is half the sampling rate: 24000 Hz at a rate of 48000, where
        // neighbouring bins lie 48000 / 4096, about 11.7 Hz, apart.
        m_pGraph->setXRange(0, 1.0f, moduleRate() * 0.5f);
        m_pGraph->setYRange(0, -kScaleDb, 0.0f);
    }
    m_pAlinearity = lookUp<qvxControl>("IDS_ALINEARITY");
    m_pDbOffset = lookUp<qvxControl>("IDS_DB_OFFSET");
    m_pHold1 = lookUp<qvxPushButton>("IDS_HOLD1");
    m_pHold2 = lookUp<qvxPushButton>("IDS_HOLD2");
    m_pHold3 = lookUp<qvxPushButton>("IDS_HOLD3");
    m_pBuildMean = lookUp<qvxPushButton>("IDS_BUILD_MEAN");
    m_pRealtime = lookUp<qvxPushButton>("IDS_REALTIME");
    m_pSlow = lookUp<qvxPushButton>("IDS_SLOW");
    // The panel offers no stereo display: a skin's control for it goes.
    if (wxWindow* stereo = FindWindow(XRCID("IDS_STEREODIFF")))
        stereo->Destroy();
    // Laying out after the removal arranges the face without the destroyed control.
    Layout();
    // The timer comes last, since a tick uses the pointers looked up above. If it fails to start,
    // that is logged and the panel still opens, but no spectrum is computed.
    m_pTimer = new wxTimer(this, kTimerId);
    if (!m_pTimer->Start(kTimerInterval, wxTIMER_CONTINUOUS) && qvxLogIsOn())
        qvxLog("utl_fanalyzer_gui", __LINE__, QVX_LOG_ERROR, "Could not start timer");
    return loaded;
}

// The offset moves both ends and keeps the height of 96 dB: 0 shows -96 to 0, and 20 shows -116 to
// -20. The curve's data stay as they are.
void utl_fanalyzer_gui::setOffsetScale(float offset)
{
    if (m_pGraph)
        m_pGraph->setYRange(0, -kScaleDb - offset, -offset);
}

void utl_fanalyzer_gui::OnReflectPresetOnGUI()
{
    float v = 0.0f;
    getParameterFloat(utl_fanalyzerIds::kAlinearity, v);
    if (m_pAlinearity)
        m_pAlinearity->setValue(v);
    if (m_pGraph)
        m_pGraph->setXLinearity(0, v);
    float o = 0.0f;
    getParameterFloat(utl_fanalyzerIds::kDbOffset, o);
    if (m_pDbOffset)
        m_pDbOffset->setValue(o);
    setOffsetScale(o);
    bool b = true;
    getParameterBool(utl_fanalyzerIds::kBuildMean, b);
    if (m_pBuildMean)
        m_pBuildMean->setPressed(b, false);
    // The live curve's button has no parameter behind it, so reflecting a preset switches it on
    // again.
    if (m_pRealtime)
        m_pRealtime->setPressed(true, false);
    getParameterBool(utl_fanalyzerIds::kSlow, b);
    if (m_pSlow)
        m_pSlow->setPressed(b, false);
}

void utl_fanalyzer_gui::OnTimerSpectrum(wxTimerEvent&)
{
    spectrumTick();
}

void utl_fanalyzer_gui::spectrumTick()
{
    // While the module is inactive the count is set back on every tick, so the wait begins only
    // once it is active again.
    if (!moduleIsActive())
        m_iCountdown = kIdleCountdown;
    // A missing or disabled graph holds the count at its idle value in the same way. Otherwise the
    // count drops by one: from 30, the thirtieth tick is the first to compute.
    int32_t n = m_pGraph && m_pGraph->IsEnabled() ? m_iCountdown : kIdleCountdown;
    m_iCountdown = --n;
    if (n > 0 || m_bBusy)
        return;
    // The flag turns away a tick that arrives while this one is still working, for example from a
    // nested event loop.
    m_bBusy = true;
    computeSpectrum();
    if (m_pGraph) {
        // The rate is asked for again with each computation, so the axis follows a change of it.
        m_pGraph->setXRange(0, 1.0f, moduleRate() * 0.5f);
        // Switching the live curve off only empties curve 0; m_pDisplay is still updated, so the
        // holds and the mean go on working.
        if (m_pRealtime && m_pRealtime->isPressed())
            m_pGraph->setCurveFloat(m_pDisplay.get(), kBins, 0, 0, kLiveColour, 0);
        else
            m_pGraph->setCurveData(nullptr, nullptr, 0, 0, 0, kLiveColour, 0);
        m_pGraph->redraw(2);
    }
    m_bBusy = false;
    // A count of 1 computes on the next tick, a count of 10 after ten ticks of 50 ms, half a
    // second. A change of the slow button is noticed here, after the wait already under way.
    m_iCountdown = m_pSlow && m_pSlow->isPressed() ? kSlowCountdown : 1;
}

void utl_fanalyzer_gui::computeSpectrum()
{
    const float t = qvxDbToLin(kFloorDb);
    // This holds only until the first successful allocation. If that fails, m_pDisplay keeps its
    // old contents and the next computation tries again. The size, 16384 bytes, is a multiple of
    // the alignment, as aligned_alloc asks; the deleter uses std::free to match.
    if (m_spectrumSize < kLength) {
        void* block = std::aligned_alloc(32, sizeof(float) * size_t(kLength));
        if (!block)
            return;
        std::memset(block, 0, sizeof(float) * size_t(kLength));
        m_spectrum.reset(static_cast<float*>(block));
        m_spectrumSize = kLength;
    }
    callModule([this](Xi_miscCoreAccess* module) {
        module->getParameterArrayLocked(utl_fanalyzerIds::kRing[0], m_pInput.get(), kLength);
    });
    float* x = m_pInput.get();
    for (int32_t i = 0; i < kLength; ++i)
        x[i] = checkedSample(x[i]);
    // The window works in place on the checked samples, which the transform then reads from the
    // same buffer.
    m_pWindow->apply(x, 1, 0);
    float* X = m_spectrum.get();
    m_pFFT->forward(x, X);
    // That slot holds the real part at half the rate; the magnitudes below
    // read it as bin 0's imaginary part, so bin 0 is the DC term alone.
    X[kBins] = 0.0f;
    for (int32_t i = 0; i < kLength; ++i)
        if (exponentBitsZero(X[i]))
            X[i] = 0.0f;
    // Only the first half is written: every imaginary part is read first.
    for (int32_t j = 0; j < kBins; ++j) {
        // The real part of bin j is at j and its imaginary part 2048 places further on.
        const float m = std::sqrt(X[j] * X[j] + X[kBins + j] * X[kBins + j]);
        // Comparing the linear magnitude with the floor first keeps a zero away from the
        // logarithm.
        X[j] = m < t ? kFloorDb : qvxLinToDb(m);
    }
    if (m_pBuildMean && m_pBuildMean->isPressed()) {
        // The mean of the dB values, not of powers.
        ++m_iMeanCount;
        // With -60 dB and then -40 dB in a bin, the sum is -100 and k is 0.5, so -50 dB is shown;
        // a mean of powers would give about -43 dB.
        const float k = 1.0f / float(m_iMeanCount);
        for (int32_t j = 0; j < kBins; ++j) {
            m_pMeanSum[size_t(j)] += X[j];
            m_pDisplay[size_t(j)] = m_pMeanSum[size_t(j)] * k;
        }
    } else {
        std::copy(X, X + kBins, m_pDisplay.get());
    }
}

void utl_fanalyzer_gui::OnKnobAlinearity(wxScrollEvent&)
{
    if (!m_pAlinearity)
        return;
    // One reading serves both the parameter and the graph, so the axis bends at once without
    // waiting for a preset to be reflected.
    const float v = knobReading(*m_pAlinearity);
    setParameterFloat(utl_fanalyzerIds::kAlinearity, v, false);
    // Below or at 0 the graph draws a linear axis: the bend's limit as the
    // alinearity goes to 0, and no division by it.
    if (m_pGraph)
        m_pGraph->setXLinearity(0, v);
}

void utl_fanalyzer_gui::OnKnobDbOffset(wxScrollEvent&)
{
    if (!m_pDbOffset)
        return;
    const float v = knobReading(*m_pDbOffset);
    setParameterFloat(utl_fanalyzerIds::kDbOffset, v, false);
    setOffsetScale(v);
}

// A press puts the spectrum shown at that moment, live or mean, on the button's own curve; a
// release empties that curve. Numbers 1 to 3 leave 0 to the live curve.
void utl_fanalyzer_gui::hold(qvxPushButton* button, int curve, const wxColour& colour)
{
    if (!button || !m_pGraph)
        return;
    if (button->isPressed())
        m_pGraph->setCurveFloat(m_pDisplay.get(), kBins, 1, curve, colour, 0);
    else
        m_pGraph->setCurveData(nullptr, nullptr, 0, 1, curve, colour, 0);
}

void utl_fanalyzer_gui::OnButtonHold1(wxCommandEvent&)
{
    hold(m_pHold1, 1, kHoldColour1);
}
void utl_fanalyzer_gui::OnButtonHold2(wxCommandEvent&)
{
    hold(m_pHold2, 2, kHoldColour2);
}
void utl_fanalyzer_gui::OnButtonHold3(wxCommandEvent&)
{
    hold(m_pHold3, 3, kHoldColour3);
}

void utl_fanalyzer_gui::OnButtonBuildMean(wxCommandEvent&)
{
    if (m_pBuildMean)
        setParameterBool(utl_fanalyzerIds::kBuildMean, m_pBuildMean->isPressed(), false);
    // Every click, on or off, starts the mean afresh.
    m_iMeanCount = 0;
    // Sum and count have to be cleared together: the next computation divides by 1, and a leftover
    // sum would be shown whole.
    std::fill(m_pMeanSum.get(), m_pMeanSum.get() + kBins, 0.0f);
}

void utl_fanalyzer_gui::OnButtonSlow(wxCommandEvent&)
{
    if (m_pSlow)
        setParameterBool(utl_fanalyzerIds::kSlow, m_pSlow->isPressed(), false);
}
