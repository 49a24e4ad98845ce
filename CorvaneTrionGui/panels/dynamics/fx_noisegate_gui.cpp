/*
 * Passes knob values and the learn switch to a noise gate and polls the module from a timer for
 * what it changes by itself. Each tick updates four level meters, completes a pending learn by
 * reflecting the module's values, and greys or wakes the controls as an audition starts or ends.
 * m_bLearnSent links the button handler, the tick and the reflect: the handler sets it, the tick
 * acts on it and the reflect clears it. The work stays on the thread that delivers the events, so
 * plain flags are enough.
 */
#include "CorvaneTrionGui/panels/dynamics/fx_noisegate_gui.h"

#include "CorvaneTrion/params/ids/fx_noisegateIds.h"
#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(fx_noisegate_gui, qvxModulePanel)
    EVT_TIMER(fx_noisegate_gui::kTimerId, fx_noisegate_gui::OnTimerMeters)
    EVT_COMMAND_SCROLL(XRCID("IDS_RANGE"), fx_noisegate_gui::OnKnobRange)
    EVT_COMMAND_SCROLL(XRCID("IDS_THRESHOLD1"), fx_noisegate_gui::OnKnobThreshold1)
    EVT_COMMAND_SCROLL(XRCID("IDS_THRESHOLD2"), fx_noisegate_gui::OnKnobThreshold2)
    EVT_COMMAND_SCROLL(XRCID("IDS_THRESHOLD3"), fx_noisegate_gui::OnKnobThreshold3)
    EVT_COMMAND_SCROLL(XRCID("IDS_THRESHOLD4"), fx_noisegate_gui::OnKnobThreshold4)
    EVT_COMMAND_SCROLL(XRCID("IDS_FREQ"), fx_noisegate_gui::OnKnobFreq)
    EVT_BUTTON(XRCID("IDS_LEARN"), fx_noisegate_gui::OnButtonLearn)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB2"), fx_noisegate_gui::OnKnobDb2)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB3"), fx_noisegate_gui::OnKnobDb3)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB4"), fx_noisegate_gui::OnKnobDb4)
wxEND_EVENT_TABLE()

fx_noisegate_gui::fx_noisegate_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                                   const wxPoint& position)
    : qvxPanelFrame(parent, module, engine, position)
{
    // The timer starts before the controls are looked up, so early ticks find no meter and only
    // arm it again.
    m_pTimer = new wxTimer(this, kTimerId);
    if (!m_pTimer->StartOnce(100))
        QVX_LOG(QVX_LOG_ERROR, "Could not start timer");
}

fx_noisegate_gui::~fx_noisegate_gui()
{
    // The timer holds a pointer to this panel as its event target; deleting it stops it before
    // that target goes away.
    delete m_pTimer;
    m_pTimer = nullptr;
}

bool fx_noisegate_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_FX_NOISEGATE_GUI");
    m_pRange = lookUp<qvxControl>("IDS_RANGE");
    m_pLearn = lookUp<qvxPushButton>("IDS_LEARN");
    // Array index is band number minus one: IDS_LEVEL1 is m_pLevel[0], and the thresholds follow
    // the same rule.
    m_pLevel[0] = lookUp<qvxControl>("IDS_LEVEL1");
    m_pLevel[1] = lookUp<qvxControl>("IDS_LEVEL2");
    m_pLevel[2] = lookUp<qvxControl>("IDS_LEVEL3");
    m_pLevel[3] = lookUp<qvxControl>("IDS_LEVEL4");
    m_pThreshold[0] = lookUp<qvxControl>("IDS_THRESHOLD1");
    m_pThreshold[1] = lookUp<qvxControl>("IDS_THRESHOLD2");
    m_pThreshold[2] = lookUp<qvxControl>("IDS_THRESHOLD3");
    m_pThreshold[3] = lookUp<qvxControl>("IDS_THRESHOLD4");
    m_pFreq = lookUp<qvxControl>("IDS_FREQ");
    // The depths start at band 2, so here the index is band number minus two: IDS_DB2 is m_pDb[0],
    // IDS_DB4 is m_pDb[2].
    m_pDb[0] = lookUp<qvxControl>("IDS_DB2");
    m_pDb[1] = lookUp<qvxControl>("IDS_DB3");
    m_pDb[2] = lookUp<qvxControl>("IDS_DB4");
    return loaded;
}

void fx_noisegate_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    bool learning = false;
    // Cleared on every reflect, so a finished learn is reflected once and the next press has to be
    // sent before a tick may act on it.
    m_bLearnSent = false;
    showFloat(m_pRange, fx_noisegateIds::kRange, value);
    showPressed(m_pLearn, fx_noisegateIds::kLearn, learning);
    for (int n = 0; n < 4; ++n)
        showFloat(m_pThreshold[n], fx_noisegateIds::kThreshold[n], value);
    showFloat(m_pFreq, fx_noisegateIds::kFrequency, value);
    for (int n = 0; n < 3; ++n)
        showFloat(m_pDb[n], fx_noisegateIds::kDepth[n], value);
}

