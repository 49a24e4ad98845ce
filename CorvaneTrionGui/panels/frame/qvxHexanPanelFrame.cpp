/*
 * Joins the controls of the skin's face to the module's parameters in both directions. createFace
 * loads the face and fills the control pointers. From then on the event table leads a scroll or a
 * click to its handler, which sends the control's state under a parameter id, while
 * OnReflectPresetOnGUI reads the parameters back into the controls. Knob handlers only send;
 * button handlers send and then reflect, because the channel decides the lamps and which buttons
 * can be used.
 */
#include "CorvaneTrionGui/panels/frame/qvxHexanPanelFrame.h"

#include "CorvaneTrion/params/ids/pre_tolvikHexanIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticBitmap.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(qvxHexanPanelFrame, qvxTolvikFamilyFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEAD_GAIN"), qvxHexanPanelFrame::OnKnobLeadGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEAD_POST"), qvxHexanPanelFrame::OnKnobLeadPost)
    EVT_COMMAND_SCROLL(XRCID("IDS_RYTHM_GAIN"), qvxHexanPanelFrame::OnKnobRythmGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_RYTHM_POST"), qvxHexanPanelFrame::OnKnobRythmPost)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), qvxHexanPanelFrame::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), qvxHexanPanelFrame::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), qvxHexanPanelFrame::OnKnobTreble)
    EVT_BUTTON(XRCID("IDS_HIGH_INPUT"), qvxHexanPanelFrame::OnButtonHighInput)
    EVT_BUTTON(XRCID("IDS_LEAD_CHANNEL"), qvxHexanPanelFrame::OnButtonLeadChannel)
    EVT_BUTTON(XRCID("IDS_BRIGHT"), qvxHexanPanelFrame::OnButtonBright)
    EVT_BUTTON(XRCID("IDS_CRUNCH"), qvxHexanPanelFrame::OnButtonCrunch)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), qvxHexanPanelFrame::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()
// clang-format on

bool qvxHexanPanelFrame::createFace(const char* resourceId, bool powerKnobs)
{
    // Has to come before the lookups: lookUp searches the loaded face and gives null without one.
    // The result is returned only at the end, so every pointer is assigned, to null at worst, even
    // when the face failed to load.
    const bool loaded = loadFace(resourceId);
    // Each id string must match its row in the event table: the row routes the control's events,
    // the pointer lets the handler read the control. A name changed in one of the two places alone
    // stops the control from sending.
    m_pHighInput = lookUp<qvxPushButton>("IDS_HIGH_INPUT");
    m_pLeadChannel = lookUp<qvxPushButton>("IDS_LEAD_CHANNEL");
    m_pBright = lookUp<qvxPushButton>("IDS_BRIGHT");
    m_pCrunch = lookUp<qvxPushButton>("IDS_CRUNCH");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pLeadGain = lookUp<qvxControl>("IDS_LEAD_GAIN");
    m_pLeadPost = lookUp<qvxControl>("IDS_LEAD_POST");
    m_pRythmGain = lookUp<qvxControl>("IDS_RYTHM_GAIN");
    m_pRythmPost = lookUp<qvxControl>("IDS_RYTHM_POST");
    lookUpPowerKnobs(powerKnobs);
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pLedRythm = lookUp<qvxStaticBitmap>("IDS_LED_RYTHM");
    m_pLedLead = lookUp<qvxStaticBitmap>("IDS_LED_LEAD");
    return loaded;
}

void qvxHexanPanelFrame::OnEnableDisable()
{
    doEnableDisableAllControls();
    // Reflecting comes second so that its finer enable states stand: bright and crunch depend on
    // the channel as well as on the module being active.
    OnReflectPresetOnGUI();
}

