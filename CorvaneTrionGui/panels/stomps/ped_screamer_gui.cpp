/*
 * Links six knobs and one push button to the parameters of an overdrive module.
 * OnCreatePanelAndControls fills the pointers that the remaining methods rely on. Knobs travel as
 * floats through showFloat and sendKnob, the button as a bool through showPressed and sendToggle,
 * so the two kinds of control keep separate paths both ways.
 */
#include "CorvaneTrionGui/panels/stomps/ped_screamer_gui.h"

#include "CorvaneTrion/params/ids/ped_screamerIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// The germanium entry is EVT_BUTTON, which delivers a wxCommandEvent; the knobs' entries deliver a
// wxScrollEvent. The handlers' signatures have to follow that difference.
wxBEGIN_EVENT_TABLE(ped_screamer_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), ped_screamer_gui::OnKnobDrive)
    EVT_COMMAND_SCROLL(XRCID("IDS_TONE"), ped_screamer_gui::OnKnobTone)
    EVT_COMMAND_SCROLL(XRCID("IDS_VOLUME"), ped_screamer_gui::OnKnobVolume)
    EVT_BUTTON(XRCID("IDS_GERMANIUM"), ped_screamer_gui::OnButtonGermanium)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), ped_screamer_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), ped_screamer_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), ped_screamer_gui::OnKnobMix)
wxEND_EVENT_TABLE()

bool ped_screamer_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PED_SCREAMER_GUI");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pTone = lookUp<qvxControl>("IDS_TONE");
    m_pVolume = lookUp<qvxControl>("IDS_VOLUME");
    // This lookup asks for a qvxPushButton, unlike its neighbours, since showPressed and
    // sendToggle work on the button.
    m_pGermanium = lookUp<qvxPushButton>("IDS_GERMANIUM");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    return loaded;
}

void ped_screamer_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    // The switch needs a bool of its own, as the float above serves the knobs only.
    bool germanium = false;
    showFloat(m_pDrive, ped_screamerIds::kDrive, value);
    showFloat(m_pTone, ped_screamerIds::kTone, value);
    showFloat(m_pVolume, ped_screamerIds::kVolume, value);
    showPressed(m_pGermanium, ped_screamerIds::kGermanium, germanium);
    showFloat(m_pBass, ped_screamerIds::kBass, value);
    showFloat(m_pMid, ped_screamerIds::kMid, value);
    showFloat(m_pMix, ped_screamerIds::kMix, value);
}

void ped_screamer_gui::OnKnobDrive(wxScrollEvent&)
{
    sendKnob(m_pDrive, ped_screamerIds::kDrive);
}

void ped_screamer_gui::OnKnobTone(wxScrollEvent&)
{
    sendKnob(m_pTone, ped_screamerIds::kTone);
}

void ped_screamer_gui::OnKnobVolume(wxScrollEvent&)
{
    sendKnob(m_pVolume, ped_screamerIds::kVolume);
}

void ped_screamer_gui::OnButtonGermanium(wxCommandEvent&)
{
    // The pressed state is not read here: sendToggle receives the button and the parameter id, so
    // this handler is the same for switching on and off.
    sendToggle(m_pGermanium, ped_screamerIds::kGermanium, false, false);
}

void ped_screamer_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, ped_screamerIds::kBass);
}

void ped_screamer_gui::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, ped_screamerIds::kMid);
}

void ped_screamer_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, ped_screamerIds::kMix);
}
