/*
 * Links the wah's knobs, its four mode buttons and its three filter buttons to the module's
 * parameters. Creation looks the controls up by name, the reflect loads them from the stored
 * values, and the handlers send user changes back. The mode buttons share chooseMode, since a new
 * mode also brings another pedal position onto the amount knob. The filter buttons need no such
 * second step and send their value directly.
 */
#include "CorvaneTrionGui/panels/modulation/wah_gui.h"

#include "CorvaneTrion/params/ids/wahIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// Each XRCID name here must be the same as the one given to lookUp for that control, or the
// handler and the pointer would refer to different controls.
wxBEGIN_EVENT_TABLE(wah_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIN_FREQ"), wah_gui::OnKnobMinFreq)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIN_Q"), wah_gui::OnKnobMinQ)
    EVT_COMMAND_SCROLL(XRCID("IDS_MAX_FREQ"), wah_gui::OnKnobMaxFreq)
    EVT_COMMAND_SCROLL(XRCID("IDS_MAX_Q"), wah_gui::OnKnobMaxQ)
    EVT_COMMAND_SCROLL(XRCID("IDS_AMOUNT"), wah_gui::OnKnobAmount)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), wah_gui::OnKnobMix)
    EVT_COMMAND_SCROLL(XRCID("IDS_OVERTONES"), wah_gui::OnKnobOvertones)
    EVT_BUTTON(XRCID("IDS_TYPE_BPM"), wah_gui::OnButtonTypeBpm)
    EVT_BUTTON(XRCID("IDS_TYPE_MIDI"), wah_gui::OnButtonTypeMidi)
    EVT_BUTTON(XRCID("IDS_TYPE_SMART"), wah_gui::OnButtonTypeSmart)
    EVT_BUTTON(XRCID("IDS_TYPE_AUTO"), wah_gui::OnButtonTypeAuto)
    EVT_BUTTON(XRCID("IDS_LP"), wah_gui::OnButtonLp)
    EVT_BUTTON(XRCID("IDS_BP"), wah_gui::OnButtonBp)
    EVT_BUTTON(XRCID("IDS_HP"), wah_gui::OnButtonHp)
wxEND_EVENT_TABLE()

bool wah_gui::OnCreatePanelAndControls()
{
    // Loading comes before the look-ups, which find the controls by their names in the face. A
    // control that is not found does not change the returned result.
    const bool loaded = loadFace("IDS_WAH_GUI");
    m_pMinFreq = lookUp<qvxControl>("IDS_MIN_FREQ");
    m_pMinQ = lookUp<qvxControl>("IDS_MIN_Q");
    m_pMaxFreq = lookUp<qvxControl>("IDS_MAX_FREQ");
    m_pMaxQ = lookUp<qvxControl>("IDS_MAX_Q");
    m_pAmount = lookUp<qvxControl>("IDS_AMOUNT");
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    m_pOvertones = lookUp<qvxControl>("IDS_OVERTONES");
    m_pTypeBpm = lookUp<qvxPushButton>("IDS_TYPE_BPM");
    m_pTypeMidi = lookUp<qvxPushButton>("IDS_TYPE_MIDI");
    m_pTypeSmart = lookUp<qvxPushButton>("IDS_TYPE_SMART");
    m_pTypeAuto = lookUp<qvxPushButton>("IDS_TYPE_AUTO");
    m_pLp = lookUp<qvxPushButton>("IDS_LP");
    m_pBp = lookUp<qvxPushButton>("IDS_BP");
    m_pHp = lookUp<qvxPushButton>("IDS_HP");
    return loaded;
}

void wah_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pMinFreq, wahIds::kMinFrequency, value);
    showFloat(m_pMinQ, wahIds::kMinQ, value);
    showFloat(m_pMaxFreq, wahIds::kMaxFrequency, value);
    showFloat(m_pMaxQ, wahIds::kMaxQ, value);
    showFloat(m_pOvertones, wahIds::kOvertones, value);
    int32_t mode = 0;
    // Each button is paired with the mode number it stands for, so a stored mode of 2 belongs to
    // the smart button. The numbers must agree with those the four type handlers pass to
    // chooseMode.
    showRadio({{m_pTypeBpm, 0}, {m_pTypeMidi, 1}, {m_pTypeSmart, 2}, {m_pTypeAuto, 3}}, wahIds::kMode, mode);
    int32_t shape = 0;
    // The same pairing for the filter: a stored shape of 1 belongs to the band pass button,
    // matching what OnButtonBp sends.
    showRadio({{m_pLp, 0}, {m_pBp, 1}, {m_pHp, 2}}, wahIds::kFilterType, shape);
    showFloat(m_pAmount, wahIds::kWahAmount, value);
    showFloat(m_pMix, wahIds::kWahMix, value);
}

// Without a button nothing is sent and the amount knob stays as it is.
void wah_gui::chooseMode(qvxPushButton* b, int32_t mode)
{
    if (!b)
        return;
    sendRadio(b, wahIds::kMode, mode, false);
    float position = 0.0f;
    // This read has to follow the send: before it, the module would still be in the old mode and
    // the knob would show that mode's position.
    showFloat(m_pAmount, wahIds::kWahAmount, position);
}

void wah_gui::OnKnobMinFreq(wxScrollEvent&)
{
    sendKnob(m_pMinFreq, wahIds::kMinFrequency);
}

void wah_gui::OnKnobMinQ(wxScrollEvent&)
{
    sendKnob(m_pMinQ, wahIds::kMinQ);
}

void wah_gui::OnKnobMaxFreq(wxScrollEvent&)
{
    sendKnob(m_pMaxFreq, wahIds::kMaxFrequency);
}

void wah_gui::OnKnobMaxQ(wxScrollEvent&)
{
    sendKnob(m_pMaxQ, wahIds::kMaxQ);
}

void wah_gui::OnKnobAmount(wxScrollEvent&)
{
    sendKnob(m_pAmount, wahIds::kWahAmount);
}

void wah_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, wahIds::kWahMix);
}

void wah_gui::OnKnobOvertones(wxScrollEvent&)
{
    sendKnob(m_pOvertones, wahIds::kOvertones);
}

void wah_gui::OnButtonTypeBpm(wxCommandEvent&)
{
    chooseMode(m_pTypeBpm, 0);
}

void wah_gui::OnButtonTypeMidi(wxCommandEvent&)
{
    chooseMode(m_pTypeMidi, 1);
}

void wah_gui::OnButtonTypeSmart(wxCommandEvent&)
{
    chooseMode(m_pTypeSmart, 2);
}

void wah_gui::OnButtonTypeAuto(wxCommandEvent&)
{
    chooseMode(m_pTypeAuto, 3);
}

void wah_gui::OnButtonLp(wxCommandEvent&)
{
    // Unlike the mode, the filter type is sent with true as the last argument, the host notice
    // that chooseMode turns off. The cast gives the value the same type as the shape read in the
    // reflect.
    sendRadio(m_pLp, wahIds::kFilterType, int32_t(0), true);
}

void wah_gui::OnButtonBp(wxCommandEvent&)
{
    sendRadio(m_pBp, wahIds::kFilterType, int32_t(1), true);
}

void wah_gui::OnButtonHp(wxCommandEvent&)
{
    sendRadio(m_pHp, wahIds::kFilterType, int32_t(2), true);
}