void fx_noisegate_gui::OnKnobRange(wxScrollEvent&)
{
    sendKnob(m_pRange, fx_noisegateIds::kRange);
}

void fx_noisegate_gui::OnKnobThreshold1(wxScrollEvent&)
{
    sendKnob(m_pThreshold[0], fx_noisegateIds::kThreshold[0]);
}

void fx_noisegate_gui::OnKnobThreshold2(wxScrollEvent&)
{
    sendKnob(m_pThreshold[1], fx_noisegateIds::kThreshold[1]);
}

void fx_noisegate_gui::OnKnobThreshold3(wxScrollEvent&)
{
    sendKnob(m_pThreshold[2], fx_noisegateIds::kThreshold[2]);
}

void fx_noisegate_gui::OnKnobThreshold4(wxScrollEvent&)
{
    sendKnob(m_pThreshold[3], fx_noisegateIds::kThreshold[3]);
}

void fx_noisegate_gui::OnKnobFreq(wxScrollEvent&)
{
    // This move starts the audition that the tick sees through kAuditioning. The frequency knob is
    // missing from the list greyed there, so it can still be turned meanwhile.
    sendKnob(m_pFreq, fx_noisegateIds::kFrequency, false);
}

void fx_noisegate_gui::OnButtonLearn(wxCommandEvent&)
{
    sendToggle(m_pLearn, fx_noisegateIds::kLearn, false, false);
    // Set only after the send, and only for a press: a click that releases the button leaves it
    // false. A missing button gives false too.
    m_bLearnSent = m_pLearn && m_pLearn->isPressed();
}

void fx_noisegate_gui::OnKnobDb2(wxScrollEvent&)
{
    // Band 2 has depth index 0, in the ids as in m_pDb.
    sendKnob(m_pDb[0], fx_noisegateIds::kDepth[0]);
}

void fx_noisegate_gui::OnKnobDb3(wxScrollEvent&)
{
    sendKnob(m_pDb[1], fx_noisegateIds::kDepth[1]);
}

void fx_noisegate_gui::OnKnobDb4(wxScrollEvent&)
{
    sendKnob(m_pDb[2], fx_noisegateIds::kDepth[2]);
}

void fx_noisegate_gui::restartTimer()
{
    if (m_pTimer)
        m_pTimer->StartOnce(100);
}

void fx_noisegate_gui::OnTimerMeters(wxTimerEvent&)
{
    if (m_pTimer)
        m_pTimer->Stop();
    // The first meter tells whether the face is there; the others are tested one by one in the
    // loop. Both early cases arm the timer, or polling would stop for good.
    if (!m_pLevel[0] || m_bInTimer) {
        restartTimer();
        return;
    }
    m_bInTimer = true;
    // A module gone from the chain is not asked and reads as inactive: its
    // gates as open.
    const bool active = moduleIsActive();
    for (int n = 0; n < 4; ++n) {
        // The module writes the band's gain without claiming the id.
        float gain = 1.0f;
        if (active)
            getParameterFloat(fx_noisegateIds::kGateMeter[n], gain);
        if (qvxControl* meter = m_pLevel[n]) {
            // The meter shows closure, not gain: a gain of 0.25 gives 0.75, and the preset gain of
            // 1 gives 0, a gate fully open.
            meter->setValue(1.0f - gain);
            // A greyed meter still gets its value but is not made to paint at once.
            if (meter->IsEnabled())
                meter->Update();
        }
    }
    // Pressed learn, once sent: show what the module learnt, which releases
    // the button.
    if (m_pLearn && m_pLearn->isPressed() && m_bLearnSent)
        OnReflectPresetOnGUI();
    // With an inactive module the enabled states are left as they stand.
    if (active) {
        bool busy = false;
        // The test below is true when a control's own state is the wrong one: enabled while busy,
        // or disabled while idle. With busy true and an enabled knob it calls Enable(false); on
        // the next tick the two differ and nothing is done.
        getParameterBool(fx_noisegateIds::kAuditioning, busy);
        // Only a change is passed on: a control composes itself anew on every Enable.
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_pRange), static_cast<wxWindow*>(m_pLearn), static_cast<wxWindow*>(m_pLevel[0]),
              static_cast<wxWindow*>(m_pLevel[1]), static_cast<wxWindow*>(m_pLevel[2]),
              static_cast<wxWindow*>(m_pLevel[3]), static_cast<wxWindow*>(m_pThreshold[0]),
              static_cast<wxWindow*>(m_pThreshold[1]), static_cast<wxWindow*>(m_pThreshold[2]),
              static_cast<wxWindow*>(m_pThreshold[3]), static_cast<wxWindow*>(m_pDb[0]),
              static_cast<wxWindow*>(m_pDb[1]), static_cast<wxWindow*>(m_pDb[2])})
            if (w && w->IsThisEnabled() == busy)
                w->Enable(!busy);
    }
    restartTimer();
    m_bInTimer = false;
}