void qvxHexanPanelFrame::OnReflectPresetOnGUI()
{
    // What the buttons show when the module does not answer a getter: with rhythm left false, the
    // lead button is pressed and the red lamp lit.
    bool clean = false, bright = false, crunch = false, rhythm = false;
    showPressed(m_pHighInput, pre_tolvikHexanIds::kLowInput, clean, true);
    showPressed(m_pBright, pre_tolvikHexanIds::kBright, bright);
    showPressed(m_pCrunch, pre_tolvikHexanIds::kCrunch, crunch);
    // Must run before the lamps and the enabling below, which use rhythm. It receives the
    // parameter itself, not the inverted button state, and is read even when the skin lacks the
    // button. True gives a released lead button, green lamp on, red lamp off, and bright and
    // crunch enabled on an active module.
    showPressed(m_pLeadChannel, pre_tolvikHexanIds::kRhythmChannel, rhythm, true);

    showLamp(m_pLedRythm, rhythm ? "skins/Hexan_green_on.png" : "skins/Hexan_green_off.png");
    showLamp(m_pLedLead, rhythm ? "skins/Hexan_red_off.png" : "skins/Hexan_red_on.png");

    // One holder serves the whole row, so an id the module does not answer shows the number read
    // before it, or 0 at the start.
    float value = 0.0f;
    showFloat(m_pLeadGain, pre_tolvikHexanIds::kLeadGain, value);
    showFloat(m_pLeadPost, pre_tolvikHexanIds::kLeadPost, value);
    showFloat(m_pRythmGain, pre_tolvikHexanIds::kRhythmGain, value);
    showFloat(m_pRythmPost, pre_tolvikHexanIds::kRhythmPost, value);
    showFloat(m_pBass, pre_tolvikHexanIds::kAmpBass, value);
    showFloat(m_pMid, pre_tolvikHexanIds::kAmpMid, value);
    showFloat(m_pTreble, pre_tolvikHexanIds::kAmpTreble, value);
    showPowerKnobs(value);
    showFloat(m_pOutputAdjust, pre_tolvikHexanIds::kPowerampOutputLevel, value);

    const bool active = moduleIsActive();
    enableIf(m_pHighInput, active);
    enableIf(m_pLeadChannel, active);
    enableIf(m_pBright, active && rhythm);
    enableIf(m_pCrunch, active && rhythm);
    // These follow the module alone: the lead knobs stay enabled while the rhythm channel is
    // chosen, and the other way round.
    enableAll({m_pLeadGain, m_pLeadPost, m_pRythmGain, m_pRythmPost, m_pBass, m_pMid, m_pTreble, m_pResonance,
               m_pPresence, m_pOutputAdjust, m_pLedRythm, m_pLedLead},
              active);
}

void qvxHexanPanelFrame::OnKnobLeadGain(wxScrollEvent&)
{
    // The table's scroll rows take every kind of scroll event, so one drag can send many values.
    // No reflect follows, since no lamp or greying depends on a knob.
    sendKnob(m_pLeadGain, pre_tolvikHexanIds::kLeadGain);
}

void qvxHexanPanelFrame::OnKnobLeadPost(wxScrollEvent&)
{
    sendKnob(m_pLeadPost, pre_tolvikHexanIds::kLeadPost);
}

void qvxHexanPanelFrame::OnKnobRythmGain(wxScrollEvent&)
{
    sendKnob(m_pRythmGain, pre_tolvikHexanIds::kRhythmGain);
}

void qvxHexanPanelFrame::OnKnobRythmPost(wxScrollEvent&)
{
    sendKnob(m_pRythmPost, pre_tolvikHexanIds::kRhythmPost);
}

void qvxHexanPanelFrame::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, pre_tolvikHexanIds::kAmpBass);
}

void qvxHexanPanelFrame::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, pre_tolvikHexanIds::kAmpMid);
}

void qvxHexanPanelFrame::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, pre_tolvikHexanIds::kAmpTreble);
}

void qvxHexanPanelFrame::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_tolvikHexanIds::kPowerampOutputLevel);
}

void qvxHexanPanelFrame::OnButtonHighInput(wxCommandEvent&)
{
    sendToggle(m_pHighInput, pre_tolvikHexanIds::kLowInput, true, true);
    OnReflectPresetOnGUI();
}

void qvxHexanPanelFrame::OnButtonLeadChannel(wxCommandEvent&)
{
    // Pressed sends kRhythmChannel false; the reflect then lights the red lamp and greys bright
    // and crunch.
    sendToggle(m_pLeadChannel, pre_tolvikHexanIds::kRhythmChannel, true, true);
    OnReflectPresetOnGUI();
}

void qvxHexanPanelFrame::OnButtonBright(wxCommandEvent&)
{
    // Sent as pressed, not inverted, and without the host notice that the input and channel
    // buttons give.
    sendToggle(m_pBright, pre_tolvikHexanIds::kBright, false, false);
    OnReflectPresetOnGUI();
}

void qvxHexanPanelFrame::OnButtonCrunch(wxCommandEvent&)
{
    sendToggle(m_pCrunch, pre_tolvikHexanIds::kCrunch, false, false);
    OnReflectPresetOnGUI();
}
